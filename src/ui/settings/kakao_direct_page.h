#pragma once

#include "core/models.h"
#include "ui/settings/messenger_parts.h"
#include "ui/settings/status_action.h"

#include <functional>

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class StateLine;
class Switch;

// The KakaoTalk tab's direct connection: logging in for an access token, keeping it, the test message to oneself and
// the chatbot's built-in server. Every outcome shows in one status, under the login and under the sending card.
class KakaoDirectPage : public MessengerPage {
    Q_OBJECT
public:
    // Stores the whole screen's settings; false when that failed.
    using Save = std::function<QCoro::Task<bool>()>;

    KakaoDirectPage(Save save, QWidget* parent = nullptr);

    // Fills the fields from the stored record; the screen has every page drawn after loading.
    void load(const MessengerSettings& stored);
    // Shows the skill server's address once the settings were read, making its token when there is none yet;
    // configured says whether the chatbot server was already set up (the address then changed under it).
    void showWebhookAddress(bool configured);
    // Puts what the fields hold into the record to store.
    void writeInto(MessengerSettings& settings) const;
    // Draws the token's controls and the server's state again.
    void refresh();
    // The REST API key typed here, which the relay's login also uses when it has none of its own.
    QString restKey() const;

    void openLogin();
    QCoro::Task<> exchangeCode();
    QCoro::Task<> saveToken();
    QCoro::Task<> releaseToken();
    QCoro::Task<> setNotify(bool on);
    QCoro::Task<> testSend();
    QCoro::Task<> setChatbotEnabled(bool on);
    void copyWebhookAddress();
    // Asks first: the address the chatbot was given stops working.
    QCoro::Task<> renewWebhookToken();

    bool isTestBusy() const { return m_test.isBusy(); }
    bool isExchangeBusy() const { return m_exchange.isBusy(); }
    QString status() const { return m_status.text(); }
    QString accessToken() const { return m_accessToken; }
    QString refreshToken() const { return m_refreshToken; }
    QString webhookAddress() const;
    QString addressStatus() const { return m_addressStatus.text(); }

private:
    void addLoginCard();
    void addSendCard();
    void addReceiveCard();
    void addAddressRows(Card* receive);
    void updateWebhookAddress();

    Save m_save;
    StatusAction m_exchange{this};
    StatusAction m_test{this};
    StatusText m_status;
    StatusText m_addressStatus;
    bool m_addressShown = false;
    QString m_accessToken;
    QString m_refreshToken;

    QLineEdit* m_restKey;
    QLineEdit* m_code;
    StateLine* m_tokenState;
    QPushButton* m_releaseButton;
    QWidget* m_notifyRow;
    Switch* m_notify;
    QLineEdit* m_tokenField;
    BusyButton* m_testButton;
    StateLine* m_serverState;
    Switch* m_chatbotEnabled;
    QLineEdit* m_port;
    QLineEdit* m_address;
    QLabel* m_addressChanged;
};
