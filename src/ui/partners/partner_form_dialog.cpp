/*
 * Builds the partner form and turns its inputs into a Partner. The constructor creates the fields,
 * lays them out and, when a partner is being edited, fills them from it. A click on the save
 * button runs submit, which lets validate check the inputs and then emits the result of
 * buildPartner; storing the partner is left to the receiver of that signal. Whether m_editing
 * holds a partner decides the title, the first texts and the id of the result.
 */
#include "ui/partners/partner_form_dialog.h"

#include "widgets/business_no_warning.h"
#include "widgets/dialog_parts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The argument is moved into m_editing, so the body must read the member: the parameter still
// counts as set afterwards, but its texts may be gone.
PartnerFormDialog::PartnerFormDialog(std::optional<Partner> editing, QWidget* parent)
    : FormDialog(parent), m_editing(std::move(editing))
{
    setObjectName(u"partnerFormDialog"_s);
    const QString title = isEditing() ? u"거래처 수정"_s : u"거래처 등록"_s;
    setWindowTitle(title);
    setFixedWidth(500);

    auto* layout = DialogParts::layoutFor(this, 14);
    DialogParts::addTitle(layout, title, this);

    m_name = field(u"상호 *"_s, u"nameLineEdit"_s, true);
    m_businessNo = field(u"사업자번호"_s, u"businessNoLineEdit"_s, false, u"000-00-00000"_s);
    m_repName = field(u"대표자명"_s, u"repNameLineEdit"_s);
    m_phone = field(u"전화"_s, u"phoneLineEdit"_s);
    m_address = field(u"주소"_s, u"addressLineEdit"_s);
    m_email = field(u"이메일"_s, u"emailLineEdit"_s);
    m_fax = field(u"팩스"_s, u"faxLineEdit"_s);
    // The cast relies on field() giving each box a QVBoxLayout, which is a QBoxLayout. It must
    // come after the field is built, as both the input and its column are passed on.
    addBusinessNoWarning(m_businessNo.edit, static_cast<QBoxLayout*>(m_businessNo.box->layout()));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // The required input's error line may appear: keep the row's top edges aligned.
    grid->addWidget(m_name.box, 0, 0, Qt::AlignTop);
    grid->addWidget(m_businessNo.box, 0, 1, Qt::AlignTop);
    grid->addWidget(m_repName.box, 1, 0);
    grid->addWidget(m_phone.box, 1, 1);
    grid->addWidget(m_address.box, 2, 0, 1, 2);
    grid->addWidget(m_email.box, 3, 0);
    grid->addWidget(m_fax.box, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    DialogParts::scrollingForm(layout, this, 0)->addLayout(grid);

    if (m_editing) {
        m_name.edit->setText(m_editing->name);
        m_businessNo.edit->setText(m_editing->business_no);
        m_repName.edit->setText(m_editing->rep_name);
        m_phone.edit->setText(m_editing->phone);
        m_address.edit->setText(m_editing->address);
        m_email.edit->setText(m_editing->email);
        m_fax.edit->setText(m_editing->fax);
    }

    const auto buttons = DialogParts::addButtons(layout, this, u"저장"_s, u"saveButton"_s);
    m_save = buttons.confirm;
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    connect(m_save, &QPushButton::clicked, this, &PartnerFormDialog::submit);
    // The list follows the grid from left to right and top to bottom. A field that is moved or
    // added in the grid needs the same change here, or Enter will jump about.
    setEnterOrder([this] {
        return QList<QWidget*>{m_name.edit,    m_businessNo.edit, m_repName.edit, m_phone.edit,
                               m_address.edit, m_email.edit,      m_fax.edit};
    });
}

// Makes one column of caption, input and, if required, an error line. The box belongs to the
// dialog and the other widgets to the box, so Qt deletes them all and the returned Field is just a
// set of pointers that can be copied.
PartnerFormDialog::Field PartnerFormDialog::field(const QString& label, const QString& objectName, bool required,
                                                  const QString& hint)
{
    Field f;
    f.box = new QWidget(this);
    auto* column = new QVBoxLayout(f.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = DialogParts::fieldLabel(label, f.box);
    f.edit = new QLineEdit(f.box);
    f.edit->setObjectName(objectName);
    f.edit->setPlaceholderText(hint);
    column->addWidget(caption);
    column->addWidget(f.edit);
    // The error pointer stays null for an optional input, which is how validate tells the two
    // apart. The label's object name is derived from the input's: nameLineEdit gives
    // nameLineEditErrorLabel.
    if (required) {
        f.error = new QLabel(u"필수 입력"_s, f.box);
        f.error->setObjectName(objectName + u"ErrorLabel"_s);
        f.error->setProperty("role", u"fieldError"_s);
        f.error->hide();
        column->addWidget(f.error);
    }
    return f;
}

Partner PartnerFormDialog::buildPartner() const
{
    Partner p;
    // A new partner keeps the id a default Partner has; an edited one carries its own id, so the
    // receiver can tell which record is meant.
    if (m_editing)
        p.id = m_editing->id;
    p.name = m_name.edit->text().trimmed();
    p.business_no = m_businessNo.edit->text().trimmed();
    p.rep_name = m_repName.edit->text().trimmed();
    p.phone = m_phone.edit->text().trimmed();
    p.address = m_address.edit->text().trimmed();
    p.email = m_email.edit->text().trimmed();
    p.fax = m_fax.edit->text().trimmed();
    return p;
}

bool PartnerFormDialog::validate()
{
    bool valid = true;
    // Does not stop at the first empty input, so each required field's line is brought up to date,
    // and a line shown by an earlier try is hidden once its input is filled.
    for (const Field* f : {&m_name, &m_businessNo, &m_repName, &m_phone, &m_address, &m_email, &m_fax}) {
        if (!f->error)
            continue;
        // Checked as typed: blanks alone pass and are trimmed away when stored.
        const bool missing = f->edit->text().isEmpty();
        f->error->setVisible(missing);
        valid = valid && !missing;
    }
    return valid;
}

void PartnerFormDialog::submit()
{
    // With a required input empty nothing is emitted, and the dialog stays open with the error
    // line showing.
    if (validate())
        emit submitted(buildPartner());
}
