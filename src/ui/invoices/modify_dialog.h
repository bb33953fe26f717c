#pragma once

#include <QDialog>

class QComboBox;

// Asks for the reason of a modified (negative) tax invoice.
class ModifyDialog : public QDialog {
    Q_OBJECT
public:
    static const QStringList reasons; // in the order offered; the first is preselected

    explicit ModifyDialog(QWidget* parent = nullptr);
    QString reason() const;

signals:
    void modifyRequested(const QString& reason);

private:
    QComboBox* m_reason;
};
