/*
 * Asks how an invoice is to be issued and reports the choice without storing anything. The combo
 * box holds the type, and choosing "전자" reveals a box for an optional approval number. The issue
 * button emits both values through issueType() and approvalNo(); it does not close the dialog,
 * which is left to the receiver.
 */
#include "screens/issue_dialog.h"

#include "widgets/screen_header.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

IssueDialog::IssueDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"issueDialog"_s);
    setWindowTitle(u"발행"_s);
    setFixedWidth(350);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(u"발행"_s, this);
    title->setStyleSheet(u"font-size: 17px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto* typeLabel = new QLabel(u"발행 유형"_s, this);
    typeLabel->setProperty("role", u"fieldLabel"_s);
    layout->addWidget(typeLabel);
    m_type = new QComboBox(this);
    m_type->setObjectName(u"issueTypeComboBox"_s);
    // The first text is shown and the second is the data that issueType() returns: "종이발행" on
    // screen gives "종이" in the signal.
    m_type->addItem(u"종이발행"_s, u"종이"_s);
    m_type->addItem(u"전자발행"_s, u"전자"_s);
    layout->addWidget(m_type);

    m_approvalBox = new QWidget(this);
    auto* approvalLayout = new QVBoxLayout(m_approvalBox);
    approvalLayout->setContentsMargins(0, 4, 0, 0);
    approvalLayout->setSpacing(4);
    auto* approvalLabel = new QLabel(u"국세청 승인번호 (선택)"_s, m_approvalBox);
    approvalLabel->setProperty("role", u"fieldLabel"_s);
    m_approval = new QLineEdit(m_approvalBox);
    m_approval->setObjectName(u"approvalNoLineEdit"_s);
    auto* hint = new QLabel(u"입력 시 완료 처리, 미입력 시 임시 상태"_s, m_approvalBox);
    hint->setStyleSheet(u"color: #6C757D; font-size: 11px;"_s);
    approvalLayout->addWidget(approvalLabel);
    approvalLayout->addWidget(m_approval);
    approvalLayout->addWidget(hint);
    layout->addWidget(m_approvalBox);
    // Set by hand for the preselected paper type, because the signal below is connected after the
    // items were added and does not fire for that selection.
    m_approvalBox->setVisible(false);
    // The width is fixed, so adjustSize() changes just the height to make room for the box or take
    // it back.
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this] { m_approvalBox->setVisible(issueType() == u"전자"_s); adjustSize(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = makeButton(u"취소"_s, u"text"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    auto* issue = makeButton(u"발행"_s, u"filled"_s, this);
    issue->setObjectName(u"issueButton"_s);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the approval input
    // would then press one of them.
    cancel->setAutoDefault(false);
    issue->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(issue, &QPushButton::clicked, this, [this] { emit issueRequested(issueType(), approvalNo()); });
    buttons->addWidget(cancel);
    buttons->addWidget(issue);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

QString IssueDialog::issueType() const
{
    return m_type->currentData().toString();
}

// Input made up of blanks alone comes back empty, the same as no number.
QString IssueDialog::approvalNo() const
{
    return m_approval->text().trimmed();
}
