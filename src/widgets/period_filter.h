#pragma once

#include <QFrame>

class DateBox;
class FlowLayout;
class QPushButton;

// The filter band of the invoice lists: [leading widgets] from-date "~" to-date "조회"; it wraps onto a second line
// when the screen is narrow. Picking a date or pressing "조회" asks for a reload.
class PeriodFilter : public QFrame {
    Q_OBJECT
public:
    PeriodFilter(const QString& from, const QString& to, QWidget* parent = nullptr);
    // Widgets placed before the dates (the direction selector of the issue screen).
    void addLeading(QWidget* widget);
    // Widgets placed after the dates, before "조회" (the warehouse filter of the inventory lists).
    void addBeforeSearch(QWidget* widget);
    // Whether a picked date asks for a reload at once (the default) or waits for "조회".
    void setReloadOnPick(bool reload) { m_reloadOnPick = reload; }

    QString from() const;
    QString to() const;
    DateBox* fromBox() const { return m_from; }
    DateBox* toBox() const { return m_to; }
    QPushButton* searchButton() const { return m_search; }

signals:
    void reloadRequested();

private:
    FlowLayout* m_row;
    int m_leadingCount = 0;
    DateBox* m_from;
    DateBox* m_to;
    QPushButton* m_search;
    bool m_reloadOnPick = true;
};
