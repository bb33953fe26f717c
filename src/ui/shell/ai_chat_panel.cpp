/*
 * Runs a chat in which a request goes to an AI service and a usable command in the reply is
 * carried out. send takes the typed text, runSend asks the service with the conversation so far,
 * and handleResponse extracts the command and awaits the method for it. m_messages is both the
 * record of what is drawn and the source of the history sent. A change of m_isLoading or
 * m_needsSetup shows only after render. The panel may be destroyed during an await, so coroutines
 * that use it afterwards hold a QPointer and test it first.
 */
#include "ui/shell/ai_chat_panel.h"

#include "core/business_number.h"
#include "core/errors.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "services/ai/assistant_actions.h"
#include "ui/common/print_document.h"
#include "ui/shell/menu.h"
#include "widgets/dot.h"
#include "widgets/flow_layout.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

using namespace Qt::Literals::StringLiterals;

namespace {
// Includes the bubble's own margins: with 12 on either side, at most 226 remains for the text.
constexpr int bubbleMaxWidth = 250;

// The round badge beside assistant bubbles.
class Avatar : public QWidget {
public:
    Avatar(bool isError, QWidget* parent) : QWidget(parent), m_isError(isError)
    {
        setFixedSize(28, 28);
        setObjectName(isError ? u"errorAvatar"_s : u"assistantAvatar"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(m_isError ? Theme::Role::ErrorBubble : Theme::Role::AssistantNavy));
        // Draws a circle only because the widget's size is fixed to a square.
        painter.drawEllipse(rect());
        painter.setPen(Theme::color(m_isError ? Theme::Role::Danger : Theme::Role::OnColor));
        QFont glyphFont = font();
        glyphFont.setPixelSize(m_isError ? 15 : 14);
        glyphFont.setBold(m_isError);
        painter.setFont(glyphFont);
        painter.drawText(rect(), Qt::AlignCenter, m_isError ? u"!"_s : u"❖"_s);
    }

private:
    bool m_isError;
};

// The text of a bubble. It wraps at word boundaries and, inside a word longer than the bubble (JSON, an address,
// a link), anywhere, so nothing of a message is cut at the bubble's edge; it can be selected and copied as typed.
class BubbleText : public QTextEdit {
public:
    BubbleText(const QString& text, QWidget* parent) : QTextEdit(parent), m_measure(new QTextDocument(this))
    {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Without this, Tab could be kept by the text edit; here it moves on to the next widget.
        setTabChangesFocus(true);
        // The viewport paints no background of its own, so the colour of the surrounding bubble
        // shows through.
        viewport()->setAutoFillBackground(false);
        viewport()->setCursor(Qt::IBeamCursor);
        document()->setDocumentMargin(0);
        // Rich text only for the line height; the message itself is escaped.
        const QString html =
            u"<div style=\"line-height:150%\">"_s + text.toHtmlEscaped().replace(u'\n', u"<br>"_s) + u"</div>"_s;
        setHtml(html);
        // The measuring document needs the same margin, HTML and wrap mode as the shown one; a
        // difference in any of them would give heights that do not fit what is drawn.
        m_measure->setDocumentMargin(0);
        m_measure->setHtml(html);
        QTextOption option = m_measure->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_measure->setDefaultTextOption(option);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The font may change after construction, for instance through a style sheet, so it is
        // copied before every measurement.
        m_measure->setDefaultFont(font());
        m_measure->setTextWidth(width);
        // Rounded up so that the last line keeps its lowest pixels: 40.2 gives 41.
        return qCeil(m_measure->size().height());
    }
    QSize sizeHint() const override
    {
        // As wide as the longest line wants; the bubble's maximum width makes it wrap.
        m_measure->setDefaultFont(font());
        // A width of -1 turns wrapping off, so idealWidth reports the longest line. The extra
        // pixel keeps rounding from wrapping that line: 120.4 becomes 121, then 122.
        m_measure->setTextWidth(-1);
        const int width = qCeil(m_measure->idealWidth()) + 1;
        return {width, heightForWidth(width)};
    }
    // The height follows the width the layout gives (heightForWidth); a narrow minimum must not ask for the height
    // that width would take, or the list grows by it.
    QSize minimumSizeHint() const override { return {24, fontMetrics().lineSpacing()}; }

protected:
    // The list around scrolls; the bubble never does.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    // A new font or style changes how the text wraps, so the layout has to be told to ask for the
    // size again.
    void changeEvent(QEvent* event) override
    {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            updateGeometry();
    }

private:
    // A second copy of the message, used only for measuring. The layout may try several widths,
    // and setting them on the shown document would disturb the width QTextEdit manages there.
    // Being behind a pointer, it can be changed from the const size methods.
    QTextDocument* m_measure;
};

// Makes a new effect for each call, because a graphics effect can sit on one widget only; sharing
// it would take it away from the earlier bubble.
QGraphicsDropShadowEffect* faintShadow(QWidget* owner)
{
    auto* shadow = new QGraphicsDropShadowEffect(owner);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(Theme::color(Theme::Role::BubbleShadow));
    return shadow;
}

// One message: user at the right in blue, assistant at the left behind its avatar, failures in red.
QWidget* messageBubble(const AiMessage& message, QWidget* parent)
{
    const bool isUser = message.role == u"user"_s;
    // The role is tested first, so isError counts only for messages that are not the user's. The
    // word also forms the property values below: "error" gives "errorBubble" and
    // "errorBubbleText", so code or styles that select on them depend on it.
    const QString kind = isUser ? u"user"_s : (message.isError ? u"error"_s : u"assistant"_s);

    auto* row = new QWidget(parent);
    row->setObjectName(u"messageBubble"_s);
    row->setProperty("messageKind", kind);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* bubble = new QFrame(row);
    // The conversion to QString matters where + yields a string builder, a type that cannot be
    // stored as a plain string in the property's QVariant.
    bubble->setProperty("role", QString(kind + u"Bubble"_s));
    bubble->setMaximumWidth(bubbleMaxWidth);
    bubble->setGraphicsEffect(faintShadow(bubble));
    auto* bubbleLayout = new QVBoxLayout(bubble);
    bubbleLayout->setContentsMargins(12, 8, 12, 8);
    auto* text = new BubbleText(message.content, bubble);
    text->setObjectName(u"bubbleTextEdit"_s);
    text->setProperty("role", QString(kind + u"BubbleText"_s));
    text->setAccessibleName(message.content);
    bubbleLayout->addWidget(text);

    // The side of the stretch decides the alignment: in front it pushes the bubble to the right,
    // behind it leaves avatar and bubble at the left.
    if (isUser) {
        layout->addStretch(1);
        layout->addWidget(bubble);
    } else {
        layout->addWidget(new Avatar(message.isError, row), 0, Qt::AlignTop);
        layout->addWidget(bubble);
        layout->addStretch(1);
    }
    return row;
}

// The assistant's avatar and three pulsing dots while a request is handled.
QWidget* thinkingBubble(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"thinkingBubble"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new Avatar(false, row), 0, Qt::AlignTop);
    auto* bubble = new QFrame(row);
    bubble->setProperty("role", u"assistantBubble"_s);
    bubble->setGraphicsEffect(faintShadow(bubble));
    auto* dots = new QHBoxLayout(bubble);
    dots->setContentsMargins(14, 12, 14, 12);
    dots->setSpacing(5);
    for (int delay : {0, 200, 400})
        dots->addWidget(new Dot(delay, bubble));
    layout->addWidget(bubble);
    layout->addStretch(1);
    return row;
}

// Ollama passes without a key, every other provider needs one, and missing settings fail before
// anything is read from them. runSend relies on a true result when it dereferences m_settings.
bool settingsUsable(const std::optional<AiSettings>& settings)
{
    return settings && (!settings->api_key.isEmpty() || settings->provider == u"ollama"_s);
}

// An unknown type gives -1 from indexOf, which is raised to 0, so the first list is opened instead
// of an invalid one.
int documentListIndex(const QString& docType)
{
    return std::max(0, int(Menu::documentTypes().indexOf(docType)));
}
} // namespace

const QString AiChatPanel::greeting =
    u"안녕하세요! ZelvoAI,vada AI 어시스턴트입니다.\n\n화면 이동, 문서 작성, 거래처 등록 등을 자연어로 "
    "도와드립니다.\n\n예시:\n• \"견적서 화면으로 이동해줘\"\n• \"ABC회사 노트북 2대 150만원 견적서 작성\"\n• "
    "\"거래처 등록해줘\""_s;

// A chip's text is sent word for word as the user's message, and its position here numbers the
// chip's object name, starting with suggestionChip0.
const QStringList AiChatPanel::suggestions = {u"견적서 열어줘"_s, u"매출조회 이동"_s, u"거래처 관리"_s, u"AI 설정"_s,
                                              u"사용법 알려줘"_s};

// One object serves all panels and is returned by reference. Its values are read at each use, so a
// change also affects panels that are already open, from their next wait on.
AiChatPanel::Timing& AiChatPanel::timing()
{
    static Timing value;
    return value;
}

AiChatPanel::AiChatPanel(AiPanelHooks hooks, QWidget* parent) : QFrame(parent), m_hooks(std::move(hooks))
{
    setObjectName(u"aiChatPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"aiMessageScrollArea"_s);
    // Lets the list follow the width of the viewport, which the bubbles need for wrapping and for
    // their left or right alignment.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(m_scroll);
    list->setObjectName(u"aiMessageList"_s);
    m_messageLayout = new QVBoxLayout(list);
    m_messageLayout->setContentsMargins(12, 12, 12, 12);
    m_messageLayout->setSpacing(10);
    // This stretch stays the last item of the layout and keeps a short conversation at the top.
    // appendBubble and render count on it when they insert at count() - 1.
    m_messageLayout->addStretch(1);
    m_scroll->setWidget(list);
    // Word-wrapped bubbles settle their heights a little later; the running scroll follows the growing end.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running)
            m_scrollAnimation->setEndValue(maximum);
    });
    layout->addWidget(m_scroll, 1);

    layout->addWidget(buildSuggestions());
    layout->addWidget(buildInputRow());

    // The greeting is a normal assistant message, so it is also part of the history sent with each
    // request.
    m_messages.append({u"assistant"_s, greeting, false});
    appendBubble(m_messages.last());
    // Must follow the build methods, since render uses the warning label and the send button they
    // create.
    render();
}

AiChatPanel::~AiChatPanel() = default;

QWidget* AiChatPanel::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(u"aiPanelHeader"_s);
    header->setFixedHeight(48);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(u"❖"_s, header);
    icon->setObjectName(u"aiPanelIconLabel"_s);
    row->addWidget(icon);
    auto* title = new QLabel(u"AI 어시스턴트"_s, header);
    title->setObjectName(u"aiPanelTitleLabel"_s);
    row->addWidget(title);
    row->addStretch(1);
    m_setupWarning = new QLabel(u"⚠"_s, header);
    m_setupWarning->setObjectName(u"aiSetupWarningLabel"_s);
    m_setupWarning->setToolTip(u"AI 설정이 필요합니다"_s);
    m_setupWarning->setAccessibleName(u"AI 설정이 필요합니다"_s);
    // Stays hidden until the settings have been read, because m_needsSetup starts as false.
    m_setupWarning->hide();
    row->addWidget(m_setupWarning);
    return header;
}

QWidget* AiChatPanel::buildSuggestions()
{
    // The chips wrap onto a second line rather than running out of the panel, so every one is in sight and in
    // reach of the pointer and of Tab.
    auto* strip = new QWidget(this);
    strip->setObjectName(u"aiSuggestionStrip"_s);
    strip->setAttribute(Qt::WA_StyledBackground);
    auto* row = new FlowLayout(strip, 6);
    row->setContentsMargins(12, 6, 12, 6);
    for (int i = 0; i < suggestions.size(); ++i) {
        auto* chip = new QPushButton(suggestions.at(i), strip);
        chip->setObjectName(u"suggestionChip%1"_s.arg(i));
        chip->setProperty("role", u"suggestionChip"_s);
        chip->setCursor(Qt::PointingHandCursor);
        // The chip takes the same path as typed text, through the input field, so a draft standing
        // there is replaced and then cleared.
        connect(chip, &QPushButton::clicked, this, [this, text = suggestions.at(i)] {
            // Chips stay usable while a request runs; they start a request of their own.
            m_input->setText(text);
            send();
        });
        row->addWidget(chip);
    }
    return strip;
}

QWidget* AiChatPanel::buildInputRow()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(u"aiInputRow"_s);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(8);
    m_input = new QLineEdit(frame);
    m_input->setObjectName(u"aiInputLineEdit"_s);
    m_input->setPlaceholderText(u"메시지를 입력하세요..."_s);
    // Return is ignored during a request and the typed text stays in the field. The test sits here
    // and not in send, because the chips call send at any time; the send button is disabled by
    // render instead.
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        if (!m_isLoading)
            send();
    });
    row->addWidget(m_input, 1);
    m_sendButton = new QPushButton(u"➤"_s, frame);
    m_sendButton->setObjectName(u"aiSendButton"_s);
    m_sendButton->setToolTip(u"보내기"_s);
    m_sendButton->setAccessibleName(u"보내기"_s);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    connect(m_sendButton, &QPushButton::clicked, this, &AiChatPanel::send);
    row->addWidget(m_sendButton);
    return frame;
}

void AiChatPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Show events come again whenever the panel is hidden and shown, but the settings are read
    // only the first time. The flag is set before the read starts, so a second show during the
    // read does not start another.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    loadSettings();
    m_input->setFocus();
}

QCoro::Task<> AiChatPanel::loadSettings()
{
    QPointer<AiChatPanel> self(this);
    std::optional<AiSettings> settings;
    try {
        settings = co_await DbHelper::getAiSettings();
    } catch (const AppError&) {
        // Unreadable settings count as missing: every send then asks for them.
    }
    // The panel may have been closed during the read; from here on members are used.
    if (!self)
        co_return;
    m_settings = settings;
    m_needsSetup = !settingsUsable(settings);
    // Means that the read has ended, not that it succeeded: after a failure m_settings is empty
    // and m_needsSetup is true.
    m_settingsLoaded = true;
    render();
    emit settingsRead();
}

void AiChatPanel::send()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty())
        return;
    // Cleared before the request starts, so the next message can be typed while this one is being
    // answered.
    m_input->clear();
    runSend(text);
}

QCoro::Task<> AiChatPanel::runSend(QString text)
{
    QPointer<AiChatPanel> self(this);
    // Added before the history is built below, so the request ends with the user's new message.
    addUserMessage(text);
    m_isLoading = true;
    render();
    scrollToBottom();

    // No request is made in this case, but the code still runs on to the common end, so
    // sendFinished is emitted here too.
    if (!settingsUsable(m_settings)) {
        m_isLoading = false;
        addMessage(u"AI 설정이 필요합니다.\n회사정보 > AI설정 메뉴에서 API 키를 등록하세요."_s, true);
    } else {
        try {
            // The screen is asked for at each send, so the prompt names the one open now. An empty
            // callback gives an empty name, as calling it would throw.
            const QString prompt = AiService::buildSystemPrompt(m_hooks.screenName ? m_hooks.screenName() : QString());
            // Failures are left out, so the service never gets them as its own words. Progress and
            // result notes stay in, since they are assistant messages without the error flag.
            QList<AiMessage> history;
            for (const AiMessage& message : std::as_const(m_messages))
                if (!message.isError)
                    history.append(message);
            const QString reply = co_await AiService::chat(history, *m_settings, prompt);
            // Has to come before handleResponse, which is a member and adds messages at once.
            if (!self)
                co_return;
            co_await handleResponse(reply);
        } catch (const std::exception& error) {
            // Catches failures of the request itself; the command methods report their own
            // exceptions and do not pass them on.
            if (self)
                addMessage(u"오류가 발생했습니다: "_s + errorText(error), true);
        }
        if (!self)
            co_return;
    }
    m_isLoading = false;
    render();
    scrollToBottom();
    // Reached after failures as well, but not when the panel has gone, where the coroutine returns
    // earlier.
    emit sendFinished();
}

QCoro::Task<> AiChatPanel::handleResponse(QString reply)
{
    const Assistant::Extraction extraction = Assistant::extractCommand(reply);
    const Assistant::Command& command = extraction.command;
    const bool usable = extraction.outcome == Assistant::Extraction::Found;
    // A negative index would pass the upper bounds tested below and reach names.at, so such a
    // command is treated as no command and the reply is shown as it came.
    const bool negativeIndex =
        command.action == Assistant::Action::Navigate && (command.topIdx < 0 || command.sideIdx < 0);
    if (!usable || negativeIndex || command.action == Assistant::Action::None ||
        command.action == Assistant::Action::Other) {
        addMessage(reply);
        co_return;
    }

    switch (command.action) {
    case Assistant::Action::Navigate: {
        // Stays the "unknown" label when either index is beyond its bound. With topIdx 1 and
        // sideIdx 99, for example, names.size() stops the look-up. Only the label depends on this;
        // the callback gets both indexes unchanged.
        QString label = u"알 수 없음"_s;
        if (command.topIdx <= 4) {
            const QList<QString>& names = Menu::screenNames(command.topIdx);
            if (command.sideIdx < names.size())
                label = names.at(command.sideIdx);
        }
        addMessage(u"["_s + label + u"] 화면으로 이동합니다."_s);
        navigateLater(command.topIdx, command.sideIdx);
        break;
    }
    case Assistant::Action::Answer:
        // An answer command without a text shows the whole reply, so the user still sees
        // something.
        addMessage(command.text.value_or(reply));
        break;
    case Assistant::Action::CreateDoc:
        co_await createDoc(command);
        break;
    case Assistant::Action::CreatePartner:
        co_await createPartner(command);
        break;
    case Assistant::Action::RegisterInvoice:
        co_await registerInvoice(command);
        break;
    case Assistant::Action::PrintDoc:
        co_await printDoc(command);
        break;
    // Both have already returned above; they are spelled out because the switch has no default.
    case Assistant::Action::None:
    case Assistant::Action::Other:
        break;
    }
}

void AiChatPanel::navigateLater(int topIdx, int sideIdx)
{
    const auto navigate = m_hooks.onNavigate;
    // The panel is the timer's context object, so closing it within the delay cancels the
    // navigation. The callback is copied into the lambda and may be empty.
    QTimer::singleShot(timing().navigateDelay, this, [navigate, topIdx, sideIdx] {
        if (navigate)
            navigate(topIdx, sideIdx);
    });
}

QCoro::Task<> AiChatPanel::createDoc(Assistant::Command command)
{
    // Copies: the stored document must still refresh the lists when the panel is closed meanwhile.
    const AiPanelHooks hooks = m_hooks;
    QPointer<AiChatPanel> self(this);
    addMessage(command.docType + u" 작성 중..."_s);
    try {
        const AssistantActions::CreatedDocument created = co_await AssistantActions::createDocument(command);
        // Called directly and not through navigateLater, whose timer would end with the panel. The
        // list is chosen by the type of the stored document, not by the one in the command.
        if (hooks.onNavigate)
            hooks.onNavigate(1, documentListIndex(created.document.doc_type));
        if (hooks.onDocCreated)
            hooks.onDocCreated();
        // Only the report needs the panel, so this test comes after the callbacks; placed earlier,
        // it would leave the lists stale when the panel is closed.
        if (!self)
            co_return;
        addMessage(u"✅ "_s + created.document.doc_type + u" 등록 완료!\n문서번호: "_s + created.document.doc_no +
                   u"\n거래처: "_s + created.document.customer_name + u"\n품목: "_s +
                   QString::number(created.lines.size()) + u"개\n공급가액: "_s + fmtAmount(created.supply) +
                   u"원\n세액: "_s + fmtAmount(created.tax) + u"원\n합계: "_s + fmtAmount(created.total) + u"원"_s);
    } catch (const std::exception& error) {
        if (self)
            addMessage(u"문서 등록 오류: "_s + errorText(error), true);
    }
}

QCoro::Task<> AiChatPanel::createPartner(Assistant::Command command)
{
    // Copied as in createDoc, because the callbacks below run even if the panel is destroyed
    // during the insert.
    const AiPanelHooks hooks = m_hooks;
    QPointer<AiChatPanel> self(this);
    try {
        // Refers into the command parameter, which the coroutine's frame owns, so it stays valid
        // across the await.
        const Partner& partner = command.partner;
        co_await DbHelper::insertPartner(partner);
        // Guards the message alone; the callbacks after it run either way, as the partner has been
        // stored.
        if (self) {
            QString message = u"✅ 거래처가 등록되었습니다!\n\n상호: "_s + partner.name + u"\n사업자번호: "_s +
                              partner.business_no + u"\n대표자: "_s + partner.rep_name + u"\n주소: "_s +
                              partner.address + u"\n전화: "_s + partner.phone;
            // Stored as given all the same; the user learns that the number fails the check.
            if (BusinessNumber::needsWarning(partner.business_no))
                message += u"\n"_s + BusinessNumber::warningText();
            addMessage(message);
        }
        if (hooks.onPartnerCreated)
            hooks.onPartnerCreated();
        if (hooks.onNavigate)
            hooks.onNavigate(3, 0);
    } catch (const std::exception& error) {
        if (self)
            addMessage(u"거래처 등록 중 오류가 발생했습니다: "_s + errorText(error), true);
    }
}

QCoro::Task<> AiChatPanel::registerInvoice(Assistant::Command command)
{
    const AiPanelHooks hooks = m_hooks;
    QPointer<AiChatPanel> self(this);
    addMessage(u"📋 "_s + command.docNo + u" → "_s + command.direction + u" 등록 중..."_s);
    try {
        const auto registered = co_await AssistantActions::registerInvoice(command.docNo, command.direction);
        // An empty result is turned into an exception so that it skips the callbacks and is
        // reported by the same handler as other failures.
        if (!registered)
            throw AppError(Assistant::documentNotFoundMessage(command.docNo));
        if (hooks.onNavigate)
            hooks.onNavigate(0, 0);
        if (hooks.onInvoiceRegistered)
            hooks.onInvoiceRegistered();
        if (!self)
            co_return;
        // The amounts reported are those of the source document named in the command.
        const Document& source = registered->source;
        addMessage(u"✅ "_s + command.direction + u" 등록 완료!\n문서: "_s + command.docNo + u"\n거래처: "_s +
                   source.customer_name + u"\n공급가: "_s + fmtAmount(source.supply_amount) + u"원\n세액: "_s +
                   fmtAmount(source.tax_amount) + u"원\n합계: "_s + fmtAmount(source.total_amount) +
                   u"원\n\n계산서 > 발행 > 미발행 목록에서 확인하세요."_s);
    } catch (const std::exception& error) {
        if (self)
            addMessage(u"등록 오류: "_s + errorText(error), true);
    }
}

QCoro::Task<> AiChatPanel::printDoc(Assistant::Command command)
{
    const AiPanelHooks hooks = m_hooks;
    QPointer<AiChatPanel> self(this);
    addMessage(u"🖨️ 문서를 준비 중입니다..."_s);
    try {
        const std::optional<Document> found = co_await DbHelper::getDocumentByNo(command.docNo);
        if (!found)
            throw AppError(Assistant::documentNotFoundMessage(command.docNo));
        // A copy, because a conversion below replaces it with the new document, while the lines
        // remain those read for the original.
        Document document = *found;
        const QList<DocumentItem> lines = co_await DbHelper::getDocumentItems(*document.id);

        const QString target = command.targetDocType;
        // Converts only when another type is asked for. A 견적서 with target 거래명세표 is converted
        // first; with target 견적서 or none it is printed as it stands.
        if (!target.isEmpty() && target != document.doc_type) {
            document = co_await AssistantActions::convertDocument(document, lines, target);
            // The converted document is already stored, so the callbacks run before the panel is
            // tested.
            if (hooks.onNavigate)
                hooks.onNavigate(1, documentListIndex(target));
            if (hooks.onDocCreated)
                hooks.onDocCreated();
            if (!self)
                co_return;
            addMessage(u"✅ "_s + target + u" ("_s + document.doc_no + u") 등록 완료\n목록에 반영 중..."_s);
            // Suspends the coroutine without blocking the event loop, so the window stays
            // responsive; the panel may also be closed meanwhile, hence the test after it.
            co_await QCoro::sleepFor(timing().printDelay);
            if (!self)
                co_return;
        }
        // Needed for the path without a conversion, where nothing has tested the panel since the
        // two database reads.
        if (!self)
            co_return;
        addMessage(u"🖨️ 인쇄 창을 엽니다..."_s);
        const std::optional<CompanyInfo> company = co_await DbHelper::getCompanyInfo();
        if (!self)
            co_return;
        // print gets the bare pointer to the panel, so the test just above has to stay directly
        // before this call.
        co_await DocumentPrint::print(company, document, lines, self.data());
        if (self)
            addMessage(u"✅ 인쇄 완료"_s);
    } catch (const std::exception& error) {
        if (self)
            addMessage(u"프린트 오류: "_s + errorText(error), true);
    }
}

// Neither renders nor scrolls; during a send, runSend does both once the command is done.
void AiChatPanel::addMessage(const QString& text, bool isError)
{
    m_messages.append({u"assistant"_s, text, isError});
    appendBubble(m_messages.last());
}

void AiChatPanel::addUserMessage(const QString& text)
{
    m_messages.append({u"user"_s, text, false});
    appendBubble(m_messages.last());
}

void AiChatPanel::appendBubble(const AiMessage& message)
{
    // Bubbles go above the thinking bubble and the closing stretch.
    int position = m_messageLayout->count() - 1;
    // With three messages, the thinking bubble and the stretch, the new bubble goes to index 3,
    // where the thinking bubble was. Without a thinking bubble, count() is 4 and the index is
    // again 3.
    if (m_thinking)
        position = m_messageLayout->indexOf(m_thinking);
    m_messageLayout->insertWidget(position, messageBubble(message, m_messageLayout->parentWidget()));
}

void AiChatPanel::render()
{
    m_setupWarning->setVisible(m_needsSetup);
    // Only the button is disabled; the input field and the chips stay usable during a request.
    m_sendButton->setEnabled(!m_isLoading);
    if (m_isLoading && !m_thinking) {
        m_thinking = thinkingBubble(m_messageLayout->parentWidget());
        m_messageLayout->insertWidget(m_messageLayout->count() - 1, m_thinking);
    } else if (!m_isLoading && m_thinking) {
        // Deleting the widget also takes it out of the layout. The pointer is a raw one, so it
        // must be cleared for the next request to make a new bubble.
        delete m_thinking;
        m_thinking = nullptr;
    } else if (m_thinking) {
        // Keep it after the newest message.
        m_messageLayout->removeWidget(m_thinking);
        // The count is taken after the removal: of 5 items 4 remain, and index 3 puts the bubble
        // just in front of the stretch.
        m_messageLayout->insertWidget(m_messageLayout->count() - 1, m_thinking);
    }
}

void AiChatPanel::scrollToBottom()
{
    // After the next frame, when the new bubbles have their heights.
    QTimer::singleShot(0, this, [this] {
        if (!m_scroll->isVisible())
            return;
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Stopping also disposes of the old animation because of the DeleteWhenStopped flag below.
        // The QPointer turns null when one has finished and been deleted, so no stale pointer is
        // used here.
        if (m_scrollAnimation)
            m_scrollAnimation->stop();
        m_scrollAnimation = new QPropertyAnimation(bar, "value", this);
        m_scrollAnimation->setDuration(int(timing().scrollDuration.count()));
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        m_scrollAnimation->setStartValue(bar->value());
        // The maximum as known now; if the bubbles grow while the animation runs, the rangeChanged
        // handler in the constructor moves this end value.
        m_scrollAnimation->setEndValue(bar->maximum());
        m_scrollAnimation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Returns the bare number; the messages above append the 원 themselves.
QString AiChatPanel::fmtAmount(qint64 amount)
{
    return fmtNum(amount);
}
