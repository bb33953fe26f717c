#pragma once

#include "ui/shell/screen_factory.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;
class AiChatPanel;
class MessengerServices;
class StartupTasks;
class TrayIcon;
struct AiPanelHooks;

// The main window: top menu of five groups, sidebar of the selected group, the work area with
// exactly one screen, and the AI panel area at the right.
class HomeShell : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int panelWidth READ panelWidth WRITE setPanelWidth)
public:
    static constexpr int panelOpenWidth = 360;
    static constexpr int panelAnimationMs = 250;

    // With a start size, the window takes its place of the last run, or else the start size within the free area of
    // the screen, centred; it remembers its place when it is hidden or closed. It takes it at once and has the memory of its first frame mapped in on another
    // thread while the rest is built: in a virtual machine, faulting in a frame of that size page by page during the
    // first paint takes longer than building the first screen.
    explicit HomeShell(QWidget* parent = nullptr, QSize startSize = {});
    ~HomeShell() override;

    // Group clamped to 0..4; item stored as given (the screen uses it clamped).
    void navigateTo(int topIdx, int sideIdx);
    QString currentScreenName() const;

    int topIdx() const { return m_topIdx; }
    int sideIdx() const { return m_sideIdx; }
    bool aiOpen() const { return m_aiOpen; }
    void setAiOpen(bool open);
    const ScreenKeys& keys() const { return m_keys; }
    QWidget* currentScreen() const { return m_screen; }
    AiChatPanel* aiPanel() const;
    QString currentScreenIdentity() const { return m_screenIdentity; }
    // The sidebar position that is highlighted, or -1 when none is.
    int highlightedTile() const;

    // Raised when the AI panel or a bot created data; the matching list reloads if shown.
    void onPartnerCreated();
    void onDocCreated();
    void onInvoiceRegistered();
    // What the assistant stored: the list reloads, then the KakaoTalk notices go out.
    void onAiDocCreated();
    void onAiInvoiceRegistered();

    int panelWidth() const;
    void setPanelWidth(int width);

    // Shows the window restored from the task bar (or brought back from the tray) and in front, as a second start
    // of the application asks.
    void bringToFront();

    // Starts the bots and the start-up work with the window hidden and the tray icon shown; false, doing nothing,
    // where the desktop has no tray, so the caller shows the window instead.
    bool startInBackground();
    // Back from the tray where it was, showing the screen it showed, read anew.
    void showFromTray();
    // The tray's "종료": the bots stop in their order, then quitRequested.
    void quitFromTray();
    bool isInTray() const { return m_inTray; }
    // Null while no icon is shown or was ever needed.
    TrayIcon* trayIcon() const { return m_tray.get(); }
    MessengerServices* messengerServices() const { return m_messengers.get(); }

signals:
    // The first frame is on screen (or a second has passed without one); start-up work that waits for it begins.
    void firstFrameShown();
    // The messenger settings have been read once the window was first shown.
    void startupSettingsRead();
    // The start-up backup check has finished: a backup written, none due, or its failure shown.
    void startupBackupDone();
    // The program should end: "종료" was chosen in the tray. (A window closed without the tray ends it as the last
    // window closed.)
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void prepareFirstFrame(QSize size);
    void placeOnScreen(QSize preferred);
    QFrame* buildTopBar();
    void render();
    void renderTopBar();
    void renderSidebar();
    void renderScreen();
    void renderAiToggle();
    // The bots and the start-up tasks, once: after the first frame, or a moment after showing if none is painted.
    void startAfterFirstFrame();
    // Discards the shown screen and creates it anew, after the database file was replaced under it.
    void recreateScreen();
    AiPanelHooks aiPanelHooks();
    void hideToTray();
    // The icon shows while the bots may outlive the window: the setting is on, or the window is in the tray.
    void updateTray();
    QCoro::Task<> refreshTrayToolTip();

    int m_topIdx = 0;
    int m_sideIdx = 0;
    bool m_aiOpen = false;
    ScreenKeys m_keys;
    bool m_shownOnce = false;
    bool m_remembersPlace = false;
    bool m_startedAfterFirstFrame = false;
    // Stopped as the window goes, before its screens are.
    std::unique_ptr<MessengerServices> m_messengers;
    std::unique_ptr<StartupTasks> m_startupTasks;
    std::unique_ptr<TrayIcon> m_tray;
    bool m_inTray = false;
    bool m_quitting = false; // "종료" was chosen: closing closes
    QRect m_trayPlace;       // the window's frame when it went to the tray

    QList<QPushButton*> m_groupButtons;
    QPushButton* m_aiToggle = nullptr;
    QFrame* m_sidebar = nullptr;
    QVBoxLayout* m_sidebarLayout = nullptr;
    QList<QPushButton*> m_tiles;
    int m_sidebarGroup = -1; // the group whose tiles the sidebar holds
    QWidget* m_workArea = nullptr;
    QVBoxLayout* m_workLayout = nullptr;
    QPointer<QWidget> m_screen;
    QString m_screenIdentity;
    QFrame* m_aiArea = nullptr;
    QPointer<AiChatPanel> m_aiPanel;
    QPropertyAnimation* m_panelAnimation = nullptr;
};
