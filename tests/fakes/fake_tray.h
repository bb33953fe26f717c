// A tray that is only remembered, for tests on a platform without one: what it shows and what it said.
#pragma once

#include "ui/shell/tray_icon.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>

class QMenu;

namespace Fakes {

class FakeTraySurface : public TraySurface {
    Q_OBJECT
public:
    void setIcon(const QIcon& shown) override { icon = shown; }
    void setMenu(QMenu* given) override { menu = given; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool isVisible() const override { return m_visible; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void showMessage(const QString& title, const QString& text) override
    {
        messages << title + QStringLiteral(": ") + text;
    }
    void doubleClick() { emit doubleClicked(); }

    QStringList messages;
    QIcon icon;
    QMenu* menu = nullptr;
    QString toolTip;

private:
    bool m_visible = false;
};

// Makes this process see a tray: every tray icon made from now on shows on a FakeTraySurface, the newest of which
// lastTraySurface() gives. Undone by useSystemTray().
void useFakeTray();
void useSystemTray();
FakeTraySurface* lastTraySurface();

} // namespace Fakes
