#include "core/invoice_math.h"

using namespace Qt::Literals::StringLiterals;

namespace InvoiceMath {
qint64 readWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

qint64 calcSupplyInt(qint64 quantity, qint64 unitPrice)
{
    qint64 supply = 0;
    if (__builtin_mul_overflow(quantity, unitPrice, &supply))
        return 0;
    return supply;
}

qint64 calcTax(const QString& type, qint64 supply)
{
    // Integer division truncates toward zero: -12,345 gives -1,234.
    return type == u"과세"_s ? supply / 10 : 0;
}
} // namespace InvoiceMath
