#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QWidget;

// Chooses paper or electronic issue and, for electronic, an optional approval number.
class IssueDialog : public QDialog {
    Q_OBJECT
public:
    explicit IssueDialog(QWidget* parent = nullptr);
    // "종이" or "전자".
    QString issueType() const;
    // The approval number as typed, blanks around it removed; kept while the field is hidden.
    QString approvalNo() const;

signals:
    void issueRequested(const QString& issueType, const QString& approvalNo);

private:
    QComboBox* m_type;
    QWidget* m_approvalBox;
    QLineEdit* m_approval;
};
