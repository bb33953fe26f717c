/*
 * Does the 64-bit arithmetic of invoice amounts in two layers. The small functions hand back
 * nullopt on overflow, and totalsOf and negated pass such results through refuseOverflow, which
 * turns a missing value into an AppError. AmountSum carries a failure through a whole loop, so one
 * check at the end is enough.
 */
#include "core/invoice_math.h"

#include "core/errors.h"

#include <QtNumeric>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace InvoiceMath {
QString overflowMessage()
{
    return u"금액이 너무 커서 계산할 수 없습니다 (한도 9,223,372,036,854,775,807원)"_s;
}

qint64 readWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

std::optional<qint64> calcSupplyInt(qint64 quantity, qint64 unitPrice)
{
    qint64 supply = 0;
    if (qMulOverflow(quantity, unitPrice, &supply))
        return std::nullopt;
    return supply;
}

qint64 calcTax(const QString& type, qint64 supply)
{
    // Integer division truncates toward zero: -12,345 gives -1,234.
    return type == u"과세"_s ? supply / 10 : 0;
}

std::optional<qint64> add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<qint64> negate(qint64 amount)
{
    // The smallest qint64 has no positive counterpart.
    qint64 result = 0;
    if (qSubOverflow(qint64(0), amount, &result))
        return std::nullopt;
    return result;
}

AmountSum& AmountSum::operator+=(qint64 amount)
{
    // Once empty, the sum stays empty: a later amount cannot bring back a value after an overflow.
    if (m_value)
        m_value = add(*m_value, amount);
    return *this;
}

AmountSum& AmountSum::operator+=(const std::optional<qint64>& amount)
{
    // A missing amount empties the sum for good instead of counting as 0.
    if (amount)
        return *this += *amount;
    m_value.reset();
    return *this;
}

qint64 refuseOverflow(const std::optional<qint64>& value)
{
    if (!value)
        throw AppError(overflowMessage());
    return *value;
}

Totals totalsOf(const QList<InvoiceItem>& items)
{
    AmountSum supply;
    AmountSum tax;
    for (const InvoiceItem& item : items) {
        supply += item.supply_amount;
        tax += item.tax_amount;
    }
    Totals t;
    t.supply = refuseOverflow(supply.value());
    t.tax = refuseOverflow(tax.value());
    // Supply and tax may each fit and their total still not, so this addition needs its own check.
    t.total = refuseOverflow(add(t.supply, t.tax));
    return t;
}

InvoiceItem negated(const InvoiceItem& item)
{
    InvoiceItem out = item;
    out.quantity = refuseOverflow(negate(item.quantity));
    out.supply_amount = refuseOverflow(negate(item.supply_amount));
    out.tax_amount = refuseOverflow(negate(item.tax_amount));
    return out;
}
} // namespace InvoiceMath
