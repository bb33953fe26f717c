/*
 * Turns typed text into whole numbers and works out a line's amounts from them. The readers fall
 * back to 0, while an overflowing product gives no line at all.
 */
#include "core/document_math.h"

#include <QtNumeric>

using namespace Qt::Literals::StringLiterals;

qint64 DocumentMath::readWhole(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

qint64 DocumentMath::readPrice(const QString& text)
{
    QString plain = text;
    plain.remove(u',');
    return readWhole(plain);
}

qint64 DocumentMath::vatOf(qint64 supply)
{
    // Exact in integers: a floating-point tenth loses whole won beyond 2^53.
    qint64 tax = supply / 10;
    // The remainder keeps the sign of the supply: -15 leaves -1 and -5, so the second branch moves
    // the tax to -2.
    const qint64 rest = supply % 10;
    if (rest >= 5)
        ++tax;
    else if (rest <= -5)
        --tax;
    return tax;
}

std::optional<DocumentMath::Line> DocumentMath::line(qint64 quantity, qint64 unitPrice, bool vatIncluded)
{
    Line result;
    if (qMulOverflow(quantity, unitPrice, &result.supply))
        return std::nullopt;
    result.tax = vatIncluded ? vatOf(result.supply) : 0;
    return result;
}
