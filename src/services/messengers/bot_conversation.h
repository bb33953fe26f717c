#pragma once

#include "core/assistant_command.h"
#include "core/models.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

// The conversation of the messenger bots, written once: one user text, handled alone, replied to
// through the front end's own reply operation. Where the Telegram bot, the KakaoTalk channel relay and the
// KakaoTalk direct connection differ is data, one Profile per front end.
namespace BotConversation {

// What sets one front end apart.
struct Profile {
    enum class ReadFirst {
        Nothing,           // Telegram: the reply target is known from the update
        MessengerSettings, // channel relay: relay address and token; none stored: the text is dropped
        MessengerAndAi,    // direct connection: either missing: the text is dropped
    };

    QString screenName; // for the system prompt
    ReadFirst readFirst = ReadFirst::Nothing;
    QStringList greetingCommands; // texts answered with the greeting when they match exactly
    QString greetingPrefix;       // a text beginning with it is answered with the greeting too; empty: none
    QString greeting;
    bool progressReply = false;    // "⏳ AI가 분석 중입니다..." before the provider is asked
    bool navigateHint = false;     // "navigate" gets the tap hint; otherwise the whole reply text
    bool taxLine = false;          // the create_doc result shows the tax total
    bool resultsToPlayMcp = false; // the create_doc and register_invoice results also go to PlayMCP
};

const Profile& telegram();
const Profile& kakaoChannel();
const Profile& kakaoDirect();

// Sends one reply. Telegram's and the channel relay's never fail; the direct connection's may throw.
using Reply = std::function<QCoro::Task<void>(QString)>;

// Where the replies and the notices of one text go.
struct Target {
    // Makes the reply operation. Gets the messenger settings read first, or nullptr when the profile reads
    // none.
    std::function<Reply(const MessengerSettings*)> makeReply;
    // The service's callback slots, read when a document or an invoice has just been stored; may be empty.
    const std::function<void()>* onDocCreated = nullptr;
    const std::function<void()>* onInvoiceRegistered = nullptr;
    // Used only when the profile passes results on to PlayMCP: started, not waited for, must not throw.
    std::function<void(const QString&)> playMcpNotice;
};

// Handles one text from start to end. Completes when all replies are sent. A failure of reading the settings
// or of a reply outside the assistant steps reaches the caller; every failure of the assistant steps is replied to.
QCoro::Task<void> handle(const Profile& profile, QString text, Target target);

// The create_doc and register_invoice steps with their result replies; reply is the front end's operation.
// handleCreateDoc lets a failure of building or storing the document reach the caller; handleRegisterInvoice
// replies its own failures.
QCoro::Task<void> handleCreateDoc(const Profile& profile, Assistant::Command command, Reply reply,
                                  const Target& target);
QCoro::Task<void> handleRegisterInvoice(const Profile& profile, Assistant::Command command, Reply reply,
                                        const Target& target);

// The reply texts, for the front ends and their tests.
QString greetingFor(const Profile& profile);
QString aiSettingsWarning();
QString progressText();
QString navigateHint();
QString createdDocumentText(const Profile& profile, const QString& docType, const QString& docNo,
                            const QString& customer, const QList<DocumentItem>& lines, qint64 supply, qint64 tax);
QString registeredInvoiceText(const QString& direction, const QString& docNo, const QString& customer, qint64 total);

// Whether the AI settings can be used: an API key, or the local Ollama server that needs none.
bool aiSettingsUsable(const AiSettings& settings);

// The error's text as the bots show it: "Exception: " + message for the program's own failures.
QString errorText(const std::exception_ptr& error);

} // namespace BotConversation
