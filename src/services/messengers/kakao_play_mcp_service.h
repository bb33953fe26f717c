#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// Short notices to the user's own KakaoTalk chat through Kakao's PlayMCP server (MCP over HTTP POST). The MCP
// session and the memo tool found are kept for the process; an expired access token is renewed once per notice.
// Failures throw AppError; sendNotification alone swallows them.
class KakaoPlayMcpService {
public:
    // The waits of the service. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds requestTimeout{20000};
        std::chrono::milliseconds initializedTimeout{5000};
        std::chrono::milliseconds refreshTimeout{15000};
    };
    static Timing& timing();

    struct TokenPair {
        QString accessToken;
        QString refreshToken;
    };

    // Sends the notice when the stored settings allow it. Never fails and never holds its caller up: callers may
    // drop the task; awaiting it only tells when the attempt is over.
    static QCoro::Task<> sendNotification(QString text);
    // The same attempt with its failure.
    static QCoro::Task<> deliverNotification(QString text);

    static QCoro::Task<> sendToMyChat(QString accessToken, QString text);
    static QCoro::Task<TokenPair> refreshTokens(QString refreshToken);
    // The answer's "result", or none.
    static QCoro::Task<std::optional<QJsonObject>> post(QString accessToken, QByteArray message);
    static QCoro::Task<> initialize(QString accessToken);
    static QCoro::Task<QJsonArray> fetchToolsList(QString accessToken);
    static QCoro::Task<QString> getOrFetchMemoTool(QString accessToken);

    // The name of the tool that sends to the user's own chat; none when the list offers nothing.
    static std::optional<QString> chooseMemoTool(const QJsonArray& tools);

    // Forgets the session and the memo tool; the next notice opens a new session.
    static void forgetSession();
    static std::optional<QString> sessionId();
};
