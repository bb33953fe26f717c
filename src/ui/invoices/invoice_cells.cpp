/*
 * Sums each amount column on its own, so a sum without a value leaves the other two and the count
 * intact.
 */
#include "ui/invoices/invoice_cells.h"

#include "core/invoice_math.h"

InvoiceTotals InvoiceTotals::of(const QList<Invoice>& invoices)
{
    InvoiceMath::AmountSum supply, tax, total;
    for (const Invoice& i : invoices) {
        supply += i.supply_amount;
        tax += i.tax_amount;
        total += i.total_amount;
    }
    return {invoices.size(), supply.value(), tax.value(), total.value()};
}
