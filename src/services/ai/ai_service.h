#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>

// One turn of a conversation with the assistant.
struct AiMessage {
    QString role; // "user", "assistant" or "system"; "system" turns are never sent
    QString content;
    bool isError = false; // a failure the chat panel showed; callers leave it out of the history
};

// The one place that talks to a large-language-model provider. Stateless: every call carries the whole
// conversation. Failures throw AppError with the provider's message or the network's own text.
class AiService {
public:
    // The waits of a call. Tests shorten them; the product keeps the defaults.
    struct Timing {
        std::chrono::milliseconds requestTimeout{60000};
        std::chrono::milliseconds geminiRetryStep{5000}; // attempt k waits k steps first
    };
    static Timing& timing();

    // A reply larger than this is abandoned unread, so a runaway server cannot fill the memory.
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;

    // The fixed instructions that tell the model which screens exist and which JSON commands it may answer
    // with; only the line naming the current screen varies.
    static QString buildSystemPrompt(const QString& screenName);

    static QCoro::Task<QString> chat(QList<AiMessage> history, AiSettings settings, QString systemPrompt);
    static QCoro::Task<QString> testConnection(AiSettings settings);

    static QCoro::Task<QString> callClaude(QString apiKey, QString baseUrl, QString model, QList<AiMessage> history,
                                           QString systemPrompt);
    static QCoro::Task<QString> callOpenAICompat(QString apiKey, QString url, QString model, QList<AiMessage> history,
                                                 QString systemPrompt);
    static QCoro::Task<QString> callOllama(QString baseUrl, QString model, QList<AiMessage> history,
                                           QString systemPrompt);
    static QCoro::Task<QString> callNativeGemini(QString apiKey, QString model, QList<AiMessage> history,
                                                 QString systemPrompt);

    // (API version, model) pairs in the order they are tried.
    static QList<QPair<QString, QString>> buildGeminiFallbackList(const QString& model);

    // A decoded JSON value as error messages show it: objects as {key: value, …}.
    static QString printJson(const QJsonValue& value);
};
