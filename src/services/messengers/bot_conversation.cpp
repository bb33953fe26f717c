/*
 * Takes one user text from a messenger through to its replies. handle reads the settings the
 * profile asks for, builds the reply operation, answers greetings and missing AI settings itself,
 * and passes everything else to assist. assist asks the AI provider, extracts a command from the
 * answer and either replies or runs one of the two storing steps. Those steps store first, then
 * call the service's slot, then reply, then notify PlayMCP. Failures travel upward as exceptions
 * and become reply texts in handle or handleRegisterInvoice. No conversation state is kept between
 * texts.
 */
#include "services/messengers/bot_conversation.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "services/ai/ai_service.h"
#include "services/ai/assistant_actions.h"

#include <QCoroFuture>

#include <exception>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace BotConversation {
namespace {

const QString greetingHead = u"👋 ZelvoAI,vada 봇입니다!\n\n자연어로 명령하시면 자동 처리됩니다.\n\n📝 예시:\n"
                             u"• \"네오 모니터 2개 50만원 견적서 작성\"\n• \"ABC회사 컴퓨터 3대 200만원 거래명세표\"\n"
                             u"• \"오늘 매출 알려줘\"\n\n"_s;

Profile makeTelegram()
{
    Profile p;
    p.screenName = u"텔레그램 봇"_s;
    // With nothing read first, makeReply gets nullptr and the AI settings are read only after the
    // greeting check, so /start is answered even when no AI settings are stored.
    p.readFirst = Profile::ReadFirst::Nothing;
    p.greetingCommands = QStringList{u"/start"_s, u"/help"_s};
    p.greeting = greetingHead +
                 u"⚙️ AI가 내용을 분석해 견적서/거래명세표/입금표를 자동 등록합니다."_s;
    p.progressReply = true;
    p.navigateHint = true;
    p.taxLine = true;
    p.resultsToPlayMcp = false;
    return p;
}

Profile makeKakaoChannel()
{
    Profile p;
    p.screenName = u"카카오톡 채널"_s;
    p.readFirst = Profile::ReadFirst::MessengerSettings;
    p.greetingCommands = QStringList{u"/start"_s, u"/help"_s};
    // This is a plain prefix test, so "/pair 1234" gets the greeting, and so does "/pairing".
    p.greetingPrefix = u"/pair"_s;
    p.greeting = greetingHead + u"⚙️ AI가 내용을 분석해 자동 등록합니다."_s;
    p.progressReply = true;
    p.navigateHint = false;
    p.taxLine = false;
    p.resultsToPlayMcp = true;
    return p;
}

Profile makeKakaoDirect()
{
    Profile p;
    p.screenName = u"카카오톡 직접"_s;
    // Both settings are read before the greeting check, so without stored AI settings even /start
    // gets no answer.
    p.readFirst = Profile::ReadFirst::MessengerAndAi;
    p.greetingCommands = QStringList{u"/start"_s, u"/help"_s};
    p.greeting = greetingHead + u"⚙️ AI가 내용을 분석해 자동 등록합니다."_s;
    p.progressReply = false; // the skill server already answered it; the PHP relay's texts get none
    p.navigateHint = false;
    p.taxLine = false;
    p.resultsToPlayMcp = false;
    return p;
}

bool isGreeting(const Profile& profile, const QString& text)
{
    // The emptiness check matters: every string starts with an empty prefix, so without it a
    // profile that has no prefix would greet every text. The commands must match exactly,
    // including case and blanks.
    return profile.greetingCommands.contains(text) ||
           (!profile.greetingPrefix.isEmpty() && text.startsWith(profile.greetingPrefix));
}

void call(const std::function<void()>* slot)
{
    // Two things can be absent: the pointer to the slot and the function inside it. Calling an
    // empty std::function would throw.
    if (slot && *slot)
        (*slot)();
}

// A result reply whose failure is swallowed (the direct connection's memo send may fail).
QCoro::Task<void> replyQuietly(Reply reply, QString text)
{
    try {
        co_await reply(text);
    } catch (...) {
    }
}

void passToPlayMcp(const Profile& profile, const Target& target, const QString& text)
{
    // Both conditions are needed, because a profile may pass results on while the target supplies
    // no notice function. A throw from the notice is dropped, as the result is already stored and
    // replied to by then.
    if (!profile.resultsToPlayMcp || !target.playMcpNotice)
        return;
    try {
        target.playMcpNotice(text);
    } catch (...) {
    }
}

QCoro::Task<std::optional<AiSettings>> readAiSettings()
{
    const std::optional<AiSettings> settings = co_await DbHelper::getAiSettings();
    co_return settings;
}

QCoro::Task<std::optional<MessengerSettings>> readMessengerSettings()
{
    const std::optional<MessengerSettings> settings = co_await DbHelper::getMessengerSettings();
    co_return settings;
}

// Asks the assistant and carries out its command. Throws what the caller replies "❌ 처리 오류: " to.
QCoro::Task<void> assist(const Profile& profile, QString text, AiSettings settings, Reply reply, const Target& target)
{
    // The history holds this one text only, so the provider cannot refer back to earlier messages
    // of the same user.
    QList<AiMessage> history;
    history.append(AiMessage{u"user"_s, text, false});
    const QString prompt = AiService::buildSystemPrompt(profile.screenName);
    const QString answer = co_await AiService::chat(history, settings, prompt);

    const Assistant::Extraction extraction = Assistant::extractCommand(answer);
    // An answer without a command is ordinary conversation and goes out whole. A command that
    // cannot be used is thrown instead, so that handle sends its reason as a processing error.
    if (extraction.outcome == Assistant::Extraction::NoCommand) {
        co_await reply(answer);
        co_return;
    }
    if (extraction.outcome == Assistant::Extraction::Unusable)
        throw AppError(extraction.error);

    // Every awaited argument is a named value: GCC 12 destroys some temporaries of a co_await expression twice.
    const Assistant::Command& command = extraction.command;
    // Declared ahead of the switch, since a case label may not jump past an initialised local in
    // the same scope.
    QString shown;
    switch (command.action) {
    case Assistant::Action::CreateDoc:
        co_await handleCreateDoc(profile, command, reply, target);
        break;
    case Assistant::Action::Answer:
        // A command that carries no text falls back to the provider's whole answer.
        shown = command.text.value_or(answer);
        co_await reply(shown);
        break;
    case Assistant::Action::Navigate:
        shown = profile.navigateHint ? navigateHint() : answer;
        co_await reply(shown);
        break;
    case Assistant::Action::RegisterInvoice:
        co_await handleRegisterInvoice(profile, command, reply, target);
        break;
    default:
        co_await reply(answer);
        break;
    }
}

} // namespace

const Profile& telegram()
{
    // Built on the first call and kept until the program ends, so the reference can be held across
    // the suspensions of handle.
    static const Profile profile = makeTelegram();
    return profile;
}

const Profile& kakaoChannel()
{
    static const Profile profile = makeKakaoChannel();
    return profile;
}

const Profile& kakaoDirect()
{
    static const Profile profile = makeKakaoDirect();
    return profile;
}

QString greetingFor(const Profile& profile)
{
    return profile.greeting;
}

QString aiSettingsWarning()
{
    return u"⚠️ AI 설정이 필요합니다.\n앱 → 기초설정 → AI 설정에서 API 키를 등록하세요."_s;
}

QString progressText()
{
    return u"⏳ AI가 분석 중입니다..."_s;
}

QString navigateHint()
{
    return u"📱 앱에서 화면을 이동하려면 직접 탭해주세요."_s;
}

bool aiSettingsUsable(const AiSettings& settings)
{
    // The provider is compared exactly: "ollama" passes with an empty key, "Ollama" does not.
    return !settings.api_key.isEmpty() || settings.provider == u"ollama"_s;
}

QString errorText(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind the pointer is reached. The pointer must not be null,
    // which std::rethrow_exception does not allow.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& other) {
        // The leading :: picks the global overload, which this namespace's function of the same
        // name would otherwise hide.
        return ::errorText(other);
    } catch (...) {
        return u"알 수 없는 오류"_s;
    }
}

QString createdDocumentText(const Profile& profile, const QString& docType, const QString& docNo,
                            const QString& customer, const QList<DocumentItem>& lines, qint64 supply, qint64 tax)
{
    QStringList items;
    items.reserve(lines.size());
    for (const DocumentItem& line : lines)
        items << u"  • "_s + line.item_name + u" "_s + QString::number(line.quantity) + u"개 × "_s +
                     fmtNum(line.unit_price) + u"원"_s;
    QString text = u"✅ "_s + docType + u" 등록 완료!\n\n📄 문서번호: "_s + docNo;
    // An empty customer name shows as "(없음)", so the line never ends in a blank.
    text += u"\n🏢 거래처: "_s + (customer.isEmpty() ? u"(없음)"_s : customer);
    text += u"\n📦 품목:\n"_s + items.join(u'\n');
    text += u"\n\n💰 공급가액: "_s + fmtNum(supply) + u"원"_s;
    // Only the tax line is optional; the total includes the tax either way. With supply 500000 and
    // tax 50000, a profile without the tax line shows 500000 and then a total of 550000.
    if (profile.taxLine)
        text += u"\n🧾 세액: "_s + fmtNum(tax) + u"원"_s;
    text += u"\n💵 합계: "_s + fmtNum(supply + tax) + u"원\n\n앱 → 견적관리 → "_s + docType + u" 에서 확인하세요."_s;
    return text;
}

QString registeredInvoiceText(const QString& direction, const QString& docNo, const QString& customer, qint64 total)
{
    return u"✅ "_s + direction + u" 세금계산서 등록 완료!\n📄 원본: "_s + docNo + u"\n🏢 거래처: "_s + customer +
           u"\n💵 합계: "_s + fmtNum(total) + u"원\n\n앱 → 계산서 → 발행 → 미발행 에서 확인하세요."_s;
}

QCoro::Task<void> handleCreateDoc(const Profile& profile, Assistant::Command command, Reply reply, const Target& target)
{
    // A throw here skips the slot, the reply and the notice, and reaches handle by way of assist.
    const AssistantActions::CreatedDocument created = co_await AssistantActions::createDocument(command);
    // Called before the reply is awaited, so the service hears of the stored document without
    // waiting for the messenger.
    call(target.onDocCreated);
    // The stored sums are those of the lines; the total shown is supply + tax, as stored.
    const QString text =
        createdDocumentText(profile, created.document.doc_type, created.document.doc_no, created.document.customer_name,
                            created.lines, created.supply, created.tax);
    // The document is stored by now. A failed send is swallowed, because letting it out would make
    // handle report a processing error for work that succeeded.
    co_await replyQuietly(reply, text);
    passToPlayMcp(profile, target, text);
}

QCoro::Task<void> handleRegisterInvoice(const Profile& profile, Assistant::Command command, Reply reply,
                                        const Target& target)
{
    const QString docNo = command.docNo;
    const QString direction = command.direction;
    // C++ forbids co_await inside a catch block, so the exception is kept here and replied to
    // after the block.
    std::exception_ptr failure;
    try {
        const std::optional<AssistantActions::RegisteredInvoice> registered =
            co_await AssistantActions::registerInvoice(docNo, direction);
        // No value means that the document number was not found. That gets its own text and ends
        // the step without calling the slot or notifying PlayMCP.
        if (!registered) {
            const QString notFound = u"❌ "_s + Assistant::documentNotFoundMessage(docNo);
            co_await reply(notFound);
            co_return;
        }
        call(target.onInvoiceRegistered);
        const QString text =
            registeredInvoiceText(direction, docNo, registered->source.customer_name, registered->source.total_amount);
        co_await replyQuietly(reply, text);
        passToPlayMcp(profile, target, text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = u"❌ 등록 오류: "_s + errorText(failure);
        // Sent quietly, because the failure being reported may itself come from the reply
        // operation, as when the not-found reply throws.
        co_await replyQuietly(reply, text);
    }
}

// The text and the target are taken by value and live in the coroutine's frame. The profile is
// only referenced, so it must outlive the task.
QCoro::Task<void> handle(const Profile& profile, QString text, Target target)
{
    std::optional<MessengerSettings> messenger;
    std::optional<AiSettings> ai;
    if (profile.readFirst != Profile::ReadFirst::Nothing) {
        messenger = co_await readMessengerSettings();
        // The text is dropped in silence, as no reply operation exists yet at this point.
        if (!messenger)
            co_return;
        if (profile.readFirst == Profile::ReadFirst::MessengerAndAi) {
            ai = co_await readAiSettings();
            if (!ai)
                co_return;
        }
    }
    // The pointer leads into the local messenger, which stays in place until handle completes. A
    // reply operation that is kept longer must not hold on to it.
    const Reply reply = target.makeReply(messenger ? &*messenger : nullptr);

    if (isGreeting(profile, text)) {
        co_await reply(profile.greeting);
        co_return;
    }

    // MessengerAndAi has read these settings above; the other profiles read them only now, once
    // the text is known not to be a greeting.
    if (profile.readFirst != Profile::ReadFirst::MessengerAndAi)
        ai = co_await readAiSettings();
    // Settings that were never stored and settings without a usable key get the same warning. For
    // MessengerAndAi only the second case can arrive here.
    if (!ai || !aiSettingsUsable(*ai)) {
        const QString warning = aiSettingsWarning();
        co_await reply(warning);
        co_return;
    }

    if (profile.progressReply) {
        const QString progress = progressText();
        // Awaited before the provider is asked, so the user sees it first. It stands outside the
        // try block: a throw here ends the handling without asking the assistant.
        co_await reply(progress);
    }

    // Kept for after the catch block, where co_await is allowed again. Failures of registering an
    // invoice do not arrive here, since that step answers them itself.
    std::exception_ptr failure;
    try {
        co_await assist(profile, text, *ai, reply, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = u"❌ 처리 오류: "_s + errorText(failure);
        // Not sent quietly: if this last reply fails too, the exception reaches the caller of
        // handle.
        co_await reply(error);
    }
}

} // namespace BotConversation
