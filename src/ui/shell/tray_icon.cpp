/*
 * Puts the program in the desktop's tray and turns what the user does there into two requests,
 * open and quit, which connected code has to act on. TrayIcon owns the menu and the tooltip text
 * and reaches the tray only through an abstract surface, which is Qt's tray icon unless a factory
 * was set before construction. The constructor sets up icon, menu and tooltip but does not show
 * them; that takes a call to setVisible.
 */
#include "ui/shell/tray_icon.h"

#include "widgets/theme.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
TrayIcon::SurfaceFactory& factory()
{
    // Shared by all TrayIcon objects and empty until a factory is set, which the constructor takes
    // as the sign to use the desktop's tray.
    static TrayIcon::SurfaceFactory made;
    return made;
}

class SystemTraySurface : public TraySurface {
public:
    SystemTraySurface()
    {
        // Other activation reasons, such as a single click, are ignored.
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                emit doubleClicked();
        });
    }
    void setIcon(const QIcon& icon) override { m_icon.setIcon(icon); }
    // QSystemTrayIcon does not take ownership of the menu, so TrayIcon has to keep it alive as
    // long as this surface uses it.
    void setMenu(QMenu* menu) override { m_icon.setContextMenu(menu); }
    void setVisible(bool visible) override { m_icon.setVisible(visible); }
    bool isVisible() const override { return m_icon.isVisible(); }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }
    void showMessage(const QString& title, const QString& text) override
    {
        // Passing the icon shows the program's own picture in the message instead of a standard
        // one.
        m_icon.showMessage(title, text, m_icon.icon());
    }

private:
    QSystemTrayIcon m_icon;
};

// The program's own icon when it has one; otherwise the receipt of the brand, drawn in the theme's colours, so the
// tray never shows an empty square.
QIcon programIcon()
{
    const QIcon own = QApplication::windowIcon();
    if (!own.isNull())
        return own;
    QIcon icon;
    // Drawn once per size rather than scaled from one picture, so the lines stay distinct in a
    // small tray.
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Theme::Role::Primary));
        p.drawRoundedRect(QRectF(0, 0, side, side), side * 0.2, side * 0.2);
        // Three lines of a receipt.
        p.setBrush(Theme::color(Theme::Role::OnColor));
        // At side 16 the lines start at 4, are 8 wide and would be 1.44 high, so the minimum of
        // 1.5 applies; at side 64 they are 5.76 high.
        const qreal left = side * 0.25, width = side * 0.5, height = std::max(1.5, side * 0.09);
        // The last line, at 0.64, is cut to 60 percent: 19.2 instead of 32 wide at side 64.
        for (const qreal at : {0.28, 0.46, 0.64})
            p.drawRect(QRectF(left, side * at, at > 0.6 ? width * 0.6 : width, height));
        // Painting ends before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    // The factory is consulted only here, so setting one later does not change an icon that
    // already exists.
    if (factory())
        m_surface = factory()();
    else
        m_surface = std::make_unique<SystemTraySurface>();
    m_menu->setObjectName(u"trayMenu"_s);
    m_open = m_menu->addAction(u"열기"_s);
    m_open->setObjectName(u"trayOpenAction"_s);
    m_menu->addSeparator();
    m_quit = m_menu->addAction(u"종료"_s);
    m_quit->setObjectName(u"trayQuitAction"_s);
    // Queued: the menu has closed before the window shows or the program ends.
    connect(m_open, &QAction::triggered, this, &TrayIcon::openRequested, Qt::QueuedConnection);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quitRequested, Qt::QueuedConnection);
    // Not queued like the menu's actions, as a double click has no open menu to wait for.
    connect(m_surface.get(), &TraySurface::doubleClicked, this, &TrayIcon::openRequested);

    m_surface->setIcon(programIcon());
    m_surface->setMenu(m_menu.get());
    // Gives the icon its "no bots" tooltip until the first real list arrives.
    setBots({});
}

TrayIcon::~TrayIcon()
{
    // The icon leaves the tray before its menu goes.
    m_surface->setVisible(false);
    m_surface.reset();
}

void TrayIcon::setSurfaceFactory(SurfaceFactory made)
{
    factory() = std::move(made);
}

void TrayIcon::setVisible(bool visible)
{
    m_surface->setVisible(visible);
}

bool TrayIcon::isVisible() const
{
    return m_surface->isVisible();
}

void TrayIcon::setBots(const QStringList& bots)
{
    // Kept as well as passed on, because the surface offers no way to read its tooltip back.
    m_toolTip = toolTipFor(bots);
    m_surface->setToolTip(m_toolTip);
}

QString TrayIcon::toolTipFor(const QStringList& bots)
{
    // The first line is the program's name, the second the bots: Telegram and 카카오 채널 give "응답 중인
    // 봇: Telegram, 카카오 채널".
    const QString name = QApplication::applicationDisplayName();
    if (bots.isEmpty())
        return name + u"\n켜진 메신저 봇 없음"_s;
    return name + u"\n응답 중인 봇: "_s + bots.join(u", "_s);
}

QString TrayIcon::hiddenMessage()
{
    return u"창을 닫아도 메신저 봇이 계속 응답합니다. 끝내려면 이 아이콘의 메뉴에서 \"종료\"를 누르세요."_s;
}

void TrayIcon::showHiddenMessage()
{
    m_surface->showMessage(QApplication::applicationDisplayName(), hiddenMessage());
}
