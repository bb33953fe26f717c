/*
 * Runs the process-wide bots on behalf of one object: starting launches three of them, then a
 * coroutine that reads the stored settings and hands them to the relay; stopping ends all four in
 * a fixed order with a signal after each. What the bots store comes back through static callbacks,
 * which have to be wired separately and turn into this object's signals. The started flag pairs
 * start with stop, and the coroutine checks it again after its wait.
 */
#include "ui/shell/messenger_services.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "services/messengers/kakao_channel_service.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/messengers/kakao_php_service.h"
#include "services/messengers/kakao_play_mcp_service.h"
#include "services/messengers/telegram_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
void sendKakaoNotices(const QString& text)
{
    // Both start at once and neither is waited for; each service decides from its own settings whether to send.
    KakaoPlayMcpService::sendNotification(text);
    KakaoDirectService::sendNotification(text);
}
} // namespace

MessengerServices::MessengerServices(QObject* parent) : QObject(parent) {}

MessengerServices::~MessengerServices()
{
    // Does nothing after an explicit stop; otherwise the stopped signals are emitted from within
    // the destructor.
    stop();
}

void MessengerServices::wireCallbacks()
{
    // The callbacks are static and can outlive this object, so they hold a QPointer, which turns
    // null when it is destroyed, instead of this.
    QPointer<MessengerServices> self(this);
    const auto docCreated = [self] {
        if (self)
            emit self->docCreated();
    };
    const auto invoiceRegistered = [self] {
        if (self)
            emit self->invoiceRegistered();
    };
    TelegramService::onDocCreated = docCreated;
    TelegramService::onInvoiceRegistered = invoiceRegistered;
    KakaoChannelService::onDocCreated = docCreated;
    KakaoChannelService::onInvoiceRegistered = invoiceRegistered;
    KakaoDirectService::onDocCreated = docCreated;
    KakaoDirectService::onInvoiceRegistered = invoiceRegistered;
    // The relay only carries messages; the direct connection's conversation answers them.
    KakaoPhpService::instance().onMessage = [](const KakaoPhpMessage& message) {
        KakaoDirectService::processUtterance(message.utterance);
    };
}

void MessengerServices::start()
{
    if (m_started)
        return;
    // Set before the relay's coroutine begins, because that gives up when it finds the flag false
    // after its read.
    m_started = true;
    TelegramService::start();
    KakaoChannelService::start();
    KakaoDirectService::start();
    // The task is not awaited: start() returns while the settings may still be on their way, and
    // settingsRead tells when that is over.
    startRelay();
}

QCoro::Task<> MessengerServices::startRelay()
{
    QPointer<MessengerServices> self(this);
    // The first read also opens the database at start-up. A failure leaves the relay unconfigured.
    std::optional<MessengerSettings> settings;
    try {
        settings = co_await DbHelper::getMessengerSettings();
    } catch (const AppError&) {
    }
    // Stopped meanwhile: the relay is not started behind the window's back.
    if (!self || !self->m_started)
        co_return;
    if (settings)
        KakaoPhpService::instance().applySettings(*settings);
    emit self->settingsRead();
}

void MessengerServices::stop()
{
    if (!m_started)
        return;
    // Cleared before the loop, so a slot that calls stop() again returns at once, and a relay
    // start still waiting for its settings gives up.
    m_started = false;
    using StopBot = void (*)();
    // The lambda captures nothing and so converts to a plain function pointer, which lets the
    // relay's member call share the table with the static stops.
    static constexpr std::pair<Bot, StopBot> order[] = {
        {Bot::Telegram, &TelegramService::stop},
        {Bot::KakaoChannel, &KakaoChannelService::stop},
        {Bot::KakaoDirect, &KakaoDirectService::stop},
        {Bot::KakaoRelay, [] { KakaoPhpService::instance().stopPolling(); }},
    };
    for (const auto& [bot, stopBot] : order) {
        stopBot();
        emit stopped(bot);
    }
}

QStringList MessengerServices::answeringBots(const std::optional<MessengerSettings>& settings)
{
    QStringList bots;
    // Without settings Telegram is left out, while the others are still judged by their running
    // state alone. A token or chat id made only of blanks counts as empty.
    if (TelegramService::isRunning() && settings && settings->telegram_enabled &&
        !settings->telegram_bot_token.trimmed().isEmpty() && !settings->telegram_chat_id.trimmed().isEmpty())
        bots << u"Telegram"_s;
    if (KakaoChannelService::isRunning())
        bots << u"카카오 채널"_s;
    if (KakaoDirectService::isRunning())
        bots << u"카카오 챗봇"_s;
    if (KakaoPhpService::instance().isPolling())
        bots << u"PHP 릴레이"_s;
    return bots;
}

void MessengerServices::noticeDocCreated()
{
    // Needs no instance and does not look at whether the bots were started.
    sendKakaoNotices(u"📄 문서가 등록되었습니다. 앱 → 견적관리에서 확인하세요."_s);
}

void MessengerServices::noticeInvoiceRegistered()
{
    sendKakaoNotices(u"🧾 세금계산서가 등록되었습니다. 앱 → 계산서에서 확인하세요."_s);
}
