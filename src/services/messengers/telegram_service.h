#pragma once

#include "core/assistant_command.h"
#include "core/models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>

// The Telegram bot: polls the Bot API every five seconds, accepts messages of the one configured
// chat and hands their texts to the bot conversation. Process-wide state, static operations.
class TelegramService {
public:
    // The waits of the service. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds pollInterval{5000};
        std::chrono::milliseconds pollTimeout{8000};
        std::chrono::milliseconds sendTimeout{10000};
        std::chrono::milliseconds lookupTimeout{10000};
        std::chrono::milliseconds testTimeout{15000};
    };
    static Timing& timing();

    // Called when a bot stored a document or an invoice; set by the main window; each may be empty.
    static std::function<void()> onDocCreated;
    static std::function<void()> onInvoiceRegistered;

    // Starts polling unless already running: a poll now and one every poll interval.
    static void start();
    // Stops the timer; a poll under way runs to its end.
    static void stop();
    static bool isRunning();

    // One poll; completes when the batch is handled. A poll asked for while another one is still under way
    // does nothing, so no update is handed on twice.
    static QCoro::Task<void> poll();
    static QCoro::Task<void> processUpdate(QJsonObject update, MessengerSettings settings);
    static QCoro::Task<void> handleText(QString text, QString chatId, QString botToken);
    static QCoro::Task<void> handleCreateDoc(Assistant::Command command, QString chatId, QString botToken);
    static QCoro::Task<void> handleRegisterInvoice(Assistant::Command command, QString chatId, QString botToken);
    // Sends one message to the chat; never fails.
    static QCoro::Task<void> send(QString botToken, QString chatId, QString text);
    // What the settings screen's chat look-up found in the bot's recent updates.
    struct ChatLookup {
        enum class Outcome { Found, Refused, NoUpdates, NoChat };
        Outcome outcome = Outcome::NoUpdates;
        QString description; // Refused: the Bot API's own words
        QString chatId;      // Found: the newest private, group or supergroup chat
        QString name;        // Found: its first name, else its title, else its id
    };
    // Looks at the last 20 updates without acknowledging them, so the bot's own polling misses nothing.
    // Throws PlatformError when no JSON object arrived.
    static QCoro::Task<ChatLookup> findChat(QString botToken);

    struct Verdict {
        bool ok = false;
        QString description; // the Bot API's words when not ok
    };
    // Sends the connection test message to the chat as typed. Throws PlatformError when no JSON object arrived.
    static QCoro::Task<Verdict> sendTestMessage(QString botToken, QString chatId);
    static QString testMessageText();

    // The amount text the bots use: thousands separated by ",".
    static QString fmt(qint64 amount);
};
