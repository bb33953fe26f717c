/*
 * Turns invoice fields into table cells and adds up invoice lists. Text that may be missing goes
 * through orDash(), numbers through amount(), and InvoiceTotals::of() yields the optional sums
 * that sum() displays.
 */
#include "screens/invoice_cells.h"

#include "core/invoice_math.h"
#include "core/utils.h"

using namespace Qt::Literals::StringLiterals;

namespace InvoiceCells {
Cell date(const Invoice& invoice)
{
    return Cell(invoice.invoice_date);
}

Cell typeBadge(const Invoice& invoice)
{
    // The leading :: picks the global colour function; without it the name would find this very
    // function.
    const BadgeColors colors = ::typeBadge(invoice.type);
    return Cell::badgeOf(invoice.type, colors.background, colors.text);
}

Cell issueBadge(const Invoice& invoice)
{
    const BadgeColors colors = ::issueBadge(invoice.issue_type);
    return Cell::badgeOf(invoice.issue_type, colors.background, colors.text);
}

Cell partnerName(const Invoice& invoice)
{
    return orDash(invoice.partner_name.value_or(QString()));
}

Cell businessNo(const Invoice& invoice)
{
    return orDash(invoice.business_no.value_or(QString()), Colors::grey, 11);
}

Cell approvalNo(const Invoice& invoice)
{
    return orDash(invoice.approval_no, Colors::grey, 11);
}

Cell memo(const Invoice& invoice)
{
    return orDash(invoice.memo, {}, 11);
}

Cell amount(qint64 value, bool bold)
{
    Cell c = bold ? Cell::bold(fmtNum(value)) : Cell(fmtNum(value));
    // Keeps the number beside its text: 1234567 is shown as "1,234,567" while raw stays 1234567.
    c.raw = value;
    return c;
}

Cell sum(const std::optional<qint64>& value, bool bold)
{
    // A sum that did not fit has no number, so raw is left unset.
    if (value)
        return amount(*value, bold);
    return bold ? Cell::bold(fmtSum(value)) : Cell(fmtSum(value));
}

Cell orDash(const QString& text, const QColor& color, int pointSize)
{
    Cell c(text.isEmpty() ? u"-"_s : text);
    c.color = color;
    c.pointSize = pointSize;
    return c;
}
} // namespace InvoiceCells

InvoiceTotals InvoiceTotals::of(const QList<Invoice>& invoices)
{
    // Three independent sums: one can overflow to nullopt while the others stay valid.
    InvoiceMath::AmountSum supply, tax, total;
    for (const Invoice& i : invoices) {
        supply += i.supply_amount;
        tax += i.tax_amount;
        total += i.total_amount;
    }
    return {invoices.size(), supply.value(), tax.value(), total.value()};
}
