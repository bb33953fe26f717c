#pragma once

#include <QString>
#include <optional>

// Line arithmetic of business documents: a 10 % tax rounded to the nearest won, halves away from zero
// (the tax invoice dialogs truncate instead; each keeps its own rule).
namespace DocumentMath {
// A decimal whole number with an optional sign and surrounding blanks; 0 when the text is anything else.
qint64 readWhole(const QString& text);
// A unit price: every "," dropped, then read as readWhole, so "12,000" gives 12000.
qint64 readPrice(const QString& text);
// A tenth of the supply, rounded to the nearest whole number with halves away from zero (15 → 2, -15 → -2).
qint64 vatOf(qint64 supply);

struct Line {
    qint64 supply = 0;
    qint64 tax = 0;
};
// Quantity × unit price and its tax (0 without VAT); none when the product does not fit in 64 bits.
std::optional<Line> line(qint64 quantity, qint64 unitPrice, bool vatIncluded);
} // namespace DocumentMath
