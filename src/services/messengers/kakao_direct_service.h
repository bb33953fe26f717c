#pragma once

#include "core/assistant_command.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QHttpServerRequest;

// The KakaoTalk direct connection: the skill server a KakaoTalk chatbot calls, the memo send into
// the user's own chat, and the pieces of the OAuth flow the messenger settings screen drives. Process-wide
// state, static operations.
class KakaoDirectService {
public:
    // The waits of the service. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds rebindDelay{10000};
        std::chrono::milliseconds requestTimeout{15000};
        // A skill request not answered by then (slow, half-sent or idle) loses its connection.
        std::chrono::milliseconds requestReadTimeout{15000};
    };
    static Timing& timing();

    struct Tokens {
        QString accessToken;
        QString refreshToken; // empty when Kakao sent none
    };

    // Called when a bot stored a document or an invoice; set by the main window; each may be empty.
    static std::function<void()> onDocCreated;
    static std::function<void()> onInvoiceRegistered;

    // Starts the skill server unless it is wanted already; completes when it listens or has given up.
    static QCoro::Task<void> start();
    // Closes the skill server at once; open connections are dropped.
    static void stop();
    static bool isRunning();
    // The port the skill server listens on, or none.
    static std::optional<quint16> serverPort();

    // The bot conversation for one utterance; its replies go to the memo chat. Never fails.
    static QCoro::Task<void> processUtterance(QString utterance);
    static QCoro::Task<void> handleCreateDoc(Assistant::Command command, QString accessToken);
    static QCoro::Task<void> handleRegisterInvoice(Assistant::Command command, QString accessToken);

    // Sends the text into the user's own chat. Throws AppError: "401: 토큰 만료", "카카오 API 오류: …".
    static QCoro::Task<void> sendToMyChat(QString accessToken, QString text);
    // A notice into the memo chat when the settings ask for it; never fails.
    static QCoro::Task<void> sendNotification(QString text);
    // The connection test of the settings screen; throws what sendToMyChat throws.
    static QCoro::Task<void> testSend(QString accessToken);
    // Always throws: the direct connection cannot renew an access token.
    static QCoro::Task<Tokens> refreshTokens();

    // The Kakao authorisation address for the app's REST API key.
    static QString buildAuthUrl(const QString& clientId);
    // Exchanges an authorisation code for tokens. Throws AppError "토큰 발급 실패: …".
    static QCoro::Task<Tokens> exchangeCode(QString code, QString clientId);
    // Opens an http or https address in the default browser; false for any other address or when it fails.
    static bool openBrowser(const QString& address);

    // The skill server's address carries a secret as its last segment ("/kakao/" + token), so only the chatbot
    // given the address reaches the conversation. The token is 192 random bits in URL-safe Base64, made once and
    // kept in this computer's settings, never in the books.
    static QString webhookToken();
    // Makes the token when none is kept. configured says a chatbot may already call the server without one: the
    // address has then changed under it, and the settings page says so until the new one was copied or renewed.
    static void ensureWebhookToken(bool configured);
    // Replaces the token; the old address stops working at once.
    static QString renewWebhookToken();
    static QString webhookPath();
    // The whole address to paste into the chatbot's skill setting.
    static QString webhookAddress(const QString& host, qint64 port);
    static bool webhookAddressChanged();
    static void acknowledgeWebhookAddress();

    // The Kakao chatbot skill response showing text (also the channel relay's answer format).
    static QByteArray skillResponse(const QString& text);

    // internal steps
    static QCoro::Task<void> startServer();
};
