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
} // namespace Matching
