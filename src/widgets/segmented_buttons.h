#pragma once

#include <QWidget>

class QButtonGroup;

// A row of joined buttons with exactly one selected ("매출" | "매입").
class SegmentedButtons : public QWidget {
    Q_OBJECT
public:
    SegmentedButtons(const QStringList& labels, int current, QWidget* parent = nullptr);
    int current() const;
    QString currentText() const;
    void setCurrent(int index);

signals:
    // Only for the user's choice of another segment.
    void currentChanged(int index);

private:
    QButtonGroup* m_group;
    QStringList m_labels;
    int m_lastEmitted = -1;
};
