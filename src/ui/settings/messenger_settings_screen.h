#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class StateLine;
class StatusBox;
class Switch;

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
    bool isTelegramBusy() const { return m_telegramBusy; }
    bool isDirectTestBusy() const { return m_directTestBusy; }
    bool isDirectExchangeBusy() const { return m_directExchangeBusy; }
    bool isPhpBusy() const { return m_phpBusy; }
    bool isPhpExchangeBusy() const { return m_phpExchangeBusy; }

    QString telegramStatus() const { return m_telegramStatus; }
    QString directStatus() const { return m_directStatus; }
    QString phpServerStatus() const { return m_phpServerStatus; }
    QString phpTokenStatus() const { return m_phpTokenStatus; }
    QString phpSendStatus() const { return m_phpSendStatus; }
    QString directAccessToken() const { return m_directAccessToken; }
    QString directRefreshToken() const { return m_directRefreshToken; }

signals:
    void loaded();
    void saveFinished(bool ok);

private:
    QWidget* buildTelegramTab();
    QWidget* buildKakaoTab();
    QWidget* buildDirectSection(QWidget* parent);
    QWidget* buildPhpSection(QWidget* parent);
    QLineEdit* addField(QWidget* card, const QString& caption, const QString& name, const QString& hint,
                        bool masked = false);
    void setTelegramStatus(const QString& text);
    void setDirectStatus(const QString& text);
    // Points the shared PHP relay client at the fields' server, without changing whether it polls.
    void configurePhpFromFields();
    // Draws every part that depends on the screen's state, as after any change of it.
    void render();

    bool m_loading = true;
    bool m_saving = false;
    bool m_telegramBusy = false;
    bool m_directTestBusy = false;
    bool m_directExchangeBusy = false;
    bool m_phpBusy = false;
    bool m_phpExchangeBusy = false;

    QString m_telegramStatus;
    QString m_directStatus;
    QString m_phpServerStatus;
    QString m_phpTokenStatus;
    QString m_phpSendStatus;
    QString m_directAccessToken;
    QString m_directRefreshToken;

    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    BusyButton* m_saveButton;

    QLineEdit* m_botToken;
    QLineEdit* m_chatId;
    Switch* m_telegramEnabled;
    QPushButton* m_fetchChatIdButton;
    BusyButton* m_telegramTestButton;
    StatusBox* m_telegramStatusBox;
    StateLine* m_telegramState;

    QLineEdit* m_directRestKey;
    QLineEdit* m_directCode;
    BusyButton* m_directExchangeButton;
    StatusBox* m_directStatusBoxLogin;
    StateLine* m_directTokenState;
    QPushButton* m_releaseButton;
    QWidget* m_directNotifyRow;
    Switch* m_directNotify;
    QLineEdit* m_directTokenField;
    QPushButton* m_saveTokenButton;
    BusyButton* m_directTestButton;
    StatusBox* m_directStatusBoxSend;
    StateLine* m_serverState;
    Switch* m_chatbotEnabled;
    QLineEdit* m_port;

    QLineEdit* m_phpUrl;
    QLineEdit* m_phpApiKey;
    Switch* m_phpEnabled;
    QPushButton* m_phpSaveButton;
    BusyButton* m_phpTestButton;
    StatusBox* m_phpServerStatusBox;
    QLineEdit* m_phpRestKey;
    QLineEdit* m_phpCode;
    BusyButton* m_phpExchangeButton;
    StatusBox* m_phpTokenStatusBox;
    StateLine* m_phpPollingState;
    BusyButton* m_phpSelfButton;
    QLineEdit* m_phpReceiver;
    QPushButton* m_phpUserButton;
    StatusBox* m_phpSendStatusBox;
};
