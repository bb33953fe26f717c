#pragma once

#include <QString>

// Line arithmetic of the tax invoice dialogs.
namespace InvoiceMath {
// The text of a digits-only field as a whole number; 0 when it does not read as one.
qint64 readWholeNumber(const QString& text);
// Quantity × unit price; 0 when the product does not fit.
qint64 calcSupplyInt(qint64 quantity, qint64 unitPrice);
// A tenth of the supply with the remainder dropped for "과세"; 0 for "영세", "면세" and others.
qint64 calcTax(const QString& type, qint64 supply);
} // namespace InvoiceMath
