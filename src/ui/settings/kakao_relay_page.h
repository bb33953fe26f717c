#pragma once

#include "core/models.h"
#include "ui/settings/messenger_parts.h"
#include "ui/settings/status_action.h"

#include <functional>

class QLineEdit;
class QPushButton;
class StateLine;
class Switch;

// The KakaoTalk tab's PHP relay: the server's address and key, the token the server exchanges, the test messages and
// whether the relay polls. The connection test and the message to oneself run one at a time.
class KakaoRelayPage : public MessengerPage {
    Q_OBJECT
public:
    // fallbackRestKey gives the REST API key the login uses when none is typed here.
    explicit KakaoRelayPage(std::function<QString()> fallbackRestKey, QWidget* parent = nullptr);

    // Fills the fields from the stored record; the screen has every page drawn after loading.
    void load(const MessengerSettings& stored);
    // Puts what the fields hold into the record to store.
    void writeInto(MessengerSettings& settings) const;
    // Draws the relay's polling state again.
    void refresh();
    // Whether the section's own "저장" may be pressed now.
    void setSaveEnabled(bool enabled);

    QCoro::Task<> testConnection();
    void openLogin();
    QCoro::Task<> exchangeCode();
    QCoro::Task<> sendToSelf();
    QCoro::Task<> sendToUser();

    bool isBusy() const { return m_action.isBusy(); }
    bool isExchangeBusy() const { return m_exchange.isBusy(); }
    QString serverStatus() const { return m_serverStatus.text(); }
    QString tokenStatus() const { return m_tokenStatus.text(); }
    QString sendStatus() const { return m_sendStatus.text(); }

signals:
    void saveRequested();

private:
    void addServerCard();
    void addTokenCard();
    void addSendCard();
    void addReceiveCard();
    bool hasServer() const;
    // Points the shared relay client at the fields' server, without changing whether it polls.
    void configureFromFields();

    std::function<QString()> m_fallbackRestKey;
    StatusAction m_action{this};
    StatusAction m_exchange{this};
    StatusText m_serverStatus;
    StatusText m_tokenStatus;
    StatusText m_sendStatus;

    QLineEdit* m_url;
    QLineEdit* m_apiKey;
    Switch* m_enabled;
    QPushButton* m_saveButton;
    QLineEdit* m_restKey;
    QLineEdit* m_code;
    StateLine* m_pollingState;
    QLineEdit* m_receiver;
};
