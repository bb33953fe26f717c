/*
 * Builds the form for a new document and turns its input into a Document and its items. Amounts
 * are not kept anywhere: the texts in the rows and the VAT switch are the source, and render(),
 * totals() and buildItems() each compute from them through DocumentMath. Edits to a quantity, a
 * price or the switch lead to render(). trySave() checks the input and emits saveRequested();
 * storing is left to the receiver. Suggestions load in the background, and
 * applySuggestionSources() attaches them when a list arrives or a row is added.
 */
#include "ui/documents/document_form_dialog.h"

#include "core/document_math.h"
#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/entry_suggestions.h"
#include "widgets/business_no_warning.h"
#include "widgets/date_box.h"
#include "widgets/dialog_parts.h"
#include "widgets/line_item_grid.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/suggestion_field.h"
#include "widgets/switch.h"
#include "widgets/settings_parts.h"

#include <QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Least width of the scrolled content. The dialog opens 70 wider, at 890, which stays under its
// maximum of 900.
constexpr int contentWidth = 820;

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", u"dialogSection"_s);
    return label;
}

// A blue-grey caption above a value; "-" for an empty value.
QWidget* infoChip(const QString& caption, const QString& value, QWidget* parent)
{
    auto* chip = new QWidget(parent);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QLabel(caption, chip);
    label->setProperty("role", u"chipCaption"_s);
    auto* text = new QLabel(value.isEmpty() ? u"-"_s : value, chip);
    text->setProperty("role", u"chipValue"_s);
    text->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(text);
    return chip;
}

// Hands back two things by reference: the value label, which the caller keeps for render(), and
// the column, which has no owner until the caller adds it to a layout. The labels belong to parent
// from the start.
QLabel* totalChip(const QString& caption, QLabel*& value, const QString& role, QWidget* parent, QVBoxLayout*& out)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* label = new QLabel(caption, parent);
    label->setProperty("role", u"totalCaption"_s);
    label->setAlignment(Qt::AlignRight);
    value = new QLabel(u"0"_s, parent);
    value->setProperty("role", role);
    value->setAlignment(Qt::AlignRight);
    column->addWidget(label);
    column->addWidget(value);
    out = column;
    return value;
}
} // namespace

DocumentFormDialog::DocumentFormDialog(const QString& docType, const std::optional<CompanyInfo>& company,
                                       QWidget* parent)
    : FormDialog(parent), m_docType(docType), m_company(company)
{
    setObjectName(u"documentFormDialog"_s);
    setWindowTitle(docType + u" 작성"_s);
    auto* outer = DialogParts::layoutFor(this, 12);

    auto* titleLine = new QHBoxLayout;
    auto* title = new QLabel(docType + u" 작성"_s, this);
    title->setObjectName(u"dialogTitleLabel"_s);
    title->setProperty("role", u"dialogTitle"_s);
    auto* close = new QToolButton(this);
    close->setObjectName(u"closeButton"_s);
    close->setText(u"✕"_s);
    close->setToolTip(u"닫기"_s);
    close->setAccessibleName(u"닫기"_s);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &FormDialog::cancel);
    titleLine->addWidget(title);
    titleLine->addStretch(1);
    titleLine->addWidget(close);
    outer->addLayout(titleLine);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("role", u"divider"_s);
    outer->addWidget(divider);

    auto* body = DialogParts::scrollingForm(outer, this, 10);
    // The widget that carries the form's layout; the sections are made as its children so that
    // they scroll with it.
    QWidget* content = body->parentWidget();
    content->setMinimumWidth(contentWidth);
    body->setContentsMargins(0, 0, 8, 0);
    // buildSupplierBox() reads m_company without a check, so it may be called only when there is a
    // company.
    if (m_company) {
        body->addWidget(sectionLabel(u"공급자 (자동)"_s, content));
        body->addWidget(buildSupplierBox(content));
    }
    body->addWidget(sectionLabel(u"공급받는자"_s, content));
    body->addWidget(buildCustomerLine(content));
    body->addWidget(sectionLabel(u"문서 정보"_s, content));
    body->addWidget(buildDocumentLine(content));

    auto* itemsHeading = new QHBoxLayout;
    itemsHeading->addWidget(sectionLabel(u"품목"_s, content));
    itemsHeading->addStretch(1);
    auto* add = makeButton(u"+ 행 추가"_s, u"text"_s, content);
    add->setObjectName(u"addRowButton"_s);
    // addRow() appends, so the last line is the new one and gets the focus for typing its name.
    connect(add, &QPushButton::clicked, this, [this] {
        addRow();
        m_lines->lines().last().name->setFocus();
    });
    itemsHeading->addWidget(add);
    body->addLayout(itemsHeading);
    m_lines = new LineItemGrid(content);
    connect(m_lines, &LineItemGrid::removeClicked, this, &DocumentFormDialog::removeRow);
    body->addWidget(m_lines);
    auto* divider2 = new QFrame(content);
    divider2->setFrameShape(QFrame::HLine);
    divider2->setProperty("role", u"divider"_s);
    body->addWidget(divider2);
    body->addWidget(buildTotals(content));

    m_note = new QLineEdit(content);
    m_note->setObjectName(u"noteLineEdit"_s);
    body->addWidget(DialogParts::labelled(u"비고"_s, m_note, content));
    body->addStretch(1);

    const auto buttons = DialogParts::addButtons(outer, this, u"저장"_s, u"saveButton"_s);
    buttons.cancel->setProperty("kind", u"outlined"_s);
    m_save = buttons.confirm;
    m_save->setIcon(lineIcon(Glyph::Save, Theme::Role::OnColor));
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    connect(m_save, &QPushButton::clicked, this, &DocumentFormDialog::trySave);

    // Enter walks the inputs; on the last line's price it opens a new line.
    setEnterOrder([this] { return enterOrder(); },
                  [this] {
                      // The same as the add button, but the focus arrives with the Tab reason, as
                      // if the user had tabbed into the field.
                      addRow();
                      m_lines->lines().last().name->setFocus(Qt::TabFocusReason);
                  });
    // The first row has to wait until here: addRow() chains the tab order from m_customerAddress
    // and calls applySuggestionSources() and render(), which use the customer field, the grid, the
    // VAT switch and the totals labels.
    addRow();
    setMaximumSize(900, 750);
    resize(contentWidth + 70, 700);
    // Not awaited, so the form can be filled in while the lists are still loading; suggestions
    // join the existing fields later.
    loadSuggestions();
}

QWidget* DocumentFormDialog::buildSupplierBox(QWidget* parent)
{
    m_supplierBox = new QFrame(parent);
    m_supplierBox->setObjectName(u"supplierBox"_s);
    auto* row = new QHBoxLayout(m_supplierBox);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(18);
    row->addWidget(infoChip(u"상호"_s, m_company->company_name, m_supplierBox));
    row->addWidget(infoChip(u"대표자"_s, m_company->rep_name, m_supplierBox));
    row->addWidget(infoChip(u"사업자번호"_s, m_company->business_no, m_supplierBox));
    // The address alone has a stretch, so it takes the width the other three leave over.
    row->addWidget(infoChip(u"주소"_s, supplierAddress(), m_supplierBox), 1);
    return m_supplierBox;
}

// Only 거래명세표 takes current_address; other document types take address. Without a company the
// result is empty, so this one can be called in either case.
QString DocumentFormDialog::supplierAddress() const
{
    if (!m_company)
        return {};
    // The statement goes out from where the business actually is.
    return m_docType == u"거래명세표"_s ? m_company->current_address : m_company->address;
}

QWidget* DocumentFormDialog::buildCustomerLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_customerName = new SuggestionField(line);
    m_customerName->setObjectName(u"customerNameLineEdit"_s);
    // The suggestion's data is read as the partner's id, by which choosePartner() finds the full
    // record in m_partners.
    connect(m_customerName, &SuggestionField::suggestionChosen, this,
            [this](const Suggestion& s) { choosePartner(s.data.toLongLong()); });
    auto* nameBox = new QWidget(line);
    auto* nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    nameColumn->addWidget(DialogParts::fieldLabel(u"거래처명 *"_s, nameBox));
    m_customerName->setParent(nameBox);
    nameColumn->addWidget(m_customerName);
    m_customerError = new QLabel(u"필수 입력"_s, nameBox);
    m_customerError->setObjectName(u"customerNameErrorLabel"_s);
    m_customerError->setProperty("role", u"fieldError"_s);
    m_customerError->hide();
    nameColumn->addWidget(m_customerError);
    // The error goes away with the first edit and is not checked again while typing; the next
    // validate() decides anew.
    connect(m_customerName, &QLineEdit::textChanged, m_customerError, &QLabel::hide);

    m_customerBizNo = new QLineEdit(line);
    m_customerBizNo->setObjectName(u"customerBizNoLineEdit"_s);
    m_customerContact = new QLineEdit(line);
    m_customerContact->setObjectName(u"customerContactLineEdit"_s);
    m_customerAddress = new QLineEdit(line);
    m_customerAddress->setObjectName(u"customerAddressLineEdit"_s);
    row->addWidget(nameBox, 1, Qt::AlignTop);
    QWidget* bizNoBox = DialogParts::labelled(u"사업자등록번호"_s, m_customerBizNo, line);
    // The cast is unchecked: the box made by labelled() must have a QBoxLayout, or this is
    // undefined behaviour.
    addBusinessNoWarning(m_customerBizNo, static_cast<QBoxLayout*>(bizNoBox->layout()));
    row->addWidget(bizNoBox, 1, Qt::AlignTop);
    row->addWidget(DialogParts::labelled(u"연락처"_s, m_customerContact, line), 1, Qt::AlignTop);
    row->addWidget(DialogParts::labelled(u"주소"_s, m_customerAddress, line), 1, Qt::AlignTop);
    for (QLineEdit* field :
         {static_cast<QLineEdit*>(m_customerName), m_customerBizNo, m_customerContact, m_customerAddress})
        field->installEventFilter(this);
    return line;
}

QWidget* DocumentFormDialog::buildDocumentLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_date = new DateBox(today(), line);
    m_date->setObjectName(u"docDateBox"_s);
    m_date->setRange(QDate(2000, 1, 1), QDate(2099, 1, 1));
    auto* dateField = DialogParts::labelled(u"날짜"_s, m_date, line);
    dateField->setFixedWidth(180);
    row->addWidget(dateField);
    auto* vatLabel = new QLabel(u"부가세 포함"_s, line);
    m_vat = new Switch(line);
    m_vat->setObjectName(u"vatSwitch"_s);
    m_vat->setChecked(true);
    // Connected after setChecked(), so that the initial state can't reach render() while the grid
    // and the totals labels don't exist yet.
    connect(m_vat, &Switch::toggled, this, &DocumentFormDialog::render);
    row->addWidget(vatLabel, 0, Qt::AlignBottom);
    row->addWidget(m_vat, 0, Qt::AlignBottom);
    row->addStretch(1);
    return line;
}

QWidget* DocumentFormDialog::buildTotals(QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    row->addStretch(1);
    QVBoxLayout* column = nullptr;
    // column is reused for the three chips and overwritten by each call, so each column must be
    // added to the row before the next call.
    totalChip(u"공급가액"_s, m_supplyTotal, u"totalValue"_s, line, column);
    m_supplyTotal->setObjectName(u"supplyTotalLabel"_s);
    row->addLayout(column);
    totalChip(u"세액"_s, m_taxTotal, u"totalValue"_s, line, column);
    m_taxTotal->setObjectName(u"taxTotalLabel"_s);
    row->addLayout(column);
    totalChip(u"합계"_s, m_grandTotal, u"grandTotalValue"_s, line, column);
    m_grandTotal->setObjectName(u"grandTotalLabel"_s);
    row->addLayout(column);
    return line;
}

int DocumentFormDialog::rowCount() const
{
    return m_lines->count();
}

void DocumentFormDialog::addRow()
{
    auto* name = new SuggestionField(this);
    // Captures the field, not a row index: an index would point to another row once an earlier one
    // is removed.
    connect(name, &SuggestionField::suggestionChosen, this,
            [this, name](const Suggestion& s) { chooseInventoryItem(name, s.data.toLongLong()); });
    auto* qty = new QLineEdit(u"1"_s, this);
    auto* price = new QLineEdit(u"0"_s, this);
    // The start values are already in the fields when the signals are connected, so they cause no
    // render() for a row that isn't in the grid yet; the call at the end covers them.
    for (QLineEdit* field : {qty, price}) {
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::textChanged, this, &DocumentFormDialog::render);
    }
    m_lines->addLine(name, qty, price);
    m_lines->chainTabOrder(m_customerAddress);
    // Gives the new name field its suggestions if the items are already loaded; otherwise
    // loadSuggestions() does so when they arrive.
    applySuggestionSources();
    render();
}

void DocumentFormDialog::removeRow(int index)
{
    // The amounts are redrawn only when removeLine() reports that a row was taken out.
    if (m_lines->removeLine(index))
        render();
}

// The four customer inputs, then name, quantity and price of each row from top to bottom: 2 rows
// give 10 inputs. Date, VAT switch and note are not part of the walk. Built from the grid on each
// call, so added and removed rows are accounted for.
QList<QWidget*> DocumentFormDialog::enterOrder() const
{
    QList<QWidget*> order = {m_customerName, m_customerBizNo, m_customerContact, m_customerAddress};
    for (const auto& line : m_lines->lines())
        order << line.name << line.qty << line.price;
    return order;
}

bool DocumentFormDialog::isVatIncluded() const
{
    return m_vat->isChecked();
}

void DocumentFormDialog::setVatIncluded(bool on)
{
    m_vat->setChecked(on);
}

// Sums the rows and reports through fits whether the result can be used. It is false when a row
// has no result, when a running sum overflows, or when supply plus tax does. The other members
// then hold partial or wrapped values, so callers must look at fits first. Rows of 1000 + 100 and
// 2000 + 200 give supply 3000, tax 300 and grand 3300.
DocumentFormDialog::Totals DocumentFormDialog::totals() const
{
    Totals t;
    for (const auto& row : m_lines->lines()) {
        const auto line = DocumentMath::line(DocumentMath::readWhole(row.qty->text()),
                                             DocumentMath::readPrice(row.price->text()), isVatIncluded());
        // The order matters: a row without a result stops the test before line is dereferenced.
        if (!line || qAddOverflow(t.supply, line->supply, &t.supply) || qAddOverflow(t.tax, line->tax, &t.tax)) {
            t.fits = false;
            return t;
        }
    }
    t.fits = !qAddOverflow(t.supply, t.tax, &t.grand);
    return t;
}

// Shows the amounts of each row and the totals. A row without a result shows 한도 초과 and "-" while
// the other rows keep their figures. The totals can be over the limit even if each row fits,
// because the sums are checked separately. It must not write to quantity or price, whose
// textChanged signal calls it again.
void DocumentFormDialog::render()
{
    for (const auto& row : m_lines->lines()) {
        const auto line = DocumentMath::line(DocumentMath::readWhole(row.qty->text()),
                                             DocumentMath::readPrice(row.price->text()), isVatIncluded());
        row.supply->setText(line ? fmtNum(line->supply) : u"한도 초과"_s);
        row.tax->setText(line ? fmtNum(line->tax) : u"-"_s);
    }
    const Totals t = totals();
    m_supplyTotal->setText(t.fits ? fmtNum(t.supply) : u"한도 초과"_s);
    m_taxTotal->setText(t.fits ? fmtNum(t.tax) : u"-"_s);
    m_grandTotal->setText(t.fits ? fmtNum(t.grand) : u"-"_s);
}

bool DocumentFormDialog::validate()
{
    // Blanks pass here; they are trimmed away when stored.
    const bool ok = !m_customerName->text().isEmpty();
    m_customerError->setVisible(!ok);
    return ok;
}

// Collects the header fields and totals of the form. It doesn't look at fits, so the totals are
// meaningful only after a check such as the one in trySave(). doc_no is not set here.
Document DocumentFormDialog::buildDocument() const
{
    const Totals t = totals();
    Document d;
    d.doc_type = m_docType;
    d.doc_date = m_date->text();
    d.customer_name = m_customerName->text().trimmed();
    d.customer_biz_no = m_customerBizNo->text().trimmed();
    d.customer_address = m_customerAddress->text().trimmed();
    d.customer_contact = m_customerContact->text().trimmed();
    d.supply_amount = t.supply;
    d.tax_amount = t.tax;
    d.total_amount = t.grand;
    d.note = m_note->text().trimmed();
    d.status = u"작성"_s;
    return d;
}

// One item per row, in grid order. The amounts come from the same DocumentMath call as in render()
// and totals(), with the same VAT setting, so the items add up to the document's supply and tax as
// long as the totals fit.
QList<DocumentItem> DocumentFormDialog::buildItems() const
{
    QList<DocumentItem> items;
    for (const auto& row : m_lines->lines()) {
        DocumentItem item;
        item.item_name = row.name->text().trimmed();
        item.quantity = DocumentMath::readWhole(row.qty->text());
        item.unit_price = DocumentMath::readPrice(row.price->text());
        const auto line = DocumentMath::line(item.quantity, item.unit_price, isVatIncluded());
        // A row without a result gets 0 instead of an amount. trySave() doesn't emit for such a
        // form, because a row like this makes totals() not fit.
        item.supply_amount = line ? line->supply : 0;
        item.tax_amount = line ? line->tax : 0;
        items.append(item);
    }
    return items;
}

// A click while a save is running does nothing, which keeps one form from being handed over twice.
// A missing customer name is reported beside its field, amounts over the limit in a snackbar. The
// dialog stays open here in each case.
void DocumentFormDialog::trySave()
{
    if (isSaving() || !validate())
        return;
    if (!totals().fits) {
        Snackbar::showFailure(this, u"금액이 너무 커서 저장할 수 없습니다. 수량과 단가를 확인하세요."_s);
        return;
    }
    emit saveRequested();
}

bool DocumentFormDialog::isSaving() const
{
    return DialogParts::isBusy(this);
}

QCoro::Task<> DocumentFormDialog::loadSuggestions()
{
    QPointer<DocumentFormDialog> self(this);
    // The two lists arrive in either order; a failed one simply leaves its field without suggestions.
    try {
        auto items = co_await DbHelper::getInventoryItems(true);
        if (!self)
            co_return;
        // The dialog may be closed while the query runs, so members are reached only after the
        // check of self.
        m_inventory = std::move(items);
        applySuggestionSources();
    } catch (const AppError&) {
    }
    // A try of its own, so that a failure of the item list doesn't keep the partners from loading.
    try {
        auto partners = co_await DbHelper::getPartners();
        if (!self)
            co_return;
        m_partners = std::move(partners);
        applySuggestionSources();
    } catch (const AppError&) {
    }
}

// Can be called again at any time: hasSource() leaves fields alone that are already set up. The
// sources read m_partners and m_inventory through this at each lookup, so they hold no copy of the
// lists. Until a list has entries its fields work as plain inputs.
void DocumentFormDialog::applySuggestionSources()
{
    if (!m_partners.isEmpty() && !m_customerName->hasSource()) {
        m_customerName->setPlaceholderText(u"거래처명 입력/선택"_s);
        m_customerName->setSource([this](const QString& text) { return EntrySuggestions::partners(m_partners, text); });
    }
    for (const auto& row : m_lines->lines()) {
        auto* name = static_cast<SuggestionField*>(row.name);
        if (m_inventory.isEmpty()) {
            name->setPlaceholderText(u"품목명"_s);
        } else if (!name->hasSource()) {
            name->setPlaceholderText(u"품목명 입력/선택"_s);
            name->setSource([this](const QString& text) { return EntrySuggestions::inventory(m_inventory, text); });
        }
    }
}

// Fills in the item's name and, if it has one, its selling price. A price of 1500 replaces what
// the row had; a price of 0 leaves the typed one in place. The row is found by its name field, and
// the quantity stays as it was.
void DocumentFormDialog::chooseInventoryItem(SuggestionField* field, qint64 itemId)
{
    for (const InventoryItem& item : std::as_const(m_inventory)) {
        if (item.id.value_or(0) != itemId)
            continue;
        field->setText(item.name);
        if (item.sell_price > 0) {
            for (const auto& row : m_lines->lines()) {
                if (row.name == field)
                    row.price->setText(QString::number(item.sell_price));
            }
        }
        break;
    }
    render();
}

// Overwrites all four customer fields, also with empty values, so that no detail of a partner
// chosen before is left beside the new name. An id that isn't in the list changes nothing.
void DocumentFormDialog::choosePartner(qint64 partnerId)
{
    for (const Partner& p : std::as_const(m_partners)) {
        if (p.id.value_or(0) != partnerId)
            continue;
        m_customerName->setText(p.name);
        m_customerBizNo->setText(p.business_no);
        m_customerContact->setText(p.phone);
        m_customerAddress->setText(p.address);
        break;
    }
}
