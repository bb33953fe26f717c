#pragma once

#include "core/models.h"

#include <optional>

// The search rules behind every picker that narrows records as the user types, so each kind of record is found
// the same way everywhere. An empty text matches every record.
namespace Matching {
// The name, lower-cased, contains the lower-cased text, or the business number as stored contains it.
bool partnerMatches(const Partner& partner, const QString& text);
// The name or the code, both lower-cased, contains the lower-cased text.
bool inventoryItemMatches(const InventoryItem& item, const QString& text);
// The first partner, in the given order, whose name contains the customer name or is contained in it
// (case-sensitive). Partners without a name match nobody: an empty name is contained in every customer name.
std::optional<Partner> customerPartner(const QList<Partner>& partners, const QString& customerName);
} // namespace Matching
