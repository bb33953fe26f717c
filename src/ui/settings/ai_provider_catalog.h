#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The built-in help for one provider: how to get a key and what it costs.
struct ProviderGuide {
    struct Price {
        QString model, input, output, note;
    };
    QString summary;
    QString keyPage; // empty when there is no page to open
    QStringList steps;
    QList<Price> prices;
    QString costLine;
    std::optional<bool> free; // absent: depends on the service used
};

// The providers the AI settings offer: their tiles, suggested models and built-in help.
namespace AiProviders {
struct Tile {
    QString id, name, icon;
};
// The five providers in the order of their tiles.
const QList<Tile>& tiles();
QStringList ids();
// The models offered as chips, in order; none for "custom".
QStringList suggestedModels(const QString& provider);
// The help of a provider; any unknown identifier gets that of "custom".
const ProviderGuide& guide(const QString& provider);
} // namespace AiProviders
