#pragma once

#include "core/models.h"
#include "widgets/suggestion_field.h"

// What the entry dialogs suggest for an item name or a customer, and how a typed text matches.
namespace EntrySuggestions {
// Stock items that match the text (Matching::inventoryItemMatches): name, then code · category · unit, then the
// selling price when there is one.
QList<Suggestion> inventory(const QList<InventoryItem>& items, const QString& text);
// Partners that match the text (Matching::partnerMatches): name, then business number · phone · address.
QList<Suggestion> partners(const QList<Partner>& partners, const QString& text);
} // namespace EntrySuggestions
