#pragma once

#include "core/models.h"
#include "widgets/data_table.h"

// Cells and totals shared by the invoice lists (issue, sales, purchases).
namespace InvoiceCells {
inline constexpr Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

Cell date(const Invoice& invoice);
Cell typeBadge(const Invoice& invoice);
Cell issueBadge(const Invoice& invoice);
Cell partnerName(const Invoice& invoice);
Cell businessNo(const Invoice& invoice);
// Small grey approval number, or "-".
Cell approvalNo(const Invoice& invoice);
// The memo in 11-point type, or "-".
Cell memo(const Invoice& invoice);
// An amount with thousands separators; bold for totals.
Cell amount(qint64 value, bool bold = false);
// A checked sum: as amount(), or "범위 초과" when it did not fit.
Cell sum(const std::optional<qint64>& value, bool bold = false);
// The text, or "-" when it is empty; small grey when asked.
Cell orDash(const QString& text, const QColor& color = {}, int pointSize = 0);
} // namespace InvoiceCells

// Sums over a list; a sum that does not fit in 64 bits is nullopt (shown with fmtSum), never wrapped.
struct InvoiceTotals {
    qint64 count = 0;
    std::optional<qint64> supply = 0;
    std::optional<qint64> tax = 0;
    std::optional<qint64> total = 0;
    static InvoiceTotals of(const QList<Invoice>& invoices);
};
