#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// The counters that are part of some screens' identity.
struct ScreenKeys {
    int partnersKey = 0;
    int docsKey = 0;
    int invoicesKey = 0;
};

// Which screen a menu position shows. A screen is created anew only when its identity changes; it is created inside
// its parent, so that the style sheet's rules are worked out once for each of its widgets.
struct ScreenChoice {
    QString identity;
    std::function<QWidget*(QWidget* parent)> create;
};

// The entry of the menu's registry at the clamped position, with its identity under the keys.
ScreenChoice chooseScreen(int topIdx, int sideIdx, const ScreenKeys& keys);
