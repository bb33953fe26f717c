/*
 * Builds the form for a new invoice and turns what was typed into an Invoice and its items. Edits
 * of a quantity, a price or the type run render, which works out the amounts from the field texts;
 * no computed amount is kept, so buildItems reads the same texts again when saving. submit asks
 * validate first and emits submitted only if the amounts could be built; storing and closing are
 * left to the receiver. The header fields and the grid must exist before the first addRow, because
 * render and the Tab chain use them.
 */
#include "ui/invoices/invoice_entry_dialog.h"

#include "core/errors.h"
#include "core/invoice_math.h"
#include "core/matching.h"
#include "core/utils.h"
#include "ui/common/entry_suggestions.h"
#include "widgets/dialog_parts.h"
#include "widgets/digits_validator.h"
#include "widgets/filter_combo_box.h"
#include "widgets/line_item_grid.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/suggestion_field.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace InvoiceMath;

namespace {
// Least width of the form; the dialog itself opens 70 wider, at 770.
constexpr int contentWidth = 700;

QComboBox* dlgDropdown(const QStringList& options, const QString& current, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(options);
    // Works only after addItems: on a combo that is not editable this picks an existing entry, and
    // a text that is not among the options leaves the first one chosen.
    combo->setCurrentText(current);
    return combo;
}

} // namespace

// Partners and items are copied into the dialog, so a reload in the screen behind it does not
// change the choices of an open dialog.
InvoiceEntryDialog::InvoiceEntryDialog(const QString& direction, Variant variant, const QList<Partner>& partners,
                                       const QList<InventoryItem>& inventoryItems, QWidget* parent)
    : FormDialog(parent), m_direction(direction), m_variant(variant), m_partners(partners),
      m_inventoryItems(inventoryItems)
{
    setObjectName(u"invoiceEntryDialog"_s);
    // The purchase variant has a fixed title, yet buildInvoice still stores the direction passed
    // in.
    const QString title = variant == Variant::Purchase ? u"매입 세금계산서 작성"_s : direction + u" 세금계산서 작성"_s;
    setWindowTitle(title);

    auto* outer = DialogParts::layoutFor(this, 12);
    DialogParts::addTitle(outer, title, this);

    auto* body = DialogParts::scrollingForm(outer, this, 14);
    QWidget* content = body->parentWidget();
    content->setMinimumWidth(contentWidth);
    body->addWidget(buildHeaderFields());

    auto* itemsHeading = new QHBoxLayout;
    auto* itemsLabel = new QLabel(u"품목"_s, content);
    itemsLabel->setStyleSheet(u"font-weight: bold;"_s);
    auto* add = makeButton(u"+ 품목 추가"_s, u"text"_s, content);
    add->setObjectName(u"addItemButton"_s);
    connect(add, &QPushButton::clicked, this, &InvoiceEntryDialog::addRow);
    itemsHeading->addWidget(itemsLabel);
    itemsHeading->addStretch(1);
    itemsHeading->addWidget(add);
    body->addLayout(itemsHeading);
    m_lines = new LineItemGrid(content);
    m_lines->setRemoveHiddenWhenAlone(true);
    connect(m_lines, &LineItemGrid::removeClicked, this, &InvoiceEntryDialog::removeRow);
    body->addWidget(m_lines);

    // In the purchase variant m_totals stays null, which is why render and totalsText test it
    // before use.
    if (variant == Variant::Full) {
        m_totals = new QLabel(content);
        m_totals->setObjectName(u"totalsLabel"_s);
        m_totals->setAlignment(Qt::AlignRight);
        m_totals->setStyleSheet(u"font-weight: bold;"_s);
        body->addWidget(m_totals);
    }
    body->addStretch(1);

    const auto buttons = DialogParts::addButtons(outer, this, u"저장"_s, u"saveButton"_s);
    m_save = buttons.confirm;
    connect(buttons.cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    connect(m_save, &QPushButton::clicked, this, &InvoiceEntryDialog::submit);
    // Both arguments are functions because the rows change while the dialog is open: a list of
    // widgets taken here would miss added lines and keep removed ones. last() has a line to
    // return, as addRow has just appended one.
    setEnterOrder([this] { return enterOrder(); },
                  [this] {
                      addRow();
                      m_lines->lines().last().name->setFocus(Qt::TabFocusReason);
                  });

    // The form starts with one line to fill in; this also writes the totals for the first time, so
    // it has to follow the creation of m_totals.
    addRow();
    resize(contentWidth + 70, 480);
}

QWidget* InvoiceEntryDialog::buildHeaderFields()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_type = dlgDropdown({u"과세"_s, u"영세"_s, u"면세"_s}, u"과세"_s, line);
    m_type->setObjectName(u"typeComboBox"_s);
    m_billType = dlgDropdown({u"영수"_s, u"청구"_s}, u"영수"_s, line);
    m_billType->setObjectName(u"billTypeComboBox"_s);
    // Typing filters the partners the way every partner search does; "-- 선택 --" is offered when nothing is typed.
    m_partner = new FilterComboBox(line);
    m_partner->setObjectName(u"partnerComboBox"_s);
    // This entry carries an invalid QVariant, which buildInvoice reads as "no partner chosen". It
    // also shifts the partners by one: combo index 3 belongs to m_partners[2], hence the index - 1
    // in the matcher.
    m_partner->addItem(u"-- 선택 --"_s, QVariant());
    for (const Partner& p : m_partners)
        m_partner->addItem(p.name, QVariant::fromValue(p.id.value_or(0)));
    m_partner->setMatcher([this](int index, const QString& text) {
        if (index == 0)
            return text.isEmpty();
        return Matching::partnerMatches(m_partners.value(index - 1), text);
    });
    m_memo = new QLineEdit(line);
    m_memo->setObjectName(u"memoLineEdit"_s);

    const QString partnerLabel = m_variant == Variant::Purchase ? u"거래처(공급자)"_s : u"거래처"_s;
    row->addWidget(DialogParts::labelled(u"유형"_s, m_type, line), 1);
    row->addWidget(DialogParts::labelled(u"영수/청구"_s, m_billType, line), 1);
    row->addWidget(DialogParts::labelled(partnerLabel, m_partner, line), 2);
    row->addWidget(DialogParts::labelled(u"적요"_s, m_memo, line), 1);

    // A change of type recomputes every row's tax.
    connect(m_type, &QComboBox::currentIndexChanged, this, &InvoiceEntryDialog::render);
    return line;
}

// Suggestions come from the inventory items, so the purchase variant and an empty item list get a
// plain field. Every row asks here for its own field; the grid gets it through addRow.
QLineEdit* InvoiceEntryDialog::makeNameField()
{
    if (m_variant == Variant::Purchase)
        return new QLineEdit(this);
    if (m_inventoryItems.isEmpty()) {
        auto* plain = new QLineEdit(this);
        plain->setPlaceholderText(u"품목명"_s);
        return plain;
    }
    auto* field = new SuggestionField(this);
    field->setPlaceholderText(u"품목명 입력/선택"_s);
    // The lambda holds its own list, so the source does not depend on the dialog's member; QList
    // shares its data, which keeps the copy for each row cheap.
    const QList<InventoryItem> items = m_inventoryItems;
    field->setSource([items](const QString& text) { return EntrySuggestions::inventory(items, text); });
    connect(field, &SuggestionField::suggestionChosen, this, [this, field](const Suggestion& s) {
        // The suggestion carries the item's id, and the item is looked up again by it to get the
        // price.
        const qint64 id = s.data.toLongLong();
        for (const InventoryItem& item : std::as_const(m_inventoryItems)) {
            if (item.id.value_or(0) != id)
                continue;
            field->setText(item.name);
            // An item with a price below 1 fills in only the name; a price already typed in the
            // row stays.
            if (item.sell_price >= 1) {
                // The row is found by its name field and not by an index noted at creation, which
                // would point to the wrong line once an earlier one is removed.
                for (const auto& row : m_lines->lines()) {
                    if (row.name == field)
                        row.price->setText(QString::number(item.sell_price));
                }
            }
            break;
        }
        render();
    });
    return field;
}

QLineEdit* InvoiceEntryDialog::makeNumberField(const QString& text)
{
    // The starting text goes in before textChanged is connected, so making a field does not run
    // render while its row is still missing from the grid. addRow renders once the row is in.
    auto* field = new QLineEdit(text, this);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setAlignment(Qt::AlignRight);
    field->setValidator(new DigitsValidator(field));
    connect(field, &QLineEdit::textChanged, this, &InvoiceEntryDialog::render);
    return field;
}

int InvoiceEntryDialog::rowCount() const
{
    return m_lines->count();
}

void InvoiceEntryDialog::addRow()
{
    // A new line starts with quantity 1 and price 0, so for a single piece only the name and price
    // need typing.
    m_lines->addLine(makeNameField(), makeNumberField(u"1"_s), makeNumberField(u"0"_s));
    // Lines added later would otherwise come after the dialog's buttons in the Tab order.
    m_lines->chainTabOrder(m_memo);
    render();
}

// Read from the grid at each call, so it follows added and removed lines. Two lines give 4 + 2 × 3
// = 10 widgets, ending with the price of the second line.
QList<QWidget*> InvoiceEntryDialog::enterOrder() const
{
    QList<QWidget*> order = {m_type, m_billType, m_partner, m_memo};
    for (const auto& line : m_lines->lines())
        order << line.name << line.qty << line.price;
    return order;
}

void InvoiceEntryDialog::removeRow(int index)
{
    // Totals need recomputing only if a line really went.
    if (m_lines->removeLine(index))
        render();
}

// Recomputes every line from its texts, so it can run after any change without knowing what
// changed. It writes only the supply and tax cells and the totals, never the quantity or price
// fields whose textChanged calls it, and so does not trigger itself.
void InvoiceEntryDialog::render()
{
    const QString type = m_type->currentText();
    AmountSum supplyTotal;
    AmountSum taxTotal;
    for (const auto& row : m_lines->lines()) {

        // A line too large to compute shows so, and "저장" refuses it, rather than wrapping or reading 0.
        const std::optional<qint64> supply =
            calcSupplyInt(readWholeNumber(row.qty->text()), readWholeNumber(row.price->text()));
        // Tax is derived from the supply; without a supply there is none, and both cells show the
        // missing value.
        const std::optional<qint64> tax = supply ? std::optional(calcTax(type, *supply)) : std::nullopt;
        row.supply->setText(fmtSum(supply));
        row.tax->setText(fmtSum(tax));
        supplyTotal += supply;
        taxTotal += tax;
    }
    if (m_totals) {
        const auto supply = supplyTotal.value();
        const auto tax = taxTotal.value();
        // The grand total needs both sums and can be missing even when both exist: a supply of
        // 9,000,000,000,000,000,000 and a tax of 900,000,000,000,000,000 each fit in 64 bits, but
        // together they pass the limit of about 9.22 × 10^18.
        const auto total = supply && tax ? add(*supply, *tax) : std::nullopt;
        m_totals->setText(u"공급가액: "_s + fmtSum(supply) + u"  |  세액: "_s + fmtSum(tax) + u"  |  합계: "_s +
                          fmtSum(total));
    }
}

QString InvoiceEntryDialog::totalsText() const
{
    return m_totals ? m_totals->text() : QString();
}

QList<InvoiceItem> InvoiceEntryDialog::buildItems() const
{
    const QString type = m_type->currentText();
    QList<InvoiceItem> items;
    for (const auto& row : m_lines->lines()) {
        InvoiceItem item;
        // The invoice has no id before it is stored, so there is nothing to refer to yet.
        item.invoice_id = 0;
        item.item_name = row.name->text();
        item.quantity = readWholeNumber(row.qty->text());
        item.unit_price = readWholeNumber(row.price->text());
        // Where render shows a missing amount, this throws, so calcTax on the next line works on a
        // real supply.
        item.supply_amount = refuseOverflow(calcSupplyInt(item.quantity, item.unit_price));
        item.tax_amount = calcTax(type, item.supply_amount);
        items.append(item);
    }
    return items;
}

Invoice InvoiceEntryDialog::buildInvoice() const
{
    // Fills only the header data. The amounts keep their defaults here, and the lines travel
    // beside the invoice in submitted.
    Invoice invoice;
    // The date is taken when the invoice is built, not when the dialog opened: a dialog left open
    // past midnight stores the new day.
    invoice.invoice_date = today();
    invoice.type = m_type->currentText();
    invoice.bill_type = m_billType->currentText();
    invoice.direction = m_direction;
    const QVariant partner = m_partner->currentData();
    if (partner.isValid())
        invoice.partner_id = partner.toLongLong();
    invoice.memo = m_memo->text();
    invoice.issue_type = u"미발행"_s;
    return invoice;
}

bool InvoiceEntryDialog::validate()
{
    // The result is thrown away, as only the checks matter: buildItems stops at a single line that
    // is too large, totalsOf at sums that are.
    try {
        (void)totalsOf(buildItems());
        return true;
    } catch (const AppError& e) {
        // What the user typed stays, so the line can be corrected.
        Snackbar::showFailure(this, u"저장하지 못했습니다. "_s + e.displayText());
        return false;
    }
}

void InvoiceEntryDialog::submit()
{
    // The items are built a second time for the signal. Nothing can edit the fields between the
    // two calls, so they have the values validate accepted.
    if (validate())
        emit submitted(buildInvoice(), buildItems());
}
