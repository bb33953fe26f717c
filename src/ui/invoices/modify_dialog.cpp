/*
 * Shows a dialog with a fixed list of reasons and emits modifyRequested() with the chosen one. The
 * confirm handler writes nothing and closes nothing: the receiver of the signal runs the
 * modification and deals with the dialog afterwards.
 */
#include "ui/invoices/modify_dialog.h"

#include "widgets/dialog_parts.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// These texts serve both as labels and as the value reason() returns, so rewording one also
// changes what the signal hands on.
const QStringList ModifyDialog::reasons = {u"착오에 의한 이중발급"_s, u"환입"_s,
                                           u"계약의 해제"_s,          u"공급가액의 변동"_s,
                                           u"기재사항의 착오·정정"_s, u"내국신용장 사후 개설"_s};

ModifyDialog::ModifyDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"modifyDialog"_s);
    setWindowTitle(u"수정발행"_s);
    setFixedWidth(350);
    auto* layout = DialogParts::layoutFor(this);
    DialogParts::addTitle(layout, u"수정발행"_s, this);

    auto* note = new QLabel(u"마이너스(-) 수정세금계산서가 발행탭에 생성됩니다."_s, this);
    note->setObjectName(u"noteLabel"_s);
    note->setWordWrap(true);
    note->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(Theme::css(Theme::Role::Note)));
    layout->addWidget(note);

    layout->addWidget(DialogParts::fieldLabel(u"수정 사유"_s, this));
    m_reason = new QComboBox(this);
    m_reason->setObjectName(u"reasonComboBox"_s);
    m_reason->addItems(reasons);
    layout->addWidget(m_reason);

    const auto buttons = DialogParts::addButtons(layout, this, u"수정발행"_s, u"modifyButton"_s);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The screen stores the modification and keeps the dialog busy meanwhile, so a second press cannot make a
    // second copy.
    connect(buttons.confirm, &QPushButton::clicked, this, [this] { emit modifyRequested(reason()); });
}

QString ModifyDialog::reason() const
{
    // Not empty in practice: the box is not editable and its first entry is selected as soon as
    // the reasons are added.
    return m_reason->currentText();
}
