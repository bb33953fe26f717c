#include "ui/settings/messenger_settings_screen.h"

#include "core/endpoints.h"
#include "core/errors.h"
#include "db/db_helper.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/messengers/kakao_php_service.h"
#include "services/messengers/telegram_service.h"
#include "ui/common/first_load.h"
#include "widgets/card.h"
#include "widgets/dialog_parts.h"
#include "widgets/screen_header.h"
#include "widgets/settings_parts.h"
#include "widgets/snackbar.h"
#include "widgets/switch.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr qint64 defaultPort = 18080;

// Where the guides send the user.
namespace Address {
QString kakaoDevelopers()
{
    return Endpoints::kakaoHome();
}
QString channelCentre()
{
    return Endpoints::kakaoChannelCentre();
}
// The reserved example domain stands in for the user's own server.
const QString exampleRelay = u"https://example.com/kakao_relay"_s;
const QString exampleSkill = exampleRelay + u"/skill.php"_s;
const QString skillWebhook = u"http://{내 IP}:{포트}/kakao-webhook"_s;
} // namespace Address

QString directLoginOpened()
{
    return u"✅ 브라우저가 열렸습니다.\n\n카카오 계정으로 로그인 후 리다이렉트된\nURL(https://localhost?code=...)에서\n"
           u"\"code=\" 뒤의 값을 복사하여 아래에 붙여넣으세요."_s;
}

QString phpLoginOpened()
{
    return u"✅ 브라우저가 열렸습니다.\n\n카카오 로그인 후 리다이렉트 URL(https://localhost?code=...)의\n"
           u"\"code=\" 뒤 값을 아래 입력란에 붙여넣으세요."_s;
}

QString unauthorizedHint(const QString& text, const QString& hint)
{
    return text.contains(u"Unauthorized"_s) ? hint : QString();
}

// A label and its switch on one line, the switch at the right end.
QWidget* switchRow(const QString& caption, Switch* toggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = roleLabel(caption, u"stepText"_s, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    toggle->setParent(row);
    toggle->setAccessibleName(caption);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = roleLabel(text, u"greyNote"_s, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* buttonRow(const QList<QPushButton*>& buttons, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QPushButton* b : buttons) {
        b->setParent(row);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    return row;
}

QWidget* sectionHeading(const QString& title, const QString& line, const QString& tone, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(roleLabel(title, u"sectionHeading"_s, box));
    auto* sub = roleLabel(line, u"sectionLine"_s, box);
    sub->setProperty("tone", tone);
    layout->addWidget(sub);
    return box;
}

BusyButton* busyButton(const QString& text, const QString& kind, const QString& name, const QString& busyText,
                       QWidget* parent)
{
    auto* button = new BusyButton(text, kind, parent);
    button->setObjectName(name);
    button->setBusyText(busyText);
    return button;
}

// The authorisation code field and its "③ 토큰 발급" button on one line, added to card.
std::pair<QLineEdit*, BusyButton*> addCodeLine(Card* card, const QString& caption, const QString& fieldName,
                                               const QString& buttonName)
{
    auto* line = new QWidget(card);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* field = new QLineEdit;
    field->setObjectName(fieldName);
    field->setPlaceholderText(u"예) aBcD1234eFgH5678…"_s);
    field->setAccessibleName(caption);
    row->addWidget(DialogParts::labelled(caption, field, line), 1);
    BusyButton* button = busyButton(u"③ 토큰 발급"_s, u"filled"_s, buttonName, QString(), line);
    button->setMinimumWidth(110);
    row->addWidget(button, 0, Qt::AlignBottom);
    card->addWidget(line);
    return {field, button};
}

QPushButton* plainButton(const QString& text, const QString& kind, const QString& name, QWidget* parent)
{
    QPushButton* button = makeButton(text, kind, parent);
    button->setObjectName(name);
    button->setAutoDefault(true);
    return button;
}
} // namespace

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

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildTelegramTab());
    m_pages->addWidget(buildKakaoTab());
    layout->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    auto* saveBar = new QFrame(this);
    saveBar->setObjectName(u"messengerSaveBar"_s);
    auto* saveRow = new QHBoxLayout(saveBar);
    saveRow->setContentsMargins(24, 10, 24, 10);
    saveRow->addStretch(1);
    m_saveButton = busyButton(u"저장"_s, u"filled"_s, u"saveMessengerButton"_s, u"저장 중..."_s, saveBar);
    m_saveButton->setIdleIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_saveButton->setMinimumWidth(120);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    saveRow->addWidget(m_saveButton);
    layout->addWidget(saveBar);

    render();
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

QLineEdit* MessengerSettingsScreen::addField(QWidget* card, const QString& caption, const QString& name,
                                             const QString& hint, bool masked)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setAccessibleName(caption);
    if (masked)
        field->setEchoMode(QLineEdit::Password);
    static_cast<Card*>(card)->addWidget(DialogParts::labelled(caption, field, card));
    return field;
}

QWidget* MessengerSettingsScreen::buildTelegramTab()
{
    auto* column = new CardColumn(u"telegramScrollArea"_s, m_pages);

    auto* guide = new GuideBox(u"Telegram Bot 설정 방법"_s, column->content());
    guide->setObjectName(u"telegramGuideBox"_s);
    guide->addStep(u"@BotFather 에서 /newbot 명령으로 봇 생성"_s);
    guide->addStep(u"Bot Token 복사 후 아래에 입력"_s);
    guide->addStep(u"내 Telegram에서 생성한 봇(@봇이름)을 검색 → /start 전송"_s);
    guide->addStep(u"[Chat ID 자동 조회] 버튼 클릭"_s);
    guide->addNote(u"내 Chat ID 확인: Telegram에서 @userinfobot 검색 → /start 전송"_s);
    column->addWidget(guide);

    Card* basic = column->addSection(u"기본 설정"_s);
    m_telegramEnabled = new Switch;
    m_telegramEnabled->setObjectName(u"telegramEnabledSwitch"_s);
    basic->addWidget(switchRow(u"Telegram 알림 활성화"_s, m_telegramEnabled, basic));
    connect(m_telegramEnabled, &Switch::clicked, this, [this] { render(); });

    Card* tokenCard = column->addSection(u"Bot Token"_s);
    m_botToken =
        addField(tokenCard, u"Bot Token"_s, u"botTokenLineEdit"_s, u"123456789:ABCdefGhIJKlmNoPQRstuVWxyz"_s, true);

    Card* chatCard = column->addSection(u"Chat ID"_s);
    m_chatId = addField(chatCard, u"Chat ID"_s, u"chatIdLineEdit"_s, u"숫자 ID (예: 123456789, 그룹은 -100…)"_s);
    m_fetchChatIdButton = plainButton(u"Chat ID 자동 조회"_s, u"outlined"_s, u"fetchChatIdButton"_s, chatCard);
    m_fetchChatIdButton->setIcon(lineIcon(Glyph::Search, Theme::Role::Primary));
    connect(m_fetchChatIdButton, &QPushButton::clicked, this, [this] { fetchChatId(); });
    chatCard->addWidget(buttonRow({m_fetchChatIdButton}, chatCard));

    Card* testCard = column->addSection(u"연결 테스트"_s);
    m_telegramTestButton =
        busyButton(u"테스트 메시지 전송"_s, u"filled"_s, u"telegramTestButton"_s, u"테스트 중..."_s, testCard);
    m_telegramTestButton->setIdleIcon(lineIcon(Glyph::Send, Theme::Role::OnColor));
    connect(m_telegramTestButton, &QPushButton::clicked, this, [this] { testTelegram(); });
    testCard->addWidget(buttonRow({m_telegramTestButton}, testCard));
    m_telegramStatusBox = new StatusBox(testCard);
    m_telegramStatusBox->setObjectName(u"telegramStatusBox"_s);
    testCard->addWidget(m_telegramStatusBox);

    Card* stateCard = column->addSection(u"봇 수신 상태"_s);
    m_telegramState = new StateLine(stateCard);
    m_telegramState->setObjectName(u"telegramStateLine"_s);
    stateCard->addWidget(m_telegramState);
    stateCard->addWidget(note(u"앱이 실행 중이면 텔레그램 메시지를 자동으로 수신합니다.\n\"견적서 작성\", \"거래명세표 "
                              u"등록\" 등 자연어로 입력하면\nAI가 분석해 앱에 자동 등록합니다."_s,
                              stateCard));

    Card* examples = column->addSection(u"지원 명령어"_s);
    struct Example {
        QString icon, title, text;
    };
    const QList<Example> list = {
        {u"📝"_s, u"견적서 작성"_s, u"\"네오 모니터 2개 50만원 견적서 작성\""_s},
        {u"📦"_s, u"거래명세표 작성"_s, u"\"ABC 컴퓨터 3대 200만원 거래명세표\""_s},
        {u"💰"_s, u"입금표 작성"_s, u"\"입금표 등록해줘\""_s},
        {u"🧾"_s, u"세금계산서 등록"_s, u"\"DLV-xxx 매출작성에 등록해줘\""_s},
    };
    for (const Example& e : list) {
        auto* row = new QWidget(examples);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(roleLabel(e.icon, u"guideIcon"_s, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(roleLabel(e.title, u"exampleTitle"_s, row));
        auto* example = roleLabel(e.text, u"exampleText"_s, row);
        example->setObjectName(u"exampleTextLabel"_s);
        example->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(example);
        line->addLayout(texts, 1);
        examples->addWidget(row);
    }

    column->finish();
    return column;
}

QWidget* MessengerSettingsScreen::buildKakaoTab()
{
    auto* column = new CardColumn(u"kakaoScrollArea"_s, m_pages);
    column->addWidget(sectionHeading(u"🔗 카카오 REST API 직접 연결"_s, u"카카오 공식 API로 직접 입출력 연결"_s,
                                     u"indigo"_s, column->content()));
    buildDirectSection(column);
    column->addWidget(sectionHeading(u"🌐 PHP 릴레이 서버 (VPS)"_s, u"VPS 경유 1:1 카카오 메시지 송수신"_s, u"green"_s,
                                     column->content()));
    buildPhpSection(column);
    column->finish();
    return column;
}

QWidget* MessengerSettingsScreen::buildDirectSection(QWidget* parent)
{
    auto* column = static_cast<CardColumn*>(parent);

    auto* guide = new GuideBox(u"카카오 REST API 직접 연결 준비"_s, column->content());
    guide->setObjectName(u"directGuideBox"_s);
    guide->addStep(Address::kakaoDevelopers() + u" → 앱 생성 → REST API 키 확인"_s);
    guide->addStep(u"카카오 로그인 활성화 → 동의항목: \"카카오톡 나에게 보내기\" 설정"_s);
    guide->addStep(u"[도구] > [REST API 테스트] → 액세스 토큰 발급"_s);
    guide->addStep(u"아래에 액세스 토큰 입력 후 저장"_s);
    guide->addNote(u"수신(채팅봇)은 자체 카카오 채널 + OpenBuilder + 포트포워딩이 추가로 필요합니다."_s);
    column->addWidget(guide);

    Card* login = column->addSection(u"🔑 카카오 로그인 (액세스 토큰 발급)"_s);
    m_directRestKey = addField(login, u"REST API 키"_s, u"directRestKeyLineEdit"_s,
                               Address::kakaoDevelopers() + u" → 앱 → 플랫폼 키"_s);
    auto* loginButton = plainButton(u"① 브라우저에서 카카오 로그인"_s, u"amber"_s, u"directLoginButton"_s, login);
    connect(loginButton, &QPushButton::clicked, this, &MessengerSettingsScreen::openDirectLogin);
    login->addWidget(loginButton);
    std::tie(m_directCode, m_directExchangeButton) = addCodeLine(login, u"② 인가 코드 입력 (code=... 뒤의 값)"_s,
                                                                 u"directCodeLineEdit"_s, u"directExchangeButton"_s);
    connect(m_directExchangeButton, &QPushButton::clicked, this, [this] { exchangeDirectCode(); });
    m_directStatusBoxLogin = new StatusBox(login);
    m_directStatusBoxLogin->setObjectName(u"directLoginStatusBox"_s);
    login->addWidget(m_directStatusBoxLogin);

    Card* send = column->addSection(u"📤 발신 설정 (나에게 메시지 보내기)"_s);
    auto* stateLine = new QWidget(send);
    auto* stateRow = new QHBoxLayout(stateLine);
    stateRow->setContentsMargins(0, 0, 0, 0);
    m_directTokenState = new StateLine(stateLine);
    m_directTokenState->setObjectName(u"directTokenStateLine"_s);
    stateRow->addWidget(m_directTokenState, 1);
    m_releaseButton = plainButton(u"해제"_s, u"danger"_s, u"releaseTokenButton"_s, stateLine);
    m_releaseButton->setIcon(lineIcon(Glyph::LinkOff, Theme::Role::Danger));
    connect(m_releaseButton, &QPushButton::clicked, this, [this] { releaseDirectToken(); });
    stateRow->addWidget(m_releaseButton);
    send->addWidget(stateLine);
    m_directNotifyRow = new QWidget(send);
    auto* notifyColumn = new QVBoxLayout(m_directNotifyRow);
    notifyColumn->setContentsMargins(0, 0, 0, 0);
    notifyColumn->setSpacing(2);
    m_directNotify = new Switch;
    m_directNotify->setObjectName(u"directNotifySwitch"_s);
    notifyColumn->addWidget(switchRow(u"이벤트 알림 전송"_s, m_directNotify, m_directNotifyRow));
    notifyColumn->addWidget(note(u"문서·계산서 등록 시 나와의 채팅방으로 자동 알림"_s, m_directNotifyRow));
    connect(m_directNotify, &Switch::clicked, this, [this](bool on) { setDirectNotify(on); });
    send->addWidget(m_directNotifyRow);
    m_directTokenField = addField(send, u"카카오 OAuth 액세스 토큰"_s, u"directTokenLineEdit"_s,
                                  Address::kakaoDevelopers() + u"에서 발급한 액세스 토큰"_s, true);
    m_saveTokenButton = plainButton(u"토큰 저장"_s, u"filled"_s, u"saveTokenButton"_s, send);
    connect(m_saveTokenButton, &QPushButton::clicked, this, [this] { saveDirectToken(); });
    m_directTestButton = busyButton(u"테스트 전송"_s, u"outlined"_s, u"directTestButton"_s, u"전송 중..."_s, send);
    connect(m_directTestButton, &QPushButton::clicked, this, [this] { testDirectSend(); });
    send->addWidget(buttonRow({m_saveTokenButton, m_directTestButton}, send));
    m_directStatusBoxSend = new StatusBox(send);
    m_directStatusBoxSend->setObjectName(u"directSendStatusBox"_s);
    send->addWidget(m_directStatusBoxSend);

    Card* receive = column->addSection(u"📥 수신 설정 (채팅봇 내장 서버)"_s);
    m_serverState = new StateLine(receive);
    m_serverState->setObjectName(u"serverStateLine"_s);
    receive->addWidget(m_serverState);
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
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_port->setMaxLength(5);
    m_port->setFixedWidth(90);
    portCaption->setBuddy(m_port);
    portRow->addWidget(m_port);
    portRow->addWidget(roleLabel(u"(기본: 18080)"_s, u"greyNote"_s, portLine));
    portRow->addStretch(1);
    receive->addWidget(portLine);
    auto* botGuide = new GuideBox(u"채팅봇 수신 설정 방법"_s, receive);
    botGuide->setObjectName(u"chatbotGuideBox"_s);
    botGuide->addStep(u"카카오 채널 파트너센터("_s + Address::channelCentre() + u")에서 채널 개설"_s);
    botGuide->addStep(u"OpenBuilder → 스킬 서버 URL 등록:"_s, Address::skillWebhook);
    botGuide->addStep(u"포트포워딩(공유기) 또는 ngrok으로 외부 접근 가능하게 설정"_s);
    botGuide->addNote(u"포트포워딩 설정 없이도 발신(나에게 보내기)은 즉시 사용 가능합니다."_s);
    receive->addWidget(botGuide);
    return receive;
}

QWidget* MessengerSettingsScreen::buildPhpSection(QWidget* parent)
{
    auto* column = static_cast<CardColumn*>(parent);

    auto* guide = new GuideBox(u"PHP 릴레이 서버 설정 순서"_s, column->content());
    guide->setObjectName(u"phpGuideBox"_s);
    guide->addStep(u"VPS 에 kakao_relay/ 폴더 업로드"_s);
    guide->addStep(u"MySQL 에서 setup.sql 실행"_s);
    guide->addStep(u"config.php — DB 정보·API_KEY 수정"_s);
    guide->addStep(u"아래에 서버 URL·API 키 입력 후 저장"_s);
    guide->addStep(u"토큰 발급 후 활성화"_s);
    guide->addNote(u"수신: OpenBuilder 스킬 URL → "_s + Address::exampleSkill);
    column->addWidget(guide);

    Card* server = column->addSection(u"⚙️ 서버 연결 설정"_s);
    m_phpUrl = addField(server, u"PHP 서버 URL"_s, u"phpUrlLineEdit"_s, u"예) "_s + Address::exampleRelay);
    m_phpApiKey = addField(server, u"API 키"_s, u"phpApiKeyLineEdit"_s, u"config.php 의 API_KEY 와 동일"_s, true);
    m_phpEnabled = new Switch;
    m_phpEnabled->setObjectName(u"phpEnabledSwitch"_s);
    server->addWidget(switchRow(u"PHP 릴레이 활성화"_s, m_phpEnabled, server));
    connect(m_phpEnabled, &Switch::clicked, this, [this] { render(); });
    server->addWidget(note(u"활성화 시 5초마다 수신 메시지를 자동 폴링합니다."_s, server));
    m_phpSaveButton = plainButton(u"저장"_s, u"green"_s, u"phpSaveButton"_s, server);
    connect(m_phpSaveButton, &QPushButton::clicked, this, [this] { save(); });
    m_phpTestButton = busyButton(u"연결 테스트"_s, u"outlined"_s, u"phpTestButton"_s, u"확인 중..."_s, server);
    connect(m_phpTestButton, &QPushButton::clicked, this, [this] { testPhpConnection(); });
    server->addWidget(buttonRow({m_phpSaveButton, m_phpTestButton}, server));
    m_phpServerStatusBox = new StatusBox(server);
    m_phpServerStatusBox->setObjectName(u"phpServerStatusBox"_s);
    server->addWidget(m_phpServerStatusBox);

    Card* oauth = column->addSection(u"🔑 OAuth 토큰 발급 (PHP 서버 경유)"_s);
    oauth->addWidget(note(u"PHP 서버가 client_secret 을 포함해 토큰을 교환합니다.\n브라우저에서 카카오 로그인 후 "
                          u"code= 뒤의 값을 입력하세요."_s,
                          oauth));
    m_phpRestKey = addField(oauth, u"Kakao REST API 키 (토큰 발급용)"_s, u"phpRestKeyLineEdit"_s,
                            Address::kakaoDevelopers() + u" → 앱 → 앱 키 → REST API 키"_s);
    auto* loginButton = plainButton(u"① 브라우저에서 카카오 로그인"_s, u"outlined"_s, u"phpLoginButton"_s, oauth);
    connect(loginButton, &QPushButton::clicked, this, &MessengerSettingsScreen::openPhpLogin);
    oauth->addWidget(loginButton);
    std::tie(m_phpCode, m_phpExchangeButton) =
        addCodeLine(oauth, u"② 인가 코드 (code= 뒤의 값)"_s, u"phpCodeLineEdit"_s, u"phpExchangeButton"_s);
    connect(m_phpExchangeButton, &QPushButton::clicked, this, [this] { exchangePhpCode(); });
    m_phpTokenStatusBox = new StatusBox(oauth);
    m_phpTokenStatusBox->setObjectName(u"phpTokenStatusBox"_s);
    oauth->addWidget(m_phpTokenStatusBox);

    Card* send = column->addSection(u"📤 발신 설정"_s);
    m_phpPollingState = new StateLine(send);
    m_phpPollingState->setObjectName(u"phpPollingStateLine"_s);
    send->addWidget(m_phpPollingState);
    m_phpSelfButton = busyButton(u"나에게 보내기 테스트"_s, u"filled"_s, u"phpSelfTestButton"_s, u"전송 중..."_s, send);
    connect(m_phpSelfButton, &QPushButton::clicked, this, [this] { sendPhpToSelf(); });
    send->addWidget(buttonRow({m_phpSelfButton}, send));
    send->addWidget(divider(send));
    send->addWidget(roleLabel(u"특정 1명에게 보내기"_s, u"guideHeading"_s, send));
    send->addWidget(note(u"카카오 친구 목록 API로 조회한 수신자의 UUID 를 입력합니다.\n(카카오 앱에서 \"친구 목록\" "
                         u"동의항목 활성화 필요)"_s,
                         send));
    m_phpReceiver = addField(send, u"수신자 UUID (receiver_uuid)"_s, u"phpReceiverLineEdit"_s,
                             u"예) aVJhUmBUZVVhT3lJfU1-Tn9Nel1uWGxeaA"_s);
    m_phpUserButton = plainButton(u"1:1 테스트 전송"_s, u"outlined"_s, u"phpUserTestButton"_s, send);
    connect(m_phpUserButton, &QPushButton::clicked, this, [this] { sendPhpToUser(); });
    send->addWidget(buttonRow({m_phpUserButton}, send));
    m_phpSendStatusBox = new StatusBox(send);
    m_phpSendStatusBox->setObjectName(u"phpSendStatusBox"_s);
    send->addWidget(m_phpSendStatusBox);

    Card* receive = column->addSection(u"📥 수신 설정 (OpenBuilder 스킬 서버)"_s);
    auto* skillGuide = new GuideBox(u"카카오 채널봇 → PHP 서버 수신 설정"_s, receive);
    skillGuide->setObjectName(u"phpSkillGuideBox"_s);
    skillGuide->addStep(u"카카오 채널 파트너센터("_s + Address::channelCentre() + u") → 채널 개설"_s);
    skillGuide->addStep(u"OGQ 마켓 → OpenBuilder → 스킬 추가"_s);
    skillGuide->addStep(u"스킬 URL 등록:"_s, Address::exampleSkill);
    skillGuide->addStep(u"블록에 스킬 연결 → 배포"_s);
    skillGuide->addStep(u"앱에서 \"PHP 릴레이 활성화\" ON → 저장"_s);
    skillGuide->addNote(u"사용자가 채널봇에 메시지를 보내면 → skill.php → DB 저장 → 앱이 5초마다 자동 수신"_s);
    receive->addWidget(skillGuide);
    return receive;
}

void MessengerSettingsScreen::render()
{
    m_saveButton->setBusy(m_saving);
    m_saveButton->setEnabled(!m_saving && !m_loading);
    m_phpSaveButton->setEnabled(!m_saving && !m_loading);

    m_fetchChatIdButton->setEnabled(!m_telegramBusy);
    m_telegramTestButton->setBusy(m_telegramBusy);
    m_telegramStatusBox->setStatus(m_telegramStatus);
    const bool polling = TelegramService::isRunning();
    m_telegramState->setState(polling, polling ? u"수신 중 (5초 간격 폴링)"_s : u"중지됨"_s);

    const bool hasToken = !m_directAccessToken.isEmpty();
    m_directExchangeButton->setBusy(m_directExchangeBusy);
    m_directStatusBoxLogin->setStatus(m_directStatus);
    m_directStatusBoxSend->setStatus(m_directStatus);
    m_directTokenState->setState(hasToken, hasToken ? u"액세스 토큰 설정됨 — 나에게 보내기 준비"_s : u"미설정"_s);
    m_releaseButton->setVisible(hasToken);
    m_directNotifyRow->setVisible(hasToken);
    m_saveTokenButton->setEnabled(!m_directTestBusy);
    m_directTestButton->setVisible(hasToken);
    m_directTestButton->setBusy(m_directTestBusy);
    m_chatbotEnabled->setEnabled(hasToken);
    QString serverText;
    const bool serving = KakaoDirectService::isRunning();
    if (serving) {
        const std::optional<quint16> port = KakaoDirectService::serverPort();
        serverText = u"서버 실행 중 (포트 "_s + (port ? QString::number(*port) : u"?"_s) + u")"_s;
    } else {
        serverText = m_chatbotEnabled->isChecked() ? u"채팅봇 시작 중..."_s : u"서버 중지됨"_s;
    }
    m_serverState->setState(serving, serverText);

    m_phpTestButton->setBusy(m_phpBusy);
    m_phpSelfButton->setBusy(m_phpBusy);
    m_phpExchangeButton->setBusy(m_phpExchangeBusy);
    m_phpServerStatusBox->setStatus(m_phpServerStatus);
    m_phpTokenStatusBox->setStatus(m_phpTokenStatus);
    m_phpSendStatusBox->setStatus(m_phpSendStatus);
    const bool phpPolling = KakaoPhpService::instance().isPolling();
    m_phpPollingState->setState(phpPolling, phpPolling ? u"폴링 중 (5초 간격)"_s : u"폴링 중지"_s);
}

void MessengerSettingsScreen::setTelegramStatus(const QString& text)
{
    m_telegramStatus = text;
    render();
}

void MessengerSettingsScreen::setDirectStatus(const QString& text)
{
    m_directStatus = text;
    render();
}

MessengerSettings MessengerSettingsScreen::buildSettings() const
{
    MessengerSettings settings;
    settings.telegram_bot_token = m_botToken->text().trimmed();
    settings.telegram_chat_id = m_chatId->text().trimmed();
    settings.telegram_enabled = m_telegramEnabled->isChecked();
    settings.kakao_direct_access_token = m_directAccessToken;
    settings.kakao_direct_refresh_token = m_directRefreshToken;
    settings.kakao_direct_notify = m_directNotify->isChecked();
    settings.kakao_direct_bot_enabled = m_chatbotEnabled->isChecked();
    bool parsed = false;
    const qint64 port = m_port->text().trimmed().toLongLong(&parsed);
    settings.kakao_direct_port = parsed ? port : defaultPort;
    settings.kakao_php_server_url = m_phpUrl->text().trimmed();
    settings.kakao_php_api_key = m_phpApiKey->text().trimmed();
    settings.kakao_php_send_user_id = m_phpReceiver->text().trimmed();
    settings.kakao_php_enabled = m_phpEnabled->isChecked();
    return settings;
}

QCoro::Task<> MessengerSettingsScreen::load()
{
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
    if (stored) {
        m_botToken->setText(stored->telegram_bot_token);
        m_chatId->setText(stored->telegram_chat_id);
        m_telegramEnabled->setChecked(stored->telegram_enabled);
        m_directAccessToken = stored->kakao_direct_access_token;
        m_directRefreshToken = stored->kakao_direct_refresh_token;
        m_directNotify->setChecked(stored->kakao_direct_notify);
        m_chatbotEnabled->setChecked(stored->kakao_direct_bot_enabled);
        m_port->setText(QString::number(stored->kakao_direct_port));
        if (!m_directAccessToken.isEmpty())
            m_directTokenField->setText(m_directAccessToken);
        m_phpUrl->setText(stored->kakao_php_server_url);
        m_phpApiKey->setText(stored->kakao_php_api_key);
        m_phpEnabled->setChecked(stored->kakao_php_enabled);
        m_phpReceiver->setText(stored->kakao_php_send_user_id);
    }
    m_loading = false;
    render();
    if (!failure.isEmpty()) {
        // Saving what shows after a failed read would write over the stored settings, so say so.
        Snackbar::showFailure(this, u"메신저 설정을 불러오지 못했습니다: "_s + failure);
        emit loaded();
        co_return;
    }

    // Opening the screen restarts the relay's polling with what is stored now.
    std::optional<MessengerSettings> again;
    try {
        again = co_await DbHelper::getMessengerSettings();
    } catch (const std::exception&) {
    }
    if (again)
        KakaoPhpService::instance().applySettings(*again);
    if (!self)
        co_return;
    render();
    emit loaded();
}

QCoro::Task<bool> MessengerSettingsScreen::save()
{
    QPointer<MessengerSettingsScreen> self(this);
    // A save that an operation asks for while another runs waits for its turn, so neither is lost.
    while (m_saving) {
        co_await qCoro(this, &MessengerSettingsScreen::saveFinished);
        if (!self)
            co_return false;
    }
    if (m_loading)
        co_return false;
    m_saving = true;
    render();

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
    if (!self)
        co_return ok;
    if (ok)
        Snackbar::showSuccess(this, u"저장 완료"_s);
    else
        Snackbar::showFailure(this, u"저장 실패: "_s + failure);
    m_saving = false;
    render();
    emit saveFinished(ok);
    co_return ok;
}

QCoro::Task<> MessengerSettingsScreen::fetchChatId()
{
    if (m_telegramBusy)
        co_return;
    const QString token = m_botToken->text().trimmed();
    if (token.isEmpty()) {
        setTelegramStatus(u"❌ Bot Token을 먼저 입력하세요."_s);
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_telegramBusy = true;
    setTelegramStatus(u"getUpdates 조회 중..."_s);

    QString status;
    QString foundId;
    try {
        const TelegramService::ChatLookup lookup = co_await TelegramService::findChat(token);
        using Outcome = TelegramService::ChatLookup::Outcome;
        switch (lookup.outcome) {
        case Outcome::Refused:
            status = u"❌ 오류: "_s + lookup.description;
            break;
        case Outcome::NoUpdates:
            status =
                u"⚠️ 업데이트가 없습니다.\n\n① Telegram에서 생성한 봇(@봇이름)을 검색\n② "
                u"봇과의 "
                u"채팅창에서 "
                u"/start 전송\n③ 이 버튼을 다시 클릭"_s;
            break;
        case Outcome::NoChat:
            status =
                u"⚠️ 개인/그룹 채팅을 찾을 수 없습니다.\n봇(@봇이름)에게 /start 를 보낸 후 다시 시도하세요."_s;
            break;
        case Outcome::Found:
            foundId = lookup.chatId;
            status = u"✅ Chat ID 조회 성공!\nID: "_s + lookup.chatId + u"  ("_s + lookup.name +
                     u")\n\n[테스트 메시지 전송]으로 확인하세요."_s;
            break;
        }
    } catch (const std::exception& e) {
        status = u"❌ 조회 실패: "_s + errorText(e);
    }
    if (!self)
        co_return;
    if (!foundId.isEmpty())
        m_chatId->setText(foundId);
    m_telegramBusy = false;
    setTelegramStatus(status);
}

QCoro::Task<> MessengerSettingsScreen::testTelegram()
{
    if (m_telegramBusy)
        co_return;
    const QString token = m_botToken->text().trimmed();
    const QString chatId = m_chatId->text().trimmed();
    if (token.isEmpty() || chatId.isEmpty()) {
        setTelegramStatus(u"❌ Bot Token과 Chat ID를 입력하세요."_s);
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_telegramBusy = true;
    setTelegramStatus(QString());

    QString status;
    try {
        const TelegramService::Verdict verdict = co_await TelegramService::sendTestMessage(token, chatId);
        if (verdict.ok) {
            status = u"✅ 연결 성공! 텔레그램에서 메시지를 확인하세요."_s;
        } else {
            QString hint;
            if (verdict.description.contains(u"chat not found"_s))
                hint = u"\n\n💡 봇(@봇이름)에게 /start 를 보낸 후 [Chat ID 자동 조회]를 클릭하세요."_s;
            else if (verdict.description.contains(u"Unauthorized"_s) || verdict.description.contains(u"token"_s))
                hint = u"\n\n💡 Bot Token이 올바르지 않습니다. @BotFather에서 다시 확인하세요."_s;
            status = u"❌ 오류: "_s + verdict.description + hint;
        }
    } catch (const std::exception& e) {
        status = u"❌ 연결 실패: "_s + errorText(e);
    }
    if (!self)
        co_return;
    m_telegramBusy = false;
    setTelegramStatus(status);
}

void MessengerSettingsScreen::openDirectLogin()
{
    const QString key = m_directRestKey->text().trimmed();
    if (key.isEmpty()) {
        setDirectStatus(u"❌ REST API 키를 입력하세요."_s);
        return;
    }
    const QString address = KakaoDirectService::buildAuthUrl(key);
    if (KakaoDirectService::openBrowser(address))
        setDirectStatus(directLoginOpened());
    else
        setDirectStatus(u"아래 URL을 브라우저에 직접 붙여넣으세요:\n\n"_s + address);
}

QCoro::Task<> MessengerSettingsScreen::exchangeDirectCode()
{
    if (m_directExchangeBusy)
        co_return;
    const QString key = m_directRestKey->text().trimmed();
    const QString code = m_directCode->text().trimmed();
    if (key.isEmpty() || code.isEmpty()) {
        setDirectStatus(u"❌ REST API 키와 인가 코드를 모두 입력하세요."_s);
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_directExchangeBusy = true;
    setDirectStatus(u"토큰 발급 중..."_s);

    std::optional<KakaoDirectService::Tokens> tokens;
    QString failure;
    try {
        tokens = co_await KakaoDirectService::exchangeCode(code, key);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_directExchangeBusy = false;
    if (!tokens) {
        setDirectStatus(u"❌ 발급 실패: "_s + failure);
        co_return;
    }
    m_directAccessToken = tokens->accessToken;
    m_directRefreshToken = tokens->refreshToken;
    m_directNotify->setChecked(true);
    m_directTokenField->setText(tokens->accessToken);
    m_directCode->clear();
    setDirectStatus(u"✅ 액세스 토큰 발급 성공!\n저장 버튼을 눌러 저장하세요."_s);
    co_await save();
}

QCoro::Task<> MessengerSettingsScreen::saveDirectToken()
{
    if (m_directTestBusy)
        co_return;
    const QString token = m_directTokenField->text().trimmed();
    if (token.isEmpty()) {
        setDirectStatus(u"❌ 액세스 토큰을 입력하세요."_s);
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_directAccessToken = token;
    m_directNotify->setChecked(true);
    setDirectStatus(QString());
    const bool saved = co_await save();
    // A failed save has its own red notice; the token is not called stored.
    if (self && saved)
        setDirectStatus(u"✅ 토큰이 저장되었습니다."_s);
}

QCoro::Task<> MessengerSettingsScreen::releaseDirectToken()
{
    m_directAccessToken.clear();
    m_directRefreshToken.clear();
    m_directNotify->setChecked(false);
    m_directTokenField->clear();
    setDirectStatus(QString());
    co_await save();
}

QCoro::Task<> MessengerSettingsScreen::setDirectNotify(bool on)
{
    m_directNotify->setChecked(on);
    render();
    co_await save();
}

QCoro::Task<> MessengerSettingsScreen::testDirectSend()
{
    if (m_directTestBusy || m_directAccessToken.isEmpty())
        co_return;
    QPointer<MessengerSettingsScreen> self(this);
    m_directTestBusy = true;
    setDirectStatus(u"테스트 메시지 전송 중..."_s);
    QString status;
    try {
        co_await KakaoDirectService::testSend(m_directAccessToken);
        status = u"✅ 테스트 전송 완료! 카카오톡 나와의 채팅방을 확인하세요."_s;
    } catch (const std::exception& e) {
        status = u"❌ 전송 실패: "_s + errorText(e) +
                 u"\n\n액세스 토큰이 만료되었거나 올바르지 않습니다.\n새 토큰을 발급 후 재입력하세요."_s;
    }
    if (!self)
        co_return;
    m_directTestBusy = false;
    setDirectStatus(status);
}

QCoro::Task<> MessengerSettingsScreen::setChatbotEnabled(bool on)
{
    // Without a token the switch is disabled; a call that comes anyway changes nothing.
    if (m_directAccessToken.isEmpty()) {
        render();
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_chatbotEnabled->setChecked(on);
    render();
    const bool saved = co_await save();
    // The server reads the stored switch and port, so it follows only a save that went through.
    if (saved) {
        KakaoDirectService::stop();
        if (on)
            co_await KakaoDirectService::start();
    }
    if (self)
        render();
}

void MessengerSettingsScreen::configurePhpFromFields()
{
    KakaoPhpService& php = KakaoPhpService::instance();
    php.init(m_phpApiKey->text().trimmed(), m_phpUrl->text().trimmed());
}

QCoro::Task<> MessengerSettingsScreen::testPhpConnection()
{
    if (m_phpBusy)
        co_return;
    if (m_phpUrl->text().trimmed().isEmpty() || m_phpApiKey->text().trimmed().isEmpty()) {
        m_phpServerStatus = u"❌ 서버 URL과 API 키를 입력하세요."_s;
        render();
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_phpBusy = true;
    m_phpServerStatus = u"연결 확인 중..."_s;
    render();
    configurePhpFromFields();
    QString status;
    try {
        const QJsonObject info = co_await KakaoPhpService::instance().testConnection();
        if (info.value(u"has_token"_s) == QJsonValue(true)) {
            auto member = [&](const QString& name) -> QString {
                const QJsonValue value = info.value(name);
                return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
            };
            status = u"✅ 연결 성공!\n토큰: "_s + member(u"token_preview"_s) + u"  만료: "_s + member(u"expires_at"_s);
        } else {
            status = u"✅ 서버 연결 성공 (토큰 미발급)"_s;
        }
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        status =
            u"❌ 연결 실패: "_s + text +
            unauthorizedHint(text, u"\n\n💡 config.php 의 API_KEY 값과 위에 입력한 API 키가 일치하는지 확인하세요."_s);
    }
    if (!self)
        co_return;
    m_phpBusy = false;
    m_phpServerStatus = status;
    render();
}

void MessengerSettingsScreen::openPhpLogin()
{
    QString key = m_phpRestKey->text().trimmed();
    if (key.isEmpty())
        key = m_directRestKey->text().trimmed();
    if (key.isEmpty()) {
        m_phpTokenStatus = u"❌ REST API 키를 위에 입력하세요."_s;
        render();
        return;
    }
    const QString address = KakaoDirectService::buildAuthUrl(key);
    m_phpTokenStatus = KakaoDirectService::openBrowser(address) ? phpLoginOpened()
                                                                : u"브라우저 열기 실패. 직접 URL 복사:\n"_s + address;
    render();
}

QCoro::Task<> MessengerSettingsScreen::exchangePhpCode()
{
    if (m_phpExchangeBusy)
        co_return;
    const QString code = m_phpCode->text().trimmed();
    if (code.isEmpty()) {
        m_phpTokenStatus = u"❌ 인가 코드를 입력하세요."_s;
        render();
        co_return;
    }
    if (m_phpUrl->text().trimmed().isEmpty() || m_phpApiKey->text().trimmed().isEmpty()) {
        m_phpTokenStatus = u"❌ 위 \"서버 연결 설정\"에서 서버 URL과 API 키를 먼저 저장하세요."_s;
        render();
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_phpExchangeBusy = true;
    m_phpTokenStatus = u"PHP 서버에서 토큰 교환 중..."_s;
    render();
    configurePhpFromFields();
    QString status;
    bool ok = false;
    try {
        co_await KakaoPhpService::instance().exchangeCode(code);
        ok = true;
        status = u"✅ 토큰 발급 완료! PHP 서버 DB에 저장되었습니다."_s;
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        status = u"❌ 토큰 교환 실패: "_s + text +
                 unauthorizedHint(
                     text, u"\n\n💡 config.php 의 API_KEY 값과 \"서버 연결 설정\"의 API 키가 일치하는지 확인하세요."_s);
    }
    if (!self)
        co_return;
    if (ok)
        m_phpCode->clear();
    m_phpExchangeBusy = false;
    m_phpTokenStatus = status;
    render();
}

QCoro::Task<> MessengerSettingsScreen::sendPhpToSelf()
{
    if (m_phpBusy)
        co_return;
    if (m_phpUrl->text().trimmed().isEmpty() || m_phpApiKey->text().trimmed().isEmpty()) {
        m_phpSendStatus = u"❌ 서버 URL과 API 키를 먼저 저장하세요."_s;
        render();
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_phpBusy = true;
    m_phpSendStatus = u"나에게 보내기 테스트 중..."_s;
    render();
    configurePhpFromFields();
    QString status;
    try {
        co_await KakaoPhpService::instance().sendToSelf();
        status = u"✅ 전송 완료! 카카오톡 나와의 채팅방을 확인하세요."_s;
    } catch (const std::exception& e) {
        status = u"❌ 전송 실패: "_s + errorText(e) + u"\n\nPHP 서버에 토큰이 발급되었는지 확인하세요."_s;
    }
    if (!self)
        co_return;
    m_phpBusy = false;
    m_phpSendStatus = status;
    render();
}

QCoro::Task<> MessengerSettingsScreen::sendPhpToUser()
{
    const QString receiver = m_phpReceiver->text().trimmed();
    if (receiver.isEmpty() || m_phpUrl->text().trimmed().isEmpty() || m_phpApiKey->text().trimmed().isEmpty()) {
        m_phpSendStatus = u"❌ 수신자 UUID·서버 URL·API 키를 입력하세요."_s;
        render();
        co_return;
    }
    QPointer<MessengerSettingsScreen> self(this);
    m_phpBusy = true;
    m_phpSendStatus = u"1:1 전송 중..."_s;
    render();
    configurePhpFromFields();
    QString status;
    try {
        co_await KakaoPhpService::instance().sendToUser(receiver);
        status = u"✅ 1:1 전송 완료!"_s;
    } catch (const std::exception& e) {
        status = u"❌ 전송 실패: "_s + errorText(e);
    }
    if (!self)
        co_return;
    m_phpBusy = false;
    m_phpSendStatus = status;
    render();
}
