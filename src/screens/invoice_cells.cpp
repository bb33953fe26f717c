#include "screens/invoice_cells.h"

InvoiceTotals InvoiceTotals::of(const QList<Invoice>& invoices)
{
    InvoiceTotals t;
    t.count = invoices.size();
    for (const Invoice& i : invoices) {
        t.supply += i.supply_amount;
        t.tax += i.tax_amount;
        t.total += i.total_amount;
    }
    return t;
}
