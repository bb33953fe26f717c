/*
 * Asks for the reason of a corrective issue and passes it on by signal. The combo box offers a
 * fixed list, and the modify button emits the selected text without closing the dialog or writing
 * anything. While the owner works on the request, it can lock that button through setBusy().
 */
#include "screens/modify_dialog.h"

#include "widgets/screen_header.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// These texts are both what the user sees and what modifyRequested() carries, so rewording one
// changes the value the receiver gets.
const QStringList ModifyDialog::reasons = {u"착오에 의한 이중발급"_s, u"환입"_s, u"계약의 해제"_s,
                                           u"공급가액의 변동"_s, u"기재사항의 착오·정정"_s, u"내국신용장 사후 개설"_s};

ModifyDialog::ModifyDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"modifyDialog"_s);
    setWindowTitle(u"수정발행"_s);
    setFixedWidth(350);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(u"수정발행"_s, this);
    title->setStyleSheet(u"font-size: 17px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto* note = new QLabel(u"마이너스(-) 수정세금계산서가 발행탭에 생성됩니다."_s, this);
    note->setObjectName(u"noteLabel"_s);
    note->setWordWrap(true);
    note->setStyleSheet(u"color: #FD7E14; font-size: 12px;"_s);
    layout->addWidget(note);

    auto* reasonLabel = new QLabel(u"수정 사유"_s, this);
    reasonLabel->setProperty("role", u"fieldLabel"_s);
    layout->addWidget(reasonLabel);
    m_reason = new QComboBox(this);
    m_reason->setObjectName(u"reasonComboBox"_s);
    // Filling an empty combo box selects its first entry, so reason() has a value even if the user
    // picks nothing.
    m_reason->addItems(reasons);
    layout->addWidget(m_reason);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = makeButton(u"취소"_s, u"text"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    m_modify = makeButton(u"수정발행"_s, u"filled"_s, this);
    m_modify->setObjectName(u"modifyButton"_s);
    // Keeps Enter from pressing a button that does not have the focus.
    cancel->setAutoDefault(false);
    m_modify->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_modify, &QPushButton::clicked, this, [this] { emit modifyRequested(reason()); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_modify);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

QString ModifyDialog::reason() const
{
    return m_reason->currentText();
}

// A disabled button emits no clicks, so modifyRequested() cannot be sent again while busy. Cancel
// stays usable.
void ModifyDialog::setBusy(bool busy)
{
    m_modify->setEnabled(!busy);
}
