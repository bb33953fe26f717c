/*
 * Builds a fixed-width dialog that asks for the issue type and shows an approval number field for
 * the electronic type. Confirming emits issueRequested() with both values and does not close the
 * dialog itself, so the receiver does the issuing and decides what happens to the dialog. Cancel
 * rejects it directly.
 */
#include "ui/invoices/issue_dialog.h"

#include "widgets/dialog_parts.h"
#include "widgets/theme.h"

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
    auto* layout = DialogParts::layoutFor(this);
    DialogParts::addTitle(layout, u"발행"_s, this);
    layout->addWidget(DialogParts::fieldLabel(u"발행 유형"_s, this));
    m_type = new QComboBox(this);
    m_type->setObjectName(u"issueTypeComboBox"_s);
    // The second argument is the item's data, which issueType() returns; the label is for display
    // and can change without affecting the emitted value.
    m_type->addItem(u"종이발행"_s, u"종이"_s);
    m_type->addItem(u"전자발행"_s, u"전자"_s);
    layout->addWidget(m_type);

    m_approvalBox = new QWidget(this);
    auto* approvalLayout = new QVBoxLayout(m_approvalBox);
    approvalLayout->setContentsMargins(0, 4, 0, 0);
    approvalLayout->setSpacing(4);
    auto* approvalLabel = DialogParts::fieldLabel(u"국세청 승인번호 (선택)"_s, m_approvalBox);
    m_approval = new QLineEdit(m_approvalBox);
    m_approval->setObjectName(u"approvalNoLineEdit"_s);
    auto* hint = new QLabel(u"입력 시 완료 처리, 미입력 시 임시 상태"_s, m_approvalBox);
    hint->setStyleSheet(u"color: %1; font-size: 11px;"_s.arg(Theme::css(Theme::Role::Secondary)));
    approvalLayout->addWidget(approvalLabel);
    approvalLayout->addWidget(m_approval);
    approvalLayout->addWidget(hint);
    layout->addWidget(m_approvalBox);
    // The first item, paper, is preselected, and the handler below is connected too late to see
    // that selection, so the box is hidden here.
    m_approvalBox->setVisible(false);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        m_approvalBox->setVisible(issueType() == u"전자"_s);
        // Refits the height after the box appears or vanishes; the width stays 350.
        adjustSize();
    });

    const auto buttons = DialogParts::addButtons(layout, this, u"발행"_s, u"issueButton"_s);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons.confirm, &QPushButton::clicked, this, [this] { emit issueRequested(issueType(), approvalNo()); });
}

QString IssueDialog::issueType() const
{
    return m_type->currentData().toString();
}

QString IssueDialog::approvalNo() const
{
    return m_approval->text().trimmed();
}
