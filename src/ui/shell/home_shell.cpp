#include "ui/shell/home_shell.h"

#include "core/errors.h"
#include "core/local_settings.h"
#include "db/db_helper.h"
#include "platform/startup_heap.h"
#include "ui/common/background_mode.h"
#include "ui/settings/backup_screen.h"
#include "ui/shell/ai_chat_panel.h"
#include "ui/shell/menu.h"
#include "ui/shell/messenger_services.h"
#include "ui/shell/startup_tasks.h"
#include "ui/shell/tray_icon.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {
// How long after showing the start-up work waits for a first frame that does not come.
constexpr int firstFrameGraceMs = 1000;
const QSize smallestSize(1024, 640);
// Room kept for the title bar, which the window system adds only once the window is shown.
constexpr int titleBarAllowance = 32;
const auto geometryKey = QStringLiteral("window/geometry");

void repolish(QWidget* w)
{
    // One not yet polished reads its properties when it is.
    if (!w->testAttribute(Qt::WA_WState_Polished))
        return;
    w->style()->unpolish(w);
    w->style()->polish(w);
}
} // namespace

void HomeShell::placeOnScreen(QSize preferred)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry().adjusted(0, titleBarAllowance, 0, 0) : QRect();
    if (room.isValid())
        setMinimumSize(smallestSize.boundedTo(room.size()));
    m_remembersPlace = true;
    // Qt brings a saved place back onto the screens there are now, and within them (no maximum size is set, so
    // the window can still be maximised on a larger screen).
    const QByteArray saved = LocalSettings::open()->value(geometryKey).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved))
        return;
    if (!room.isValid()) {
        resize(preferred);
        return;
    }
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, preferred.boundedTo(room.size()), room));
}

void HomeShell::prepareFirstFrame(QSize size)
{
    placeOnScreen(size);
    // The platform window and its frame exist before the first screen is built; the first paint reuses the frame
    // as long as the window keeps this size.
    create();
    QBackingStore* store = backingStore();
    if (!store)
        return;
    store->resize(this->size());
    QPaintDevice* device = store->paintDevice();
    if (device && device->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(device);
        StartupHeap::mapIn(image->constBits(), std::size_t(image->sizeInBytes()));
    }
}

HomeShell::HomeShell(QWidget* parent, QSize startSize)
    : QWidget(parent), m_messengers(std::make_unique<MessengerServices>()),
      m_startupTasks(std::make_unique<StartupTasks>(this))
{
    setObjectName(u"homeShell"_s);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(u"Zelvo AI; Accounting Agent"_s);
    setMinimumSize(smallestSize);
    if (startSize.isValid() && isWindow())
        prepareFirstFrame(startSize);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildTopBar());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    m_sidebar = new QFrame(this);
    m_sidebar->setObjectName(u"sideBar"_s);
    m_sidebar->setFixedWidth(200);
    m_sidebarLayout = new QVBoxLayout(m_sidebar);
    m_sidebarLayout->setContentsMargins(8, 4, 8, 8);
    m_sidebarLayout->setSpacing(2);
    body->addWidget(m_sidebar);

    m_workArea = new QWidget(this);
    m_workArea->setObjectName(u"workArea"_s);
    m_workLayout = new QVBoxLayout(m_workArea);
    m_workLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_workArea, 1);

    m_aiArea = new QFrame(this);
    m_aiArea->setObjectName(u"aiPanelArea"_s);
    m_aiArea->setFixedWidth(0);
    auto* aiLayout = new QVBoxLayout(m_aiArea);
    aiLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_aiArea);

    m_panelAnimation = new QPropertyAnimation(this, "panelWidth", this);
    m_panelAnimation->setDuration(panelAnimationMs);
    m_panelAnimation->setEasingCurve(QEasingCurve::InOutCubic);

    connect(m_messengers.get(), &MessengerServices::docCreated, this, &HomeShell::onDocCreated);
    connect(m_messengers.get(), &MessengerServices::invoiceRegistered, this, &HomeShell::onInvoiceRegistered);
    connect(m_messengers.get(), &MessengerServices::settingsRead, this, &HomeShell::startupSettingsRead);
    connect(m_startupTasks.get(), &StartupTasks::backupDone, this, &HomeShell::startupBackupDone);
    connect(m_messengers.get(), &MessengerServices::settingsRead, this, [this] { refreshTrayToolTip(); });
    connect(&BackgroundMode::instance(), &BackgroundMode::keepBotsOnCloseChanged, this, &HomeShell::updateTray);

    render();
}

HomeShell::~HomeShell() = default;

QFrame* HomeShell::buildTopBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(u"topBar"_s);
    bar->setFixedHeight(46);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(0);

    // A receipt glyph that the bundled typeface has (the receipt emoji needs a colour emoji font).
    auto* brand = new QLabel(u"▤  ZelvoAI,vada"_s, bar);
    brand->setObjectName(u"brandLabel"_s);
    brand->setFixedWidth(200);
    brand->setContentsMargins(16, 0, 0, 0);
    row->addWidget(brand);

    const auto& names = Menu::groupNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new QPushButton(names.at(i), bar);
        button->setObjectName(u"topMenuButton%1"_s.arg(i));
        button->setProperty("role", u"topMenu"_s);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(46);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // A group's button always returns to the group's first item.
            m_topIdx = i;
            m_sideIdx = 0;
            render();
        });
        m_groupButtons.append(button);
        row->addWidget(button);
    }
    row->addStretch(1);

    m_aiToggle = new QPushButton(bar);
    m_aiToggle->setObjectName(u"aiToggleButton"_s);
    m_aiToggle->setCursor(Qt::PointingHandCursor);
    connect(m_aiToggle, &QPushButton::clicked, this, [this] { setAiOpen(!m_aiOpen); });
    row->addWidget(m_aiToggle);
    return bar;
}

void HomeShell::navigateTo(int topIdx, int sideIdx)
{
    m_topIdx = Menu::clampGroup(topIdx);
    m_sideIdx = sideIdx;
    render();
}

QString HomeShell::currentScreenName() const
{
    return Menu::currentScreenName(m_topIdx, m_sideIdx);
}

int HomeShell::highlightedTile() const
{
    const int count = int(Menu::items(m_topIdx).size());
    return (m_sideIdx >= 0 && m_sideIdx < count) ? m_sideIdx : -1;
}

void HomeShell::setAiOpen(bool open)
{
    if (open == m_aiOpen)
        return;
    m_aiOpen = open;
    if (open) {
        // A fresh panel each time: closing discards the conversation.
        m_aiPanel = new AiChatPanel(aiPanelHooks(), m_aiArea);
        m_aiPanel->setMinimumWidth(panelOpenWidth);
        m_aiArea->layout()->addWidget(m_aiPanel);
    } else if (m_aiPanel) {
        delete m_aiPanel;
    }
    m_panelAnimation->stop();
    m_panelAnimation->setStartValue(panelWidth());
    m_panelAnimation->setEndValue(open ? panelOpenWidth : 0);
    m_panelAnimation->start();
    renderAiToggle();
}

int HomeShell::panelWidth() const
{
    return m_aiArea->width();
}

void HomeShell::setPanelWidth(int width)
{
    m_aiArea->setFixedWidth(width);
}

AiChatPanel* HomeShell::aiPanel() const
{
    return m_aiPanel;
}

AiPanelHooks HomeShell::aiPanelHooks()
{
    // The window outlives the panel; a late answer after the window is gone does nothing.
    QPointer<HomeShell> self(this);
    AiPanelHooks hooks;
    hooks.screenName = [self] { return self ? self->currentScreenName() : QString(); };
    hooks.onNavigate = [self](int topIdx, int sideIdx) {
        if (self)
            self->navigateTo(topIdx, sideIdx);
    };
    hooks.onPartnerCreated = [self] {
        if (self)
            self->onPartnerCreated();
    };
    hooks.onDocCreated = [self] {
        if (self)
            self->onAiDocCreated();
    };
    hooks.onInvoiceRegistered = [self] {
        if (self)
            self->onAiInvoiceRegistered();
    };
    return hooks;
}

void HomeShell::onAiDocCreated()
{
    onDocCreated();
    MessengerServices::noticeDocCreated();
}

void HomeShell::onAiInvoiceRegistered()
{
    onInvoiceRegistered();
    MessengerServices::noticeInvoiceRegistered();
}

void HomeShell::onPartnerCreated()
{
    ++m_keys.partnersKey;
    render();
}

void HomeShell::onDocCreated()
{
    ++m_keys.docsKey;
    render();
}

void HomeShell::onInvoiceRegistered()
{
    ++m_keys.invoicesKey;
    render();
}

void HomeShell::render()
{
    renderTopBar();
    renderSidebar();
    renderScreen();
    renderAiToggle();
}

void HomeShell::renderTopBar()
{
    for (int i = 0; i < m_groupButtons.size(); ++i) {
        auto* button = m_groupButtons.at(i);
        button->setProperty("selected", i == m_topIdx);
        repolish(button);
    }
}

void HomeShell::renderSidebar()
{
    const int highlighted = highlightedTile();
    if (m_sidebarGroup == m_topIdx) {
        // Same group: restyle the tiles in place. The tile being clicked is among them, so it must not be
        // deleted inside its own click handler.
        for (int i = 0; i < m_tiles.size(); ++i) {
            m_tiles.at(i)->setProperty("selected", i == highlighted);
            repolish(m_tiles.at(i));
        }
        return;
    }
    m_sidebarGroup = m_topIdx;
    m_tiles.clear();
    while (QLayoutItem* item = m_sidebarLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone from view and from findChild at once; freed once the current event is done.
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }

    const auto& items = Menu::items(m_topIdx);
    QString lastSection;
    for (int i = 0; i < items.size(); ++i) {
        const MenuEntry& nav = items.at(i);
        if (!nav.section.isEmpty() && nav.section != lastSection) {
            auto* heading = new QLabel(nav.section, m_sidebar);
            heading->setProperty("role", u"sideSection"_s);
            m_sidebarLayout->addWidget(heading);
            lastSection = nav.section;
        }
        const QString glyph = Menu::iconGlyph(nav.icon);
        auto* tile = new QPushButton(glyph.isEmpty() ? nav.label : glyph + u"   "_s + nav.label, m_sidebar);
        tile->setObjectName(u"navTile%1"_s.arg(i));
        tile->setAccessibleName(nav.label); // without the glyph
        tile->setProperty("role", u"navTile"_s);
        tile->setProperty("selected", i == highlighted);
        tile->setCursor(Qt::PointingHandCursor);
        connect(tile, &QPushButton::clicked, this, [this, i] {
            m_sideIdx = i;
            render();
        });
        m_tiles.append(tile);
        m_sidebarLayout->addWidget(tile);
    }
    m_sidebarLayout->addStretch(1);
}

void HomeShell::renderScreen()
{
    ScreenChoice choice = chooseScreen(m_topIdx, m_sideIdx, m_keys);
    if (m_screen && choice.identity == m_screenIdentity)
        return;
    if (m_screen) {
        m_workLayout->removeWidget(m_screen);
        delete m_screen;
    }
    m_screenIdentity = choice.identity;
    m_screen = choice.create(m_workArea);
    m_workLayout->addWidget(m_screen);
    m_screen->show();
    // Queued: the screen finishes its own handler before it is replaced.
    if (auto* backup = qobject_cast<BackupScreen*>(m_screen.data()))
        connect(backup, &BackupScreen::databaseReplaced, this, &HomeShell::recreateScreen, Qt::QueuedConnection);
}

void HomeShell::recreateScreen()
{
    m_screenIdentity.clear();
    renderScreen();
}

void HomeShell::bringToFront()
{
    if (m_inTray) {
        showFromTray();
        return;
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void HomeShell::renderAiToggle()
{
    if (m_aiOpen) {
        m_aiToggle->setText(u"✕  AI 닫기"_s);
        m_aiToggle->setToolTip(u"AI 닫기"_s);
        m_aiToggle->setAccessibleName(u"AI 닫기"_s);
    } else {
        m_aiToggle->setText(u"❖  AI 어시스턴트"_s);
        m_aiToggle->setToolTip(u"AI 어시스턴트 열기"_s);
        m_aiToggle->setAccessibleName(u"AI 어시스턴트 열기"_s);
    }
    m_aiToggle->setProperty("open", m_aiOpen);
    repolish(m_aiToggle);
}

void HomeShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_messengers->wireCallbacks();
    updateTray();
    // A window that is never painted (started minimised) starts them anyway.
    QTimer::singleShot(firstFrameGraceMs, this, &HomeShell::startAfterFirstFrame);
}

void HomeShell::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_remembersPlace)
        LocalSettings::open()->setValue(geometryKey, saveGeometry());
}

void HomeShell::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_shownOnce && !m_startedAfterFirstFrame)
        QTimer::singleShot(0, this, &HomeShell::startAfterFirstFrame);
}

void HomeShell::startAfterFirstFrame()
{
    // The first frame does not wait for the bots' settings reads or the backup's copy of the file.
    if (m_startedAfterFirstFrame)
        return;
    m_startedAfterFirstFrame = true;
    emit firstFrameShown();
    // The bots' settings reads queue on the database worker before the backup, and the backup before the stock
    // totals.
    m_messengers->start();
    m_startupTasks->start();
    BackgroundMode::refreshStartAtLogin();
}

void HomeShell::closeEvent(QCloseEvent* event)
{
    // Without a tray there would be no way back to a hidden window, so closing quits as it always did. And ending
    // the program (the tray's "종료", the session's end) closes every window, which a refused close would cancel.
    if (!m_quitting && !qApp->isSavingSession() && BackgroundMode::keepBotsOnClose() &&
        BackgroundMode::trayAvailable()) {
        event->ignore();
        hideToTray();
        return;
    }
    QWidget::closeEvent(event);
}

bool HomeShell::startInBackground()
{
    if (m_shownOnce || !BackgroundMode::trayAvailable())
        return false;
    m_shownOnce = true;
    m_inTray = true;
    m_messengers->wireCallbacks();
    updateTray();
    startAfterFirstFrame();
    return true;
}

void HomeShell::hideToTray()
{
    m_trayPlace = frameGeometry();
    m_inTray = true;
    hide();
    updateTray();
    refreshTrayToolTip();
    if (m_tray && BackgroundMode::takeFirstHide())
        m_tray->showHiddenMessage();
}

void HomeShell::showFromTray()
{
    if (!m_inTray)
        return;
    m_inTray = false;
    // The counters raised while hidden have renewed their lists already; the others (a period that started
    // yesterday, a list someone else's bot wrote to) are read anew as well.
    recreateScreen();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // Back where it was: a window mapped again is placed anew by some window managers, so it is moved once shown.
    // Not onto a screen that has gone meanwhile.
    if (m_trayPlace.isValid() && QGuiApplication::screenAt(m_trayPlace.center()) && windowHandle())
        windowHandle()->setFramePosition(m_trayPlace.topLeft());
    raise();
    activateWindow();
    updateTray();
}

void HomeShell::quitFromTray()
{
    // The order of a closing window: the bots first, in their order, then the program ends.
    m_quitting = true;
    m_messengers->stop();
    if (m_tray)
        m_tray->setVisible(false);
    emit quitRequested();
}

void HomeShell::updateTray()
{
    const bool wanted = BackgroundMode::trayAvailable() && (m_inTray || BackgroundMode::keepBotsOnClose());
    if (!wanted) {
        if (m_tray)
            m_tray->setVisible(false);
        return;
    }
    if (!m_tray) {
        m_tray = std::make_unique<TrayIcon>();
        connect(m_tray.get(), &TrayIcon::openRequested, this, &HomeShell::bringToFront);
        connect(m_tray.get(), &TrayIcon::quitRequested, this, &HomeShell::quitFromTray);
        refreshTrayToolTip();
    }
    m_tray->setVisible(true);
}

QCoro::Task<> HomeShell::refreshTrayToolTip()
{
    if (!m_tray)
        co_return;
    QPointer<HomeShell> self(this);
    std::optional<MessengerSettings> settings;
    try {
        settings = co_await DbHelper::getMessengerSettings();
    } catch (const AppError&) {
        // Telegram then counts as off; the other bots tell their state themselves.
    }
    if (self && self->m_tray)
        self->m_tray->setBots(MessengerServices::answeringBots(settings));
}
