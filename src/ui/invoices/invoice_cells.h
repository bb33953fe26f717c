#pragma once

#include "core/models.h"

// Totals over the listed invoices: the count line of the issue screen and the cards of the inquiries.
struct InvoiceTotals {
    qint64 count = 0;
    std::optional<qint64> supply = 0;
    std::optional<qint64> tax = 0;
    std::optional<qint64> total = 0;
    static InvoiceTotals of(const QList<Invoice>& invoices);
};
