#pragma once

#include "core/models.h"
#include "widgets/suggestion_field.h"

// What the entry dialogs suggest for an item name or a customer, and how a typed text matches.
namespace EntrySuggestions {
// Stock items whose lower-cased name or code contains the lower-cased text; all of them for an empty text.
QList<Suggestion> inventory(const QList<InventoryItem>& items, const QString& text);
// Partners whose lower-cased name contains the lower-cased text, or whose business number contains it.
QList<Suggestion> partners(const QList<Partner>& partners, const QString& text);
} // namespace EntrySuggestions
