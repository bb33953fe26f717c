/*
 * Adds, subtracts and multiplies in checked 64-bit steps; the low-stock test rests on the same
 * stock figure.
 */
#include "core/stock_math.h"

#include <QtNumeric>

namespace StockMath {
std::optional<qint64> currentStock(const StockRow& row)
{
    qint64 in = 0;
    qint64 out = 0;
    qint64 stock = 0;
    // Each partial sum must fit too: receipts plus transfers beyond 64 bits give nullopt even
    // where the difference would fit.
    if (qAddOverflow(row.inboundQty, row.transferInQty, &in) ||
        qAddOverflow(row.outboundQty, row.transferOutQty, &out) || qSubOverflow(in, out, &stock))
        return std::nullopt;
    return stock;
}

bool isLow(const StockRow& row)
{
    const auto stock = currentStock(row);
    return row.safetyStock > 0 && stock && *stock < row.safetyStock;
}

std::optional<qint64> amount(qint64 quantity, qint64 unitPrice)
{
    qint64 product = 0;
    if (qMulOverflow(quantity, unitPrice, &product))
        return std::nullopt;
    return product;
}
} // namespace StockMath
