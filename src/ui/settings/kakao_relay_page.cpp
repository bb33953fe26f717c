/*
 * Builds the cards for a user's own PHP relay and runs the requests to it through the one
 * KakaoPhpService instance. Each request follows the same path: check the fields, hand the URL and
 * key to the service with configureFromFields(), then run under a StatusAction that reports into
 * the status of its card. The connection test and both sends share m_action, while the token
 * exchange has its own. The page does not store anything itself: it emits saveRequested, and
 * load() and writeInto() carry the values between fields and record.
 */
#include "ui/settings/kakao_relay_page.h"

#include "core/endpoints.h"
#include "services/messengers/kakao_php_service.h"
#include "widgets/card.h"
#include "widgets/settings_parts.h"
#include "widgets/switch.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using namespace MessengerParts;

namespace {
// The reserved example domain stands in for the user's own server.
const QString exampleRelay = u"https://example.com/kakao_relay"_s;
// Built from the constant above, which must stay first: within one source file such constants are
// initialised from top to bottom.
const QString exampleSkill = exampleRelay + u"/skill.php"_s;

QString memberText(const QJsonObject& info, const QString& name)
{
    const QJsonValue value = info.value(name);
    // QJsonValue::toString() gives an empty string for a number, so numbers are converted
    // separately: 42 becomes "42". A missing member also ends up as an empty string.
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

QCoro::Task<QString> checkConnection()
{
    const QJsonObject info = co_await KakaoPhpService::instance().testConnection();
    // Only a JSON true counts; a missing member or the number 1 reads as no token. Either way the
    // relay has answered, so both texts report success.
    if (info.value(u"has_token"_s) != QJsonValue(true))
        co_return u"✅ 서버 연결 성공 (토큰 미발급)"_s;
    co_return u"✅ 연결 성공!\n토큰: "_s + memberText(info, u"token_preview"_s) + u"  만료: "_s +
        memberText(info, u"expires_at"_s);
}

// The relay refuses a key other than its own with "Unauthorized"; keyHint then says where the two must agree.
StatusAction::Failure relayFailure(const QString& prefix, const QString& keyHint)
{
    // Captures copies, because the function runs later, when the strings passed to relayFailure()
    // may be gone. The comparison is case-sensitive: an error with "Unauthorized" gets the hint
    // appended, one with "unauthorized" does not.
    return [prefix, keyHint](const QString& error) -> QString {
        return prefix + error + (error.contains(u"Unauthorized"_s) ? keyHint : QString());
    };
}
} // namespace

KakaoRelayPage::KakaoRelayPage(std::function<QString()> fallbackRestKey, QWidget* parent)
    : MessengerPage(parent), m_fallbackRestKey(std::move(fallbackRestKey))
{
    addWidget(sectionHeading(u"🌐 PHP 릴레이 서버 (VPS)"_s, u"VPS 경유 1:1 카카오 메시지 송수신"_s, u"green"_s, this));
    auto* guide = new GuideBox(u"PHP 릴레이 서버 설정 순서"_s, this);
    guide->setObjectName(u"phpGuideBox"_s);
    guide->addStep(u"VPS 에 kakao_relay/ 폴더 업로드"_s);
    guide->addStep(u"MySQL 에서 setup.sql 실행"_s);
    guide->addStep(u"config.php — DB 정보·API_KEY 수정"_s);
    guide->addStep(u"아래에 서버 URL·API 키 입력 후 저장"_s);
    guide->addStep(u"토큰 발급 후 활성화"_s);
    guide->addNote(u"수신: OpenBuilder 스킬 URL → "_s + exampleSkill);
    addWidget(guide);

    addServerCard();
    addTokenCard();
    addSendCard();
    addReceiveCard();
    // Needs the polling line that addSendCard() creates, so it cannot move above the cards.
    refresh();
}

void KakaoRelayPage::addServerCard()
{
    Card* server = addSection(u"⚙️ 서버 연결 설정"_s);
    m_url = addField(server, u"PHP 서버 URL"_s, u"phpUrlLineEdit"_s, u"예) "_s + exampleRelay);
    m_apiKey = addField(server, u"API 키"_s, u"phpApiKeyLineEdit"_s, u"config.php 의 API_KEY 와 동일"_s, true);
    m_enabled = new Switch;
    m_enabled->setObjectName(u"phpEnabledSwitch"_s);
    server->addWidget(switchRow(u"PHP 릴레이 활성화"_s, m_enabled, server));
    // A click only redraws the polling line. Polling is not started here; the switch counts once
    // writeInto() has put it into a stored record.
    connect(m_enabled, &Switch::clicked, this, &KakaoRelayPage::refresh);
    server->addWidget(note(u"활성화 시 5초마다 수신 메시지를 자동 폴링합니다."_s, server));
    m_saveButton = plainButton(u"저장"_s, u"green"_s, u"phpSaveButton"_s, server);
    // The click is passed on as a signal, and whoever owns the page does the saving. The button is
    // a member so that setSaveEnabled() can lock it meanwhile.
    connect(m_saveButton, &QPushButton::clicked, this, &KakaoRelayPage::saveRequested);
    BusyButton* testButton = busyButton(u"연결 테스트"_s, u"outlined"_s, u"phpTestButton"_s, u"확인 중..."_s, server);
    connect(testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    server->addWidget(buttonRow({m_saveButton, testButton}, server));
    // The test to oneself adds its button to the same action, so neither of the two starts while
    // the other is running.
    m_action.addSpinner(testButton);
    m_serverStatus.addBox(server, u"phpServerStatusBox"_s);
}

void KakaoRelayPage::addTokenCard()
{
    Card* oauth = addSection(u"🔑 OAuth 토큰 발급 (PHP 서버 경유)"_s);
    oauth->addWidget(note(u"PHP 서버가 client_secret 을 포함해 토큰을 교환합니다.\n브라우저에서 카카오 로그인 후 "
                          u"code= 뒤의 값을 입력하세요."_s,
                          oauth));
    m_restKey = addField(oauth, u"Kakao REST API 키 (토큰 발급용)"_s, u"phpRestKeyLineEdit"_s,
                         Endpoints::kakaoHome() + u" → 앱 → 앱 키 → REST API 키"_s);
    QPushButton* loginButton =
        plainButton(u"① 브라우저에서 카카오 로그인"_s, u"outlined"_s, u"phpLoginButton"_s, oauth);
    connect(loginButton, &QPushButton::clicked, this, &KakaoRelayPage::openLogin);
    oauth->addWidget(loginButton);
    BusyButton* exchangeButton = nullptr;
    // The code field is kept for exchangeCode(); the button is only wired up here.
    std::tie(m_code, exchangeButton) =
        addCodeLine(oauth, u"② 인가 코드 (code= 뒤의 값)"_s, u"phpCodeLineEdit"_s, u"phpExchangeButton"_s);
    connect(exchangeButton, &QPushButton::clicked, this, [this] { exchangeCode(); });
    m_exchange.addSpinner(exchangeButton);
    m_tokenStatus.addBox(oauth, u"phpTokenStatusBox"_s);
}

void KakaoRelayPage::addSendCard()
{
    Card* send = addSection(u"📤 발신 설정"_s);
    m_pollingState = addStateLine(send, u"phpPollingStateLine"_s);
    BusyButton* selfButton =
        busyButton(u"나에게 보내기 테스트"_s, u"filled"_s, u"phpSelfTestButton"_s, u"전송 중..."_s, send);
    connect(selfButton, &QPushButton::clicked, this, [this] { sendToSelf(); });
    send->addWidget(buttonRow({selfButton}, send));
    m_action.addSpinner(selfButton);
    send->addWidget(divider(send));
    send->addWidget(roleLabel(u"특정 1명에게 보내기"_s, u"guideHeading"_s, send));
    send->addWidget(note(u"카카오 친구 목록 API로 조회한 수신자의 UUID 를 입력합니다.\n(카카오 앱에서 \"친구 목록\" "
                         u"동의항목 활성화 필요)"_s,
                         send));
    m_receiver = addField(send, u"수신자 UUID (receiver_uuid)"_s, u"phpReceiverLineEdit"_s,
                          u"예) aVJhUmBUZVVhT3lJfU1-Tn9Nel1uWGxeaA"_s);
    // Never held: a message to one user may go while the group is busy.
    QPushButton* userButton = plainButton(u"1:1 테스트 전송"_s, u"outlined"_s, u"phpUserTestButton"_s, send);
    connect(userButton, &QPushButton::clicked, this, [this] { sendToUser(); });
    send->addWidget(buttonRow({userButton}, send));
    m_sendStatus.addBox(send, u"phpSendStatusBox"_s);
}

void KakaoRelayPage::addReceiveCard()
{
    Card* receive = addSection(u"📥 수신 설정 (OpenBuilder 스킬 서버)"_s);
    auto* skillGuide = new GuideBox(u"카카오 채널봇 → PHP 서버 수신 설정"_s, receive);
    skillGuide->setObjectName(u"phpSkillGuideBox"_s);
    skillGuide->addStep(u"카카오 채널 파트너센터("_s + Endpoints::kakaoChannelCentre() + u") → 채널 개설"_s);
    skillGuide->addStep(u"OGQ 마켓 → OpenBuilder → 스킬 추가"_s);
    skillGuide->addStep(u"스킬 URL 등록:"_s, exampleSkill);
    skillGuide->addStep(u"블록에 스킬 연결 → 배포"_s);
    skillGuide->addStep(u"앱에서 \"PHP 릴레이 활성화\" ON → 저장"_s);
    skillGuide->addNote(u"사용자가 채널봇에 메시지를 보내면 → skill.php → DB 저장 → 앱이 5초마다 자동 수신"_s);
    receive->addWidget(skillGuide);
}

void KakaoRelayPage::load(const MessengerSettings& stored)
{
    // The REST API key field is not filled from the record, nor does writeInto() store it; it
    // serves openLogin() alone.
    m_url->setText(stored.kakao_php_server_url);
    m_apiKey->setText(stored.kakao_php_api_key);
    m_enabled->setChecked(stored.kakao_php_enabled);
    m_receiver->setText(stored.kakao_php_send_user_id);
}

void KakaoRelayPage::writeInto(MessengerSettings& settings) const
{
    // Trimmed like the values given to the service, so a space pasted along with the URL or key is
    // neither stored nor sent.
    settings.kakao_php_server_url = m_url->text().trimmed();
    settings.kakao_php_api_key = m_apiKey->text().trimmed();
    settings.kakao_php_send_user_id = m_receiver->text().trimmed();
    settings.kakao_php_enabled = m_enabled->isChecked();
}

void KakaoRelayPage::refresh()
{
    // Asks the service and not the switch: an enabled relay that has not been saved yet still
    // shows as stopped if nothing is polling.
    const bool polling = KakaoPhpService::instance().isPolling();
    m_pollingState->setState(polling, polling ? u"폴링 중 (5초 간격)"_s : u"폴링 중지"_s);
}

void KakaoRelayPage::setSaveEnabled(bool enabled)
{
    m_saveButton->setEnabled(enabled);
}

bool KakaoRelayPage::hasServer() const
{
    // Looks at the fields, not at the stored record, so values that were typed but not saved are
    // enough for a request. A field with only spaces counts as empty.
    return !m_url->text().trimmed().isEmpty() && !m_apiKey->text().trimmed().isEmpty();
}

void KakaoRelayPage::configureFromFields()
{
    // The service takes whatever the fields hold now, saved or not. It is a single shared
    // instance, so these values are not private to the request that follows. Callers check
    // hasServer() first, so neither value is empty.
    KakaoPhpService::instance().init(m_apiKey->text().trimmed(), m_url->text().trimmed());
}

QCoro::Task<> KakaoRelayPage::testConnection()
{
    // Has to come before the run() call: a QCoro task starts as soon as it is created, so
    // checkConnection(), written as an argument, is already sending its request when run()
    // receives it.
    if (m_action.isBusy())
        co_return;
    if (!hasServer()) {
        m_serverStatus.set(u"❌ 서버 URL과 API 키를 입력하세요."_s);
        co_return;
    }
    // Must precede the request, which would otherwise go out with the previous URL and key.
    configureFromFields();
    co_await m_action.run(
        &m_serverStatus, u"연결 확인 중..."_s, checkConnection(),
        relayFailure(u"❌ 연결 실패: "_s,
                     u"\n\n💡 config.php 의 API_KEY 값과 위에 입력한 API 키가 일치하는지 확인하세요."_s));
}

void KakaoRelayPage::openLogin()
{
    QString key = m_restKey->text().trimmed();
    // The other key is asked for at each login and not copied when the page is built, so one typed
    // in the meantime is found. A key in this page's own field wins.
    if (key.isEmpty())
        key = m_fallbackRestKey();
    if (key.isEmpty()) {
        m_tokenStatus.set(u"❌ REST API 키를 위에 입력하세요."_s);
        return;
    }
    m_tokenStatus.set(openKakaoLogin(key,
                                     u"✅ 브라우저가 열렸습니다.\n\n카카오 로그인 후 리다이렉트 URL(https://"
                                     u"localhost?code=...)의\n\"code=\" 뒤 값을 아래 입력란에 붙여넣으세요."_s,
                                     u"브라우저 열기 실패. 직접 URL 복사:\n"_s));
}

QCoro::Task<> KakaoRelayPage::exchangeCode()
{
    // A separate action from m_action, so a token can be exchanged while a connection test or a
    // send is running.
    if (m_exchange.isBusy())
        co_return;
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        m_tokenStatus.set(u"❌ 인가 코드를 입력하세요."_s);
        co_return;
    }
    if (!hasServer()) {
        m_tokenStatus.set(u"❌ 위 \"서버 연결 설정\"에서 서버 URL과 API 키를 먼저 저장하세요."_s);
        co_return;
    }
    configureFromFields();
    const bool done = co_await m_exchange.run(
        &m_tokenStatus, u"PHP 서버에서 토큰 교환 중..."_s, KakaoPhpService::instance().exchangeCode(code),
        u"✅ 토큰 발급 완료! PHP 서버 DB에 저장되었습니다."_s,
        relayFailure(u"❌ 토큰 교환 실패: "_s,
                     u"\n\n💡 config.php 의 API_KEY 값과 \"서버 연결 설정\"의 API 키가 일치하는지 확인하세요."_s));
    // Cleared only on success; after a failure the code stays in the field to be checked or
    // corrected.
    if (done)
        m_code->clear();
}

QCoro::Task<> KakaoRelayPage::sendToSelf()
{
    if (m_action.isBusy())
        co_return;
    if (!hasServer()) {
        m_sendStatus.set(u"❌ 서버 URL과 API 키를 먼저 저장하세요."_s);
        co_return;
    }
    configureFromFields();
    // The token lives in the relay's database and not in this page, so a missing one shows only as
    // a failed send; the hint therefore points to the server.
    co_await m_action.run(&m_sendStatus, u"나에게 보내기 테스트 중..."_s, KakaoPhpService::instance().sendToSelf(),
                          u"✅ 전송 완료! 카카오톡 나와의 채팅방을 확인하세요."_s,
                          failedWith(u"❌ 전송 실패: "_s, u"\n\nPHP 서버에 토큰이 발급되었는지 확인하세요."_s));
}

QCoro::Task<> KakaoRelayPage::sendToUser()
{
    // Not refused while the group is busy, as its button is never held.
    const QString receiver = m_receiver->text().trimmed();
    // One text covers all three values, so it does not tell which of them is missing.
    if (receiver.isEmpty() || !hasServer()) {
        m_sendStatus.set(u"❌ 수신자 UUID·서버 URL·API 키를 입력하세요."_s);
        co_return;
    }
    configureFromFields();
    // Reports into the same status as sendToSelf(), so the later of the two texts replaces the
    // earlier one.
    co_await m_action.run(&m_sendStatus, u"1:1 전송 중..."_s, KakaoPhpService::instance().sendToUser(receiver),
                          u"✅ 1:1 전송 완료!"_s, failedWith(u"❌ 전송 실패: "_s));
}
