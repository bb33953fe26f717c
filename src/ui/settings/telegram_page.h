#pragma once

#include "core/models.h"
#include "ui/settings/messenger_parts.h"
#include "ui/settings/status_action.h"

class QLineEdit;
class StateLine;
class Switch;

// The Telegram tab: the bot's token and chat, the look-up of the chat and a test message, whose outcomes share one
// status, and whether the bot is receiving.
class TelegramPage : public MessengerPage {
    Q_OBJECT
public:
    explicit TelegramPage(QWidget* parent = nullptr);

    // Fills the fields from the stored record; the screen has every page drawn after loading.
    void load(const MessengerSettings& stored);
    // Puts what the fields hold into the record to store.
    void writeInto(MessengerSettings& settings) const;
    // Draws the bot's receiving state again.
    void refresh();

    QCoro::Task<> fetchChatId();
    QCoro::Task<> testTelegram();

    bool isBusy() const { return m_action.isBusy(); }
    QString status() const { return m_status.text(); }

private:
    void addExamples();

    StatusAction m_action{this};
    StatusText m_status;

    Switch* m_enabled;
    QLineEdit* m_botToken;
    QLineEdit* m_chatId;
    StateLine* m_state;
};
