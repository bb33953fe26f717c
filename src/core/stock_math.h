#pragma once

#include "core/models.h"

#include <optional>

// Stock arithmetic of the inventory screens; every sum is checked and a result that does not fit in 64 bits is
// nullopt, never wrapped.
namespace StockMath {
// Receipts plus transfers in, minus issues and transfers out.
std::optional<qint64> currentStock(const StockRow& row);
// Below safety stock: a safety stock above 0 and a current stock under it. A stock that does not fit is never low.
bool isLow(const StockRow& row);
// Quantity × unit price of a movement.
std::optional<qint64> amount(qint64 quantity, qint64 unitPrice);
} // namespace StockMath
