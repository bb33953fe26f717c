/*
 * Builds the direct connection's three cards and runs their actions: getting an access token,
 * sending a test message to oneself, and switching the chatbot's built-in server. The two token
 * members are the page's main state, and refresh() derives from them and from the running server
 * what is shown and enabled. Actions that change a setting update the members and switches first
 * and then await m_save, while writeInto() copies the same state into the record. The skill
 * address follows its own path: it stays blank, and its buttons do nothing, until
 * showWebhookAddress() has been called.
 */
#include "ui/settings/kakao_direct_page.h"

#include "core/endpoints.h"
#include "services/messengers/kakao_direct_service.h"
#include "widgets/card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/settings_parts.h"
#include "widgets/switch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using namespace MessengerParts;

namespace {
// Stands in wherever the port field does not hold a number, both in the address and in the stored
// record. The hint beside the field spells the number out, so the two have to change together.
constexpr qint64 defaultPort = 18080;

// The computer's address in its own network, for the skill address; a placeholder when it has none.
QString lanAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        // Interfaces that are down or loop back to this computer cannot be reached from another
        // device. Of the rest, the first IPv4 address found wins, so with several adapters the
        // result depends on the order the system lists them in.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface with only IPv6 addresses yields nothing here, and the search goes on to the
        // next one.
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    // Goes into the address as it stands, so the user sees which part to fill in by hand.
    return u"{내 IP}"_s;
}

// tokens, a variable of the awaiting action and so alive until this ends, get what Kakao issued for the code.
QCoro::Task<QString> exchangeTokens(QString code, QString key, KakaoDirectService::Tokens* tokens)
{
    *tokens = co_await KakaoDirectService::exchangeCode(code, key);
    // The return value is taken up by the status text, which is why the tokens travel through the
    // pointer. If the exchange throws, the assignment above is not reached and the caller's tokens
    // stay empty.
    co_return u"✅ 액세스 토큰 발급 성공!\n저장 버튼을 눌러 저장하세요."_s;
}
} // namespace

KakaoDirectPage::KakaoDirectPage(Save save, QWidget* parent) : MessengerPage(parent), m_save(std::move(save))
{
    addWidget(
        sectionHeading(u"🔗 카카오 REST API 직접 연결"_s, u"카카오 공식 API로 직접 입출력 연결"_s, u"indigo"_s, this));
    auto* guide = new GuideBox(u"카카오 REST API 직접 연결 준비"_s, this);
    guide->setObjectName(u"directGuideBox"_s);
    guide->addStep(Endpoints::kakaoHome() + u" → 앱 생성 → REST API 키 확인"_s);
    guide->addStep(u"카카오 로그인 활성화 → 동의항목: \"카카오톡 나에게 보내기\" 설정"_s);
    guide->addStep(u"[도구] > [REST API 테스트] → 액세스 토큰 발급"_s);
    guide->addStep(u"아래에 액세스 토큰 입력 후 저장"_s);
    guide->addNote(u"수신(채팅봇)은 자체 카카오 채널 + OpenBuilder + 포트포워딩이 추가로 필요합니다."_s);
    addWidget(guide);

    addLoginCard();
    addSendCard();
    addReceiveCard();
    // Has to come last: it touches widgets that the send and receive cards create, and those
    // pointers hold nothing usable before.
    refresh();
}

void KakaoDirectPage::addLoginCard()
{
    Card* login = addSection(u"🔑 카카오 로그인 (액세스 토큰 발급)"_s);
    m_restKey =
        addField(login, u"REST API 키"_s, u"directRestKeyLineEdit"_s, Endpoints::kakaoHome() + u" → 앱 → 플랫폼 키"_s);
    QPushButton* loginButton =
        plainButton(u"① 브라우저에서 카카오 로그인"_s, u"amber"_s, u"directLoginButton"_s, login);
    connect(loginButton, &QPushButton::clicked, this, &KakaoDirectPage::openLogin);
    login->addWidget(loginButton);
    BusyButton* exchangeButton = nullptr;
    // The field is kept in a member because exchangeCode() reads it later; the button is needed
    // only for the wiring below.
    std::tie(m_code, exchangeButton) = addCodeLine(login, u"② 인가 코드 입력 (code=... 뒤의 값)"_s,
                                                   u"directCodeLineEdit"_s, u"directExchangeButton"_s);
    // The lambda starts the coroutine and drops the returned task. A QCoro task runs on to its end
    // without its handle, so nothing has to keep it.
    connect(exchangeButton, &QPushButton::clicked, this, [this] { exchangeCode(); });
    m_exchange.addSpinner(exchangeButton);
    m_status.addBox(login, u"directLoginStatusBox"_s);
}

void KakaoDirectPage::addSendCard()
{
    Card* send = addSection(u"📤 발신 설정 (나에게 메시지 보내기)"_s);
    auto* stateLine = new QWidget(send);
    auto* stateRow = new QHBoxLayout(stateLine);
    stateRow->setContentsMargins(0, 0, 0, 0);
    m_tokenState = new StateLine(stateLine);
    m_tokenState->setObjectName(u"directTokenStateLine"_s);
    stateRow->addWidget(m_tokenState, 1);
    m_releaseButton = plainButton(u"해제"_s, u"danger"_s, u"releaseTokenButton"_s, stateLine);
    m_releaseButton->setIcon(lineIcon(Glyph::LinkOff, Theme::Role::Danger));
    connect(m_releaseButton, &QPushButton::clicked, this, [this] { releaseToken(); });
    stateRow->addWidget(m_releaseButton);
    send->addWidget(stateLine);
    // The switch and its note share one container, so refresh() can hide both with a single call
    // while there is no token.
    m_notifyRow = new QWidget(send);
    auto* notifyColumn = new QVBoxLayout(m_notifyRow);
    notifyColumn->setContentsMargins(0, 0, 0, 0);
    notifyColumn->setSpacing(2);
    m_notify = new Switch;
    m_notify->setObjectName(u"directNotifySwitch"_s);
    notifyColumn->addWidget(switchRow(u"이벤트 알림 전송"_s, m_notify, m_notifyRow));
    notifyColumn->addWidget(note(u"문서·계산서 등록 시 나와의 채팅방으로 자동 알림"_s, m_notifyRow));
    connect(m_notify, &Switch::clicked, this, [this](bool on) { setNotify(on); });
    send->addWidget(m_notifyRow);
    m_tokenField = addField(send, u"카카오 OAuth 액세스 토큰"_s, u"directTokenLineEdit"_s,
                            Endpoints::kakaoHome() + u"에서 발급한 액세스 토큰"_s, true);
    QPushButton* saveTokenButton = plainButton(u"토큰 저장"_s, u"filled"_s, u"saveTokenButton"_s, send);
    connect(saveTokenButton, &QPushButton::clicked, this, [this] { saveToken(); });
    m_testButton = busyButton(u"테스트 전송"_s, u"outlined"_s, u"directTestButton"_s, u"전송 중..."_s, send);
    connect(m_testButton, &QPushButton::clicked, this, [this] { testSend(); });
    send->addWidget(buttonRow({saveTokenButton, m_testButton}, send));
    m_test.addSpinner(m_testButton);
    // Goes with the check at the top of saveToken(): the token is not replaced by a save while a
    // test message is using it.
    m_test.addHeld(saveTokenButton);
    m_status.addBox(send, u"directSendStatusBox"_s);
}

void KakaoDirectPage::addReceiveCard()
{
    Card* receive = addSection(u"📥 수신 설정 (채팅봇 내장 서버)"_s);
    m_serverState = addStateLine(receive, u"serverStateLine"_s);
    m_chatbotEnabled = new Switch;
    m_chatbotEnabled->setObjectName(u"chatbotEnabledSwitch"_s);
    receive->addWidget(switchRow(u"채팅봇 활성화 (내장 HTTP 서버)"_s, m_chatbotEnabled, receive));
    connect(m_chatbotEnabled, &Switch::clicked, this, [this](bool on) { setChatbotEnabled(on); });
    auto* portLine = new QWidget(receive);
    auto* portRow = new QHBoxLayout(portLine);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->setSpacing(8);
    auto* portCaption = roleLabel(u"서버 포트:"_s, u"stepText"_s, portLine);
    portRow->addWidget(portCaption);
    m_port = new QLineEdit(QString::number(defaultPort), portLine);
    m_port->setObjectName(u"portLineEdit"_s);
    m_port->setAccessibleName(u"서버 포트"_s);
    // Only a hint for on-screen keyboards; letters can still be typed, so whoever reads this field
    // checks that the number parses.
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    // Five digits are enough for the highest port, 65535.
    m_port->setMaxLength(5);
    m_port->setFixedWidth(90);
    portCaption->setBuddy(m_port);
    portRow->addWidget(m_port);
    portRow->addWidget(roleLabel(u"(기본: 18080)"_s, u"greyNote"_s, portLine));
    portRow->addStretch(1);
    receive->addWidget(portLine);
    // Keeps the address in step with each edit, and with load(), which sets this text as well.
    connect(m_port, &QLineEdit::textChanged, this, [this] { updateWebhookAddress(); });
    addAddressRows(receive);
    auto* botGuide = new GuideBox(u"채팅봇 수신 설정 방법"_s, receive);
    botGuide->setObjectName(u"chatbotGuideBox"_s);
    botGuide->addStep(u"카카오 채널 파트너센터("_s + Endpoints::kakaoChannelCentre() + u")에서 채널 개설"_s);
    botGuide->addStep(u"OpenBuilder → 스킬 서버 URL 등록: 위의 스킬 서버 주소를 [복사]해 붙여넣기"_s);
    botGuide->addStep(u"포트포워딩(공유기) 또는 ngrok으로 외부 접근 가능하게 설정"_s);
    botGuide->addNote(u"포트포워딩 설정 없이도 발신(나에게 보내기)은 즉시 사용 가능합니다."_s);
    receive->addWidget(botGuide);
}

void KakaoDirectPage::addAddressRows(Card* receive)
{
    auto* caption = roleLabel(u"스킬 서버 주소"_s, u"stepText"_s, receive);
    receive->addWidget(caption);
    auto* addressLine = new QWidget(receive);
    auto* addressRow = new QHBoxLayout(addressLine);
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->setSpacing(8);
    // Read-only but selectable and reachable by Tab, so the address can be copied by hand as well.
    m_address = new QLineEdit(addressLine);
    m_address->setObjectName(u"webhookAddressLineEdit"_s);
    m_address->setAccessibleName(u"스킬 서버 주소"_s);
    m_address->setReadOnly(true);
    caption->setBuddy(m_address);
    addressRow->addWidget(m_address, 1);
    QPushButton* copyButton = plainButton(u"복사"_s, u"outlined"_s, u"copyAddressButton"_s, addressLine);
    copyButton->setIcon(lineIcon(Glyph::Copy, Theme::Role::Primary));
    connect(copyButton, &QPushButton::clicked, this, &KakaoDirectPage::copyWebhookAddress);
    addressRow->addWidget(copyButton);
    QPushButton* renewButton = plainButton(u"새 토큰 만들기"_s, u"outlined"_s, u"renewTokenButton"_s, addressLine);
    connect(renewButton, &QPushButton::clicked, this, [this] { renewWebhookToken(); });
    addressRow->addWidget(renewButton);
    receive->addWidget(addressLine);
    receive->addWidget(note(u"주소 끝의 토큰을 아는 챗봇만 요청할 수 있습니다. 공유기 밖에서 받으려면 앞부분(http://…:포트)을 "
                            u"공인 IP나 ngrok 주소로 바꿔 넣으세요."_s,
                            receive));
    m_addressChanged = roleLabel(u"⚠️ 보안을 위해 스킬 서버 주소가 바뀌었습니다. OpenBuilder의 스킬 서버 URL을 위의 새 "
                                 u"주소로 바꿔 주세요. 예전 주소로 오는 요청은 처리하지 않습니다."_s,
                                 u"warningNote"_s, receive);
    m_addressChanged->setObjectName(u"addressChangedLabel"_s);
    m_addressChanged->setWordWrap(true);
    // Hidden until updateWebhookAddress() learns from the service that the address has changed.
    m_addressChanged->hide();
    receive->addWidget(m_addressChanged);
    m_addressStatus.addBox(receive, u"addressStatusBox"_s);
}

void KakaoDirectPage::showWebhookAddress(bool configured)
{
    // The order matters: the token must exist before an address is built from it, and the flag
    // must be set before updateWebhookAddress(), which otherwise returns at once.
    KakaoDirectService::ensureWebhookToken(configured);
    m_addressShown = true;
    updateWebhookAddress();
}

void KakaoDirectPage::updateWebhookAddress()
{
    // load() sets the port and so gets here through textChanged, possibly before
    // showWebhookAddress() has made sure of a token. Nothing is built until then.
    if (!m_addressShown)
        return;
    bool parsed = false;
    // " 8080 " gives 8080, while an empty field or "80a" fails to parse and gives 18080.
    // writeInto() reads the field the same way, so the address shows the port that would be
    // stored.
    const qint64 port = m_port->text().trimmed().toLongLong(&parsed);
    m_address->setText(KakaoDirectService::webhookAddress(lanAddress(), parsed ? port : defaultPort));
    // setText() leaves the cursor at the end, which would scroll a long address to its tail;
    // position 0 shows its beginning. The tooltip carries the whole text for when the field is too
    // narrow.
    m_address->setCursorPosition(0);
    m_address->setToolTip(m_address->text());
    // The service remembers the change, so the note comes back on each update until
    // copyWebhookAddress() acknowledges it.
    m_addressChanged->setVisible(KakaoDirectService::webhookAddressChanged());
}

QString KakaoDirectPage::webhookAddress() const
{
    return m_address->text();
}

void KakaoDirectPage::copyWebhookAddress()
{
    // Before the address is shown the field is empty; copying would wipe the clipboard and
    // acknowledge an address nobody has seen.
    if (!m_addressShown)
        return;
    QGuiApplication::clipboard()->setText(m_address->text());
    // Taken: the note about the changed address has done its work.
    KakaoDirectService::acknowledgeWebhookAddress();
    m_addressChanged->hide();
    m_addressStatus.set(u"✅ 주소를 복사했습니다. OpenBuilder의 스킬 서버 URL에 붙여넣으세요."_s);
}

QCoro::Task<> KakaoDirectPage::renewWebhookToken()
{
    if (!m_addressShown)
        co_return;
    // The page may be destroyed while the question is open. The pointer then turns null, so it is
    // tested before any member is touched.
    QPointer<KakaoDirectPage> self(this);
    const bool confirmed = co_await confirmAction(
        this, u"새 토큰 만들기"_s,
        u"새 토큰을 만들면 지금 주소는 바로 작동하지 않습니다.\n챗봇의 스킬 서버 URL을 새 주소로 바꿔야 합니다."_s,
        u"새로 만들기"_s, u"confirmRenewButton"_s);
    if (!self || !confirmed)
        co_return;
    // The service keeps this token itself, so m_save is not involved. The address has to be
    // rebuilt afterwards, as the field still holds the old one.
    KakaoDirectService::renewWebhookToken();
    updateWebhookAddress();
    m_addressStatus.set(u"✅ 새 주소를 만들었습니다. 예전 주소는 더 이상 작동하지 않습니다."_s);
}

void KakaoDirectPage::load(const MessengerSettings& stored)
{
    m_accessToken = stored.kakao_direct_access_token;
    m_refreshToken = stored.kakao_direct_refresh_token;
    m_notify->setChecked(stored.kakao_direct_notify);
    m_chatbotEnabled->setChecked(stored.kakao_direct_bot_enabled);
    // When the number differs from the text in the field, this also runs updateWebhookAddress()
    // through textChanged.
    m_port->setText(QString::number(stored.kakao_direct_port));
    // With no stored token the field is left alone, so whatever it already holds stays.
    if (!m_accessToken.isEmpty())
        m_tokenField->setText(m_accessToken);
}

void KakaoDirectPage::writeInto(MessengerSettings& settings) const
{
    // Taken from the members, not from the token field: a token that was only typed does not count
    // until saveToken() accepts it. The REST API key is not part of the record written here.
    settings.kakao_direct_access_token = m_accessToken;
    settings.kakao_direct_refresh_token = m_refreshToken;
    settings.kakao_direct_notify = m_notify->isChecked();
    settings.kakao_direct_bot_enabled = m_chatbotEnabled->isChecked();
    bool parsed = false;
    const qint64 port = m_port->text().trimmed().toLongLong(&parsed);
    // An unreadable port is stored as 18080, the same number the address shows for it.
    settings.kakao_direct_port = parsed ? port : defaultPort;
}

QString KakaoDirectPage::restKey() const
{
    return m_restKey->text().trimmed();
}

void KakaoDirectPage::refresh()
{
    // The access token alone decides which sending controls appear; the refresh token plays no
    // part in it.
    const bool hasToken = !m_accessToken.isEmpty();
    m_tokenState->setState(hasToken, hasToken ? u"액세스 토큰 설정됨 — 나에게 보내기 준비"_s : u"미설정"_s);
    m_releaseButton->setVisible(hasToken);
    m_notifyRow->setVisible(hasToken);
    m_testButton->setVisible(hasToken);
    // Only locks the switch; its checked state stays as it was and is still what writeInto()
    // stores.
    m_chatbotEnabled->setEnabled(hasToken);
    QString serverText;
    const bool serving = KakaoDirectService::isRunning();
    if (serving) {
        // The port is optional even while the server runs; "?" then takes its place in the text.
        const std::optional<quint16> port = KakaoDirectService::serverPort();
        serverText = u"서버 실행 중 (포트 "_s + (port ? QString::number(*port) : u"?"_s) + u")"_s;
    } else {
        // A checked switch without a running server reads as starting. setChatbotEnabled() relies
        // on this: its first redraw shows the start, its last one the result.
        serverText = m_chatbotEnabled->isChecked() ? u"채팅봇 시작 중..."_s : u"서버 중지됨"_s;
    }
    m_serverState->setState(serving, serverText);
}

void KakaoDirectPage::openLogin()
{
    const QString key = restKey();
    if (key.isEmpty()) {
        m_status.set(u"❌ REST API 키를 입력하세요."_s);
        return;
    }
    // The call hands back the text to show. It is given one wording for an opened browser and one
    // to introduce the URL when the user has to paste it.
    m_status.set(openKakaoLogin(key,
                                u"✅ 브라우저가 열렸습니다.\n\n카카오 계정으로 로그인 후 리다이렉트된\nURL(https://"
                                u"localhost?code=...)에서\n\"code=\" 뒤의 값을 복사하여 아래에 붙여넣으세요."_s,
                                u"아래 URL을 브라우저에 직접 붙여넣으세요:\n\n"_s));
}

QCoro::Task<> KakaoDirectPage::exchangeCode()
{
    // The method is public and can be called without the button, so the check stands here and not
    // only in the button's state.
    if (m_exchange.isBusy())
        co_return;
    const QString key = restKey();
    const QString code = m_code->text().trimmed();
    if (key.isEmpty() || code.isEmpty()) {
        m_status.set(u"❌ REST API 키와 인가 코드를 모두 입력하세요."_s);
        co_return;
    }
    KakaoDirectService::Tokens tokens;
    // The members are written only after a successful run, so a failed exchange leaves the former
    // tokens, and the typed code, in place.
    if (!co_await m_exchange.run(&m_status, u"토큰 발급 중..."_s, exchangeTokens(code, key, &tokens),
                                 failedWith(u"❌ 발급 실패: "_s)))
        co_return;
    m_accessToken = tokens.accessToken;
    m_refreshToken = tokens.refreshToken;
    // New tokens turn the notifications on, even if they had been switched off before; saveToken()
    // does the same.
    m_notify->setChecked(true);
    m_tokenField->setText(tokens.accessToken);
    // An OAuth authorization code works only once, so keeping it would just invite a second
    // attempt that fails.
    m_code->clear();
    // Redrawn before the save, so the controls that need a token appear without waiting for it to
    // be stored.
    refresh();
    co_await m_save();
}

QCoro::Task<> KakaoDirectPage::saveToken()
{
    if (m_test.isBusy())
        co_return;
    const QString token = m_tokenField->text().trimmed();
    if (token.isEmpty()) {
        m_status.set(u"❌ 액세스 토큰을 입력하세요."_s);
        co_return;
    }
    // The page can be closed while the save is running; only the status line after it needs the
    // page, so that is where the pointer is tested.
    QPointer<KakaoDirectPage> self(this);
    m_accessToken = token;
    m_notify->setChecked(true);
    // Removes the text of an earlier action, which would otherwise stand beside the new token
    // while it is being saved, and remain if the save fails.
    m_status.set(QString());
    refresh();
    const bool saved = co_await m_save();
    // A failed save has its own red notice; the token is not called stored.
    if (self && saved)
        m_status.set(u"✅ 토큰이 저장되었습니다."_s);
}

QCoro::Task<> KakaoDirectPage::releaseToken()
{
    // The tokens, the notification switch and the field are emptied together before the save. A
    // token left in the field could be taken up again by the next press of the save button.
    m_accessToken.clear();
    m_refreshToken.clear();
    m_notify->setChecked(false);
    m_tokenField->clear();
    m_status.set(QString());
    refresh();
    co_await m_save();
}

QCoro::Task<> KakaoDirectPage::setNotify(bool on)
{
    // writeInto() reads the switch, so it is set here too; a call that does not come from a click
    // then stores the value it was given.
    m_notify->setChecked(on);
    co_await m_save();
}

QCoro::Task<> KakaoDirectPage::testSend()
{
    // The message goes out with the accepted token, not with the text in the token field. Without
    // one there is nothing to test, and the button is hidden.
    if (m_test.isBusy() || m_accessToken.isEmpty())
        co_return;
    co_await m_test.run(
        &m_status, u"테스트 메시지 전송 중..."_s, KakaoDirectService::testSend(m_accessToken),
        u"✅ 테스트 전송 완료! 카카오톡 나와의 채팅방을 확인하세요."_s,
        failedWith(u"❌ 전송 실패: "_s,
                   u"\n\n액세스 토큰이 만료되었거나 올바르지 않습니다.\n새 토큰을 발급 후 재입력하세요."_s));
}

QCoro::Task<> KakaoDirectPage::setChatbotEnabled(bool on)
{
    // Without a token the switch is disabled; a call that comes anyway changes nothing.
    if (m_accessToken.isEmpty())
        co_return;
    QPointer<KakaoDirectPage> self(this);
    m_chatbotEnabled->setChecked(on);
    // Shows the new state before the save and the server's start, which may both take a while.
    refresh();
    const bool saved = co_await m_save();
    // The server reads the stored switch and port, so it follows only a save that went through.
    if (saved) {
        // Runs when switching on as well, so a server that is already up restarts with the stored
        // values. If it serves 18080 and 8080 was just stored, it comes back on 8080. These calls
        // are static and use no member, so the server follows the stored setting even when the
        // page is gone.
        KakaoDirectService::stop();
        if (on)
            co_await KakaoDirectService::start();
    }
    // Reached after a failed save too, so the line shows what the server is really doing.
    if (self)
        refresh();
}
