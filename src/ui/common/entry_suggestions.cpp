/*
 * Turns stock items and partners into suggestion rows in one pass, keeping the list's order and
 * leaving the match to Matching. Both functions put the details into a subtitle and the record's
 * id into data, which identifies the row once its text is no longer enough.
 */
#include "ui/common/entry_suggestions.h"

#include "core/matching.h"
#include "core/utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Skips empty parts so no separator is left dangling: "A1", "" and "EA" give "A1 · EA".
QString joinedNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(separator);
}
} // namespace

QList<Suggestion> EntrySuggestions::inventory(const QList<InventoryItem>& items, const QString& text)
{
    QList<Suggestion> out;
    for (const InventoryItem& item : items) {
        if (!Matching::inventoryItemMatches(item, text))
            continue;
        Suggestion s;
        s.title = item.name;
        s.subtitle = joinedNonEmpty({item.code, item.category, item.unit}, u" · "_s);
        if (item.sell_price > 0)
            s.trailing = fmtNum(item.sell_price) + u"원"_s;
        // A record without an id carries 0.
        s.data = QVariant::fromValue(item.id.value_or(0));
        out.append(s);
    }
    return out;
}

QList<Suggestion> EntrySuggestions::partners(const QList<Partner>& partners, const QString& text)
{
    QList<Suggestion> out;
    for (const Partner& p : partners) {
        if (!Matching::partnerMatches(p, text))
            continue;
        Suggestion s;
        s.title = p.name;
        s.subtitle = joinedNonEmpty({p.business_no, p.phone, p.address}, u" · "_s);
        s.data = QVariant::fromValue(p.id.value_or(0));
        out.append(s);
    }
    return out;
}
