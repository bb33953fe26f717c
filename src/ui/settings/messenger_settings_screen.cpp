/*
 * Lays out the Telegram page and the two KakaoTalk pages behind tabs, and carries one settings
 * record between the database, these pages and the relay service. load() reads the record and
 * fills the pages; save() gathers it from them, stores it and then hands it to the relay. Both are
 * coroutines that the screen may not outlive, so each checks a QPointer after waiting before it
 * touches a member. m_loading and m_saving decide when saving is possible. The remaining methods
 * mostly pass a call on to the page that does the work.
 */
#include "ui/settings/messenger_settings_screen.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "services/messengers/kakao_php_service.h"
#include "ui/common/first_load.h"
#include "ui/settings/background_run_band.h"
#include "ui/settings/kakao_direct_page.h"
#include "ui/settings/kakao_relay_page.h"
#include "ui/settings/messenger_parts.h"
#include "ui/settings/telegram_page.h"
#include "widgets/card.h"
#include "widgets/screen_header.h"
#include "widgets/settings_parts.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

MessengerSettingsScreen::MessengerSettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"messengerSettingsScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(new ScreenHeader(u"메신저 설정"_s, u"Telegram / 카카오톡 연동 설정"_s, this));

    m_tabs = makeTabBar({u"Telegram"_s, u"카카오톡"_s}, this);
    m_tabs->setObjectName(u"messengerTabBar"_s);
    m_tabs->setTabIcon(0, lineIcon(Glyph::Send, Theme::Role::Primary));
    m_tabs->setTabIcon(1, lineIcon(Glyph::Chat, Theme::Role::Primary));
    auto* tabBand = new QFrame(this);
    tabBand->setProperty("role", u"filterBand"_s);
    auto* tabRow = new QHBoxLayout(tabBand);
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    layout->addWidget(tabBand);
    // For every bot at once, so above both tabs.
    layout->addWidget(new BackgroundRunBand(this));

    auto* pages = new QStackedWidget(this);
    auto* telegramColumn = new CardColumn(u"telegramScrollArea"_s, pages);
    m_telegram = new TelegramPage(telegramColumn->content());
    telegramColumn->addWidget(m_telegram);
    telegramColumn->finish();
    pages->addWidget(telegramColumn);

    // The direct connection and the relay, one above the other in one column.
    auto* kakaoColumn = new CardColumn(u"kakaoScrollArea"_s, pages);
    // The page gets save() as a callback whose task it can await, so it can store the whole screen
    // and learn whether that worked.
    m_direct = new KakaoDirectPage([this] { return save(); }, kakaoColumn->content());
    kakaoColumn->addWidget(m_direct);
    // The pointer is copied into the lambda, so m_direct must be created first. The key is read at
    // each call, which picks up later changes to that page.
    m_relay = new KakaoRelayPage([direct = m_direct] { return direct->restKey(); }, kakaoColumn->content());
    kakaoColumn->addWidget(m_relay);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    connect(m_relay, &KakaoRelayPage::saveRequested, this, [this] { save(); });
    kakaoColumn->finish();
    pages->addWidget(kakaoColumn);
    layout->addWidget(pages, 1);
    // The tab index is used directly as the page index, so pages must be added in tab order: 0 is
    // Telegram, 1 is KakaoTalk.
    connect(m_tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);

    auto* saveBar = new QFrame(this);
    saveBar->setObjectName(u"messengerSaveBar"_s);
    auto* saveRow = new QHBoxLayout(saveBar);
    saveRow->setContentsMargins(24, 10, 24, 10);
    saveRow->addStretch(1);
    m_saveButton =
        MessengerParts::busyButton(u"저장"_s, u"filled"_s, u"saveMessengerButton"_s, u"저장 중..."_s, saveBar);
    m_saveButton->setIdleIcon(lineIcon(Glyph::Save, Theme::Role::OnColor));
    m_saveButton->setMinimumWidth(120);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    saveRow->addWidget(m_saveButton);
    layout->addWidget(saveBar);

    // m_loading starts out true, so this disables both save buttons until load() has ended. It
    // needs m_saveButton and m_relay to exist.
    showSaveState();
    startFirstLoad(this, [this] { load(); });
}

void MessengerSettingsScreen::showTab(Tab tab)
{
    m_tabs->setCurrentIndex(tab == Tab::Telegram ? 0 : 1);
}

MessengerSettingsScreen::Tab MessengerSettingsScreen::currentTab() const
{
    return m_tabs->currentIndex() == 0 ? Tab::Telegram : Tab::KakaoTalk;
}

void MessengerSettingsScreen::showSaveState()
{
    m_saveButton->setBusy(m_saving);
    m_saveButton->setEnabled(!m_saving && !m_loading);
    // The relay section has its own save button that leads to the same save(), so it follows the
    // same condition.
    m_relay->setSaveEnabled(!m_saving && !m_loading);
}

void MessengerSettingsScreen::refreshPages()
{
    m_telegram->refresh();
    m_direct->refresh();
    m_relay->refresh();
}

MessengerSettings MessengerSettingsScreen::buildSettings() const
{
    MessengerSettings settings;
    m_telegram->writeInto(settings);
    m_direct->writeInto(settings);
    m_relay->writeInto(settings);
    return settings;
}

QCoro::Task<> MessengerSettingsScreen::load()
{
    // Becomes null when the screen is destroyed during a wait. After each co_await it has to be
    // tested before any member is used.
    QPointer<MessengerSettingsScreen> self(this);
    std::optional<MessengerSettings> stored;
    QString failure;
    try {
        stored = co_await DbHelper::getMessengerSettings();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // Without a record the pages are not filled and keep showing what they were built with.
    if (stored) {
        m_telegram->load(*stored);
        m_direct->load(*stored);
        m_relay->load(*stored);
    }
    // Not after a failed read: that says nothing of whether the chatbot server was set up.
    if (failure.isEmpty())
        m_direct->showWebhookAddress(stored && stored->kakao_direct_bot_enabled);
    // Loading ends after a failed read too, so the save buttons come back in both cases.
    m_loading = false;
    showSaveState();
    refreshPages();
    if (!failure.isEmpty()) {
        // Saving what shows after a failed read would write over the stored settings, so say so.
        Snackbar::showFailure(this, u"메신저 설정을 불러오지 못했습니다: "_s + failure);
        emit loaded();
        co_return;
    }

    // Opening the screen restarts the relay's polling with what is stored now.
    std::optional<MessengerSettings> again;
    // A failure of this second read is dropped: again stays empty, the relay keeps its present
    // settings and loaded() is still emitted.
    try {
        again = co_await DbHelper::getMessengerSettings();
    } catch (const std::exception&) {
    }
    // Comes before the check of self because the relay service is shared and does not depend on
    // this screen.
    if (again)
        KakaoPhpService::instance().applySettings(*again);
    if (!self)
        co_return;
    // Drawn a second time because applying the settings may have changed the relay's state since
    // the first drawing.
    refreshPages();
    emit loaded();
}

QCoro::Task<bool> MessengerSettingsScreen::save()
{
    QPointer<MessengerSettingsScreen> self(this);
    // A save that an operation asks for while another runs waits for its turn, so neither is lost.
    while (m_saving) {
        // A loop, since one signal can wake several waiting saves. If B and C wait for A, B
        // resumes and sets m_saving; C then finds it true and waits for B.
        co_await qCoro(this, &MessengerSettingsScreen::saveFinished);
        if (!self)
            co_return false;
    }
    // Before loading ends the fields may not hold the stored values, and saving would overwrite
    // those. The caller gets false and no notice is shown.
    if (m_loading)
        co_return false;
    // There is no wait between the loop's last test and this line, so two saves cannot both get
    // past it.
    m_saving = true;
    showSaveState();

    // A snapshot taken before the wait: edits made while storing runs are not in it, and the relay
    // later gets the same values that were stored.
    const MessengerSettings settings = buildSettings();
    QString failure;
    try {
        co_await DbHelper::saveMessengerScreenSettings(settings);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    const bool ok = failure.isEmpty();
    // The relay follows what was stored, also when the screen has gone meanwhile.
    if (ok)
        KakaoPhpService::instance().applySettings(settings);
    // The caller still learns the true result when the screen has gone; only the notice, the
    // redraw and the signal are left out.
    if (!self)
        co_return ok;
    if (ok)
        Snackbar::showSuccess(this, u"저장 완료"_s);
    else
        Snackbar::showFailure(this, u"저장 실패: "_s + failure);
    m_saving = false;
    showSaveState();
    refreshPages();
    // m_saving must be false by now, or a waiting save would test it and go back to waiting. The
    // signal comes last because such a save can resume inside it and set m_saving again.
    emit saveFinished(ok);
    co_return ok;
}

QCoro::Task<> MessengerSettingsScreen::fetchChatId()
{
    // Hands back the page's own task instead of awaiting it, so a caller that awaits this waits
    // for the page's operation itself. The other forwarding tasks below do the same.
    return m_telegram->fetchChatId();
}

QCoro::Task<> MessengerSettingsScreen::testTelegram()
{
    return m_telegram->testTelegram();
}

void MessengerSettingsScreen::openDirectLogin()
{
    m_direct->openLogin();
}

QCoro::Task<> MessengerSettingsScreen::exchangeDirectCode()
{
    return m_direct->exchangeCode();
}

QCoro::Task<> MessengerSettingsScreen::saveDirectToken()
{
    return m_direct->saveToken();
}

QCoro::Task<> MessengerSettingsScreen::releaseDirectToken()
{
    return m_direct->releaseToken();
}

QCoro::Task<> MessengerSettingsScreen::setDirectNotify(bool on)
{
    return m_direct->setNotify(on);
}

QCoro::Task<> MessengerSettingsScreen::testDirectSend()
{
    return m_direct->testSend();
}

QCoro::Task<> MessengerSettingsScreen::setChatbotEnabled(bool on)
{
    return m_direct->setChatbotEnabled(on);
}

QCoro::Task<> MessengerSettingsScreen::testPhpConnection()
{
    return m_relay->testConnection();
}

void MessengerSettingsScreen::openPhpLogin()
{
    m_relay->openLogin();
}

QCoro::Task<> MessengerSettingsScreen::exchangePhpCode()
{
    return m_relay->exchangeCode();
}

QCoro::Task<> MessengerSettingsScreen::sendPhpToSelf()
{
    return m_relay->sendToSelf();
}

QCoro::Task<> MessengerSettingsScreen::sendPhpToUser()
{
    return m_relay->sendToUser();
}

bool MessengerSettingsScreen::isTelegramBusy() const
{
    return m_telegram->isBusy();
}

bool MessengerSettingsScreen::isDirectTestBusy() const
{
    return m_direct->isTestBusy();
}

bool MessengerSettingsScreen::isDirectExchangeBusy() const
{
    return m_direct->isExchangeBusy();
}

bool MessengerSettingsScreen::isPhpBusy() const
{
    return m_relay->isBusy();
}

bool MessengerSettingsScreen::isPhpExchangeBusy() const
{
    // The relay page keeps the exchange in a StatusAction separate from the one isPhpBusy() reads,
    // so one can be busy while the other is idle.
    return m_relay->isExchangeBusy();
}

QString MessengerSettingsScreen::telegramStatus() const
{
    return m_telegram->status();
}

QString MessengerSettingsScreen::directStatus() const
{
    return m_direct->status();
}

QString MessengerSettingsScreen::phpServerStatus() const
{
    // The relay page holds separate texts for server, token and sending, so setting one leaves the
    // other two as they were.
    return m_relay->serverStatus();
}

QString MessengerSettingsScreen::phpTokenStatus() const
{
    return m_relay->tokenStatus();
}

QString MessengerSettingsScreen::phpSendStatus() const
{
    return m_relay->sendStatus();
}

QString MessengerSettingsScreen::directAccessToken() const
{
    return m_direct->accessToken();
}

QString MessengerSettingsScreen::directRefreshToken() const
{
    return m_direct->refreshToken();
}
