#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>

// The KakaoTalk channel chatbot through a relay server: one outgoing event stream brings the chatbot's
// messages, and every reply is posted back to the relay under the message's id. No open port is needed.
// Process-wide state, static operations.
class KakaoChannelService {
public:
    // The waits of the service. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds reconnectDelay{15000};
        std::chrono::milliseconds replyTimeout{10000};
    };
    static Timing& timing();

    // Called right after a bot stored a document or an invoice; each may be empty.
    static std::function<void()> onDocCreated;
    static std::function<void()> onInvoiceRegistered;

    // Connects unless the connection is wanted already.
    static void start();
    // Disconnects and stays disconnected.
    static void stop();
    static bool isRunning();

    // One connection attempt; what follows is decided by the relay's answer.
    static QCoro::Task<void> connect();
    // Connects again after the reconnect delay while the connection is wanted.
    static void scheduleReconnect();
    // The relay address trimmed, the default one when empty, without one final "/".
    static QString base(const QString& relayUrl);

    // Event assembly from the stream's lines, and the dispatch of one event.
    static void onLine(const QString& line);
    static void processEvent(const QString& name, const QString& data);
    // The bot conversation for one relayed message; completes when all replies are sent.
    static QCoro::Task<void> handleMessage(QJsonObject payload);
    // Posts one reply; never fails.
    static QCoro::Task<void> reply(QString base, QString relayToken, QString messageId, QString text);
};
