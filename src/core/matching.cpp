/*
 * In-memory record filters that compare lower-cased text, plus a case-sensitive lookup from a
 * customer name to a partner.
 */
#include "core/matching.h"

namespace Matching {
bool partnerMatches(const Partner& partner, const QString& text)
{
    const QString needle = text.toLower();
    return needle.isEmpty() || partner.name.toLower().contains(needle) || partner.business_no.contains(needle);
}

bool inventoryItemMatches(const InventoryItem& item, const QString& text)
{
    const QString needle = text.toLower();
    return needle.isEmpty() || item.name.toLower().contains(needle) || item.code.toLower().contains(needle);
}

std::optional<Partner> customerPartner(const QList<Partner>& partners, const QString& customerName)
{
    for (const Partner& partner : partners) {
        if (partner.name.isEmpty())
            continue;
        // Order decides, not closeness: with "ABC" listed before "ABC Trading", the customer name
        // "ABC Trading" gets "ABC".
        if (partner.name.contains(customerName) || customerName.contains(partner.name))
            return partner;
    }
    return std::nullopt;
}
} // namespace Matching
