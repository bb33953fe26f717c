/*
 * Builds the form for a bot token and a chat ID and runs two network actions on them. Each action
 * is split in two: a page method checks the fields, and a free coroutine turns the service's reply
 * into the text to show. Both run through m_action and report into m_status, so either one is
 * turned away while the other is busy. load and writeInto carry the fields from and to the
 * settings record, and a chat ID that the look-up finds goes only into its field until writeInto
 * copies it out.
 */
#include "ui/settings/telegram_page.h"

#include "services/messengers/telegram_service.h"
#include "widgets/card.h"
#include "widgets/settings_parts.h"
#include "widgets/switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace MessengerParts;

namespace {
// The status of the chat look-up; foundId, a variable of the awaiting action, gets the chat it found.
QCoro::Task<QString> lookUpChat(QString token, QString* foundId)
{
    // The token is a by-value parameter, so the coroutine's frame holds its own copy across this
    // await; a reference could dangle once the caller moves on.
    const TelegramService::ChatLookup lookup = co_await TelegramService::findChat(token);
    using Outcome = TelegramService::ChatLookup::Outcome;
    // Every outcome but Found returns from inside the switch, so foundId is written only when
    // there is a chat, and otherwise keeps the caller's empty string.
    switch (lookup.outcome) {
    case Outcome::Refused:
        co_return u"❌ 오류: "_s + lookup.description;
    case Outcome::NoUpdates:
        co_return u"⚠️ 업데이트가 없습니다.\n\n① Telegram에서 생성한 봇(@봇이름)을 "
                  u"검색\n② "
                  u"봇과의 "
                  u"채팅창에서 "
                  u"/start "
                  u"전송\n③ 이 버튼을 다시 클릭"_s;
    case Outcome::NoChat:
        co_return u"⚠️ 개인/그룹 채팅을 찾을 수 없습니다.\n봇(@봇이름)에게 /start 를 보낸 후 다시 시도하세요."_s;
    case Outcome::Found:
        break;
    }
    *foundId = lookup.chatId;
    co_return u"✅ Chat ID 조회 성공!\nID: "_s + lookup.chatId + u"  ("_s + lookup.name +
        u")\n\n[테스트 메시지 전송]으로 확인하세요."_s;
}

// The status of the test message, with a hint for the refusals the user can mend.
QCoro::Task<QString> sendTest(QString token, QString chatId)
{
    const TelegramService::Verdict verdict = co_await TelegramService::sendTestMessage(token, chatId);
    if (verdict.ok)
        co_return u"✅ 연결 성공! 텔레그램에서 메시지를 확인하세요."_s;
    // The hint is picked by case-sensitive substring, and the first match wins. "Bad Request: chat
    // not found" gets the /start hint, "Unauthorized" the token hint, and any other description is
    // shown without one.
    QString hint;
    if (verdict.description.contains(u"chat not found"_s))
        hint = u"\n\n💡 봇(@봇이름)에게 /start 를 보낸 후 [Chat ID 자동 조회]를 클릭하세요."_s;
    else if (verdict.description.contains(u"Unauthorized"_s) || verdict.description.contains(u"token"_s))
        hint = u"\n\n💡 Bot Token이 올바르지 않습니다. @BotFather에서 다시 확인하세요."_s;
    co_return u"❌ 오류: "_s + verdict.description + hint;
}
} // namespace

TelegramPage::TelegramPage(QWidget* parent) : MessengerPage(parent)
{
    auto* guide = new GuideBox(u"Telegram Bot 설정 방법"_s, this);
    guide->setObjectName(u"telegramGuideBox"_s);
    guide->addStep(u"@BotFather 에서 /newbot 명령으로 봇 생성"_s);
    guide->addStep(u"Bot Token 복사 후 아래에 입력"_s);
    guide->addStep(u"내 Telegram에서 생성한 봇(@봇이름)을 검색 → /start 전송"_s);
    guide->addStep(u"[Chat ID 자동 조회] 버튼 클릭"_s);
    guide->addNote(u"내 Chat ID 확인: Telegram에서 @userinfobot 검색 → /start 전송"_s);
    addWidget(guide);

    Card* basic = addSection(u"기본 설정"_s);
    m_enabled = new Switch;
    m_enabled->setObjectName(u"telegramEnabledSwitch"_s);
    basic->addWidget(switchRow(u"Telegram 알림 활성화"_s, m_enabled, basic));
    // refresh asks the service and not the switch, so the line shows whether polling runs, not
    // what the user has just chosen.
    connect(m_enabled, &Switch::clicked, this, &TelegramPage::refresh);

    Card* tokenCard = addSection(u"Bot Token"_s);
    m_botToken =
        addField(tokenCard, u"Bot Token"_s, u"botTokenLineEdit"_s, u"123456789:ABCdefGhIJKlmNoPQRstuVWxyz"_s, true);

    Card* chatCard = addSection(u"Chat ID"_s);
    m_chatId = addField(chatCard, u"Chat ID"_s, u"chatIdLineEdit"_s, u"숫자 ID (예: 123456789, 그룹은 -100…)"_s);
    QPushButton* fetchButton = plainButton(u"Chat ID 자동 조회"_s, u"outlined"_s, u"fetchChatIdButton"_s, chatCard);
    fetchButton->setIcon(lineIcon(Glyph::Search, Theme::Role::Primary));
    // The returned task is dropped here; a QCoro task starts when called and goes on without being
    // awaited.
    connect(fetchButton, &QPushButton::clicked, this, [this] { fetchChatId(); });
    chatCard->addWidget(buttonRow({fetchButton}, chatCard));
    m_action.addHeld(fetchButton);

    Card* testCard = addSection(u"연결 테스트"_s);
    BusyButton* testButton =
        busyButton(u"테스트 메시지 전송"_s, u"filled"_s, u"telegramTestButton"_s, u"테스트 중..."_s, testCard);
    testButton->setIdleIcon(lineIcon(Glyph::Send, Theme::Role::OnColor));
    connect(testButton, &QPushButton::clicked, this, [this] { testTelegram(); });
    testCard->addWidget(buttonRow({testButton}, testCard));
    m_action.addSpinner(testButton);
    m_status.addBox(testCard, u"telegramStatusBox"_s);

    Card* stateCard = addSection(u"봇 수신 상태"_s);
    m_state = addStateLine(stateCard, u"telegramStateLine"_s);
    stateCard->addWidget(note(u"앱이 실행 중이면 텔레그램 메시지를 자동으로 수신합니다.\n\"견적서 작성\", \"거래명세표 "
                              u"등록\" 등 자연어로 입력하면\nAI가 분석해 앱에 자동 등록합니다."_s,
                              stateCard));

    addExamples();
    // Has to come after addStateLine: refresh writes through m_state, which has no initial value
    // in the class.
    refresh();
}

void TelegramPage::addExamples()
{
    Card* examples = addSection(u"지원 명령어"_s);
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
        // The icon keeps its own width at the top, while the stretch of 1 below gives the texts
        // the rest of the row.
        line->addWidget(roleLabel(e.icon, u"guideIcon"_s, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(roleLabel(e.title, u"exampleTitle"_s, row));
        auto* example = roleLabel(e.text, u"exampleText"_s, row);
        // All four rows use this object name, so a search by name has to collect every match to
        // reach a particular one.
        example->setObjectName(u"exampleTextLabel"_s);
        example->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(example);
        line->addLayout(texts, 1);
        examples->addWidget(row);
    }
}

// The receiving state is not touched here; it needs a separate call of refresh.
void TelegramPage::load(const MessengerSettings& stored)
{
    m_botToken->setText(stored.telegram_bot_token);
    m_chatId->setText(stored.telegram_chat_id);
    m_enabled->setChecked(stored.telegram_enabled);
}

void TelegramPage::writeInto(MessengerSettings& settings) const
{
    // Trimmed just as in the two actions, so what is stored equals what was tested: " 123:abc " is
    // sent and saved as "123:abc". Other members of the record stay as they were.
    settings.telegram_bot_token = m_botToken->text().trimmed();
    settings.telegram_chat_id = m_chatId->text().trimmed();
    settings.telegram_enabled = m_enabled->isChecked();
}

void TelegramPage::refresh()
{
    // A snapshot taken at the call. The interval in the text is a literal and not read from the
    // service, so the two have to be changed together.
    const bool polling = TelegramService::isRunning();
    m_state->setState(polling, polling ? u"수신 중 (5초 간격 폴링)"_s : u"중지됨"_s);
}

QCoro::Task<> TelegramPage::fetchChatId()
{
    // Tested before the fields are, so that a second click cannot overwrite the status of the
    // running action with a complaint about an empty token.
    if (m_action.isBusy())
        co_return;
    const QString token = m_botToken->text().trimmed();
    if (token.isEmpty()) {
        m_status.set(u"❌ Bot Token을 먼저 입력하세요."_s);
        co_return;
    }
    // Lives in this coroutine's frame, and the look-up writes to it through a pointer. Awaiting
    // run below keeps the frame, and so the pointer, alive meanwhile.
    QString foundId;
    const bool done = co_await m_action.run(&m_status, u"getUpdates 조회 중..."_s, lookUpChat(token, &foundId),
                                            failedWith(u"❌ 조회 실패: "_s));
    // An empty foundId means that no chat was found, so a chat ID typed by hand is not wiped.
    if (done && !foundId.isEmpty())
        m_chatId->setText(foundId);
}

QCoro::Task<> TelegramPage::testTelegram()
{
    if (m_action.isBusy())
        co_return;
    const QString token = m_botToken->text().trimmed();
    const QString chatId = m_chatId->text().trimmed();
    if (token.isEmpty() || chatId.isEmpty()) {
        m_status.set(u"❌ Bot Token과 Chat ID를 입력하세요."_s);
        co_return;
    }
    // No progress text is passed, unlike in the look-up; the wording for a running test was given
    // to the button in the constructor.
    co_await m_action.run(&m_status, QString(), sendTest(token, chatId), failedWith(u"❌ 연결 실패: "_s));
}
