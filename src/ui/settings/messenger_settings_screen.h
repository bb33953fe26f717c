#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class KakaoDirectPage;
class KakaoRelayPage;
class QTabBar;
class TelegramPage;

// "메신저 설정": connects the application to Telegram and KakaoTalk, helps the user obtain the identifiers and
// tokens the bots need, and tests each connection on the spot. Every outcome shows as a status under its button.
class MessengerSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MessengerSettingsScreen(QWidget* parent = nullptr);

    enum class Tab { Telegram, KakaoTalk };
    void showTab(Tab tab);
    Tab currentTab() const;

    // The record "저장" stores. The fields the screen does not show hold their defaults here; storing keeps the
    // stored values of those.
    MessengerSettings buildSettings() const;

    QCoro::Task<> load();
    // Stores the screen's settings and configures the PHP relay; false, with a red notice, when storing failed.
    QCoro::Task<bool> save();

    QCoro::Task<> fetchChatId();
    QCoro::Task<> testTelegram();

    void openDirectLogin();
    QCoro::Task<> exchangeDirectCode();
    QCoro::Task<> saveDirectToken();
    QCoro::Task<> releaseDirectToken();
    QCoro::Task<> setDirectNotify(bool on);
    QCoro::Task<> testDirectSend();
    QCoro::Task<> setChatbotEnabled(bool on);

    QCoro::Task<> testPhpConnection();
    void openPhpLogin();
    QCoro::Task<> exchangePhpCode();
    QCoro::Task<> sendPhpToSelf();
    QCoro::Task<> sendPhpToUser();

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isTelegramBusy() const;
    bool isDirectTestBusy() const;
    bool isDirectExchangeBusy() const;
    bool isPhpBusy() const;
    bool isPhpExchangeBusy() const;

    QString telegramStatus() const;
    QString directStatus() const;
    QString phpServerStatus() const;
    QString phpTokenStatus() const;
    QString phpSendStatus() const;
    QString directAccessToken() const;
    QString directRefreshToken() const;

signals:
    void loaded();
    void saveFinished(bool ok);

private:
    // Draws the save buttons for the loading and saving state.
    void showSaveState();
    // The services follow the stored record: every page draws their state again.
    void refreshPages();

    bool m_loading = true;
    bool m_saving = false;

    QTabBar* m_tabs;
    BusyButton* m_saveButton;
    TelegramPage* m_telegram;
    KakaoDirectPage* m_direct;
    KakaoRelayPage* m_relay;
};
