#pragma once

#include "core/models.h"

#include <QString>
#include <optional>

// Amount arithmetic of the tax invoices. Every sum, product and negation is checked: a result that does not fit
// in 64 bits is refused (nullopt, or AppError where a record is being built), never wrapped or replaced by 0.
namespace InvoiceMath {
// The message of the AppError that refuses an amount that does not fit.
QString overflowMessage();

// The value, or AppError(overflowMessage()) when there is none.
qint64 refuseOverflow(const std::optional<qint64>& value);

// The text of a digits-only field as a whole number; 0 when it does not read as one.
qint64 readWholeNumber(const QString& text);
// Quantity × unit price; nullopt when the product does not fit.
std::optional<qint64> calcSupplyInt(qint64 quantity, qint64 unitPrice);
// A tenth of the supply with the remainder dropped for "과세"; 0 for "영세", "면세" and others.
qint64 calcTax(const QString& type, qint64 supply);
std::optional<qint64> add(qint64 a, qint64 b);
std::optional<qint64> negate(qint64 amount);

// A running sum of amounts that remembers when it stopped fitting.
class AmountSum {
public:
    AmountSum& operator+=(qint64 amount);
    AmountSum& operator+=(const std::optional<qint64>& amount);
    // The sum, or nullopt once any part or step did not fit.
    std::optional<qint64> value() const { return m_value; }

private:
    std::optional<qint64> m_value = 0;
};

struct Totals {
    qint64 supply = 0;
    qint64 tax = 0;
    qint64 total = 0;
};
// The sums of the items' supply and tax, and the two added; throws AppError when one does not fit.
Totals totalsOf(const QList<InvoiceItem>& items);
// A copy with quantity, supply and tax negated (name and unit price kept); throws AppError when one does not fit.
InvoiceItem negated(const InvoiceItem& item);
} // namespace InvoiceMath
