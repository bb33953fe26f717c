#pragma once

#include <QColor>
#include <QString>

class QApplication;

// Every colour of the application, by named role, and the one stylesheet built from them. Widgets and screens
// ask for a role; no other file writes a colour value.
namespace Theme {
enum class Role {
    Primary,         // seed colour: filled buttons, links, selected tabs, blue figures
    PrimaryHover,    // filled button under the pointer
    PrimaryTint,     // selected segment, selected table row, chosen suggestion
    FocusRing,       // focus ring around filled buttons and switches
    Success,         // green: success notices, highlighted figures, "영세" badge
    Danger,          // red: failure notices, "삭제", red figures
    Warning,         // amber: "미발행" badge
    Note,            // orange: explanatory notes in dialogs
    Secondary,       // grey: muted texts, "면세" and "종이" badges
    BlueGrey,        // status texts and captions
    Text,            // titles and strong body text
    TextMuted,       // tab labels, table headings, field labels
    NearBlack,       // text on amber
    OnColor,         // text on coloured fills
    Black,           // plain black figures
    Window,          // window background, table heading row, light bands
    Surface,         // cards, dialogs, tables, inputs
    Navy,            // top bar and sidebar
    NavyLight,       // highlighted sidebar tile
    NavAccent,       // underline of the selected top-menu group
    OnNavy,          // dimmed top-menu text
    OnNavyTile,      // dimmed sidebar tile text
    OnNavySection,   // sidebar section headings
    OnNavyOutline,   // outline of the AI toggle
    Border,          // thin borders and dividers of panels
    Divider,         // lines under bands and titles
    CardBorder,      // outline of cards
    InputBorder,     // outline of text fields
    Hover,           // row under the pointer, table grid
    FilterBand,      // light grey filter band of the summary table
    TotalsBand,      // light blue band of a totals line
    SwitchOff,       // track of a switch that is off
    NavyText,        // dialog section labels
    GrandTotal,      // the highlighted grand total of an entry dialog
    SupplierOutline, // outline of the supplier box in the document dialog
    Teal,            // the print action
    SuccessTint,     // light green fill of "사용" badges and green cards
    SuccessDark,     // dark green text on SuccessTint
    DangerTint,      // light red: rows below safety stock, red badges and cards
    NoteTint,        // light orange fill of safety-stock badges and orange cards
    SecondaryTint,   // light grey fill of "미사용" and zero-stock badges
    Purple,          // transfer button, amount cards
    PurpleTint,      // light purple card fill
    DeepPurple,      // amount card of issues
    AssistantNavy,   // the assistant's avatar and the chat panel's header
    ErrorBubble,     // light red fill of a failed step in the chat
    ErrorBubbleText, // dark red text on ErrorBubble
    ChatBackground,  // light grey behind the conversation
    BubbleShadow,    // faint shadow under chat bubbles
    Indigo,          // the KakaoTalk direct connection's heading line
    GuideTint,       // light blue fill of step-by-step guide boxes
};

QColor color(Role role);
// "#AARRGGBB" for a widget's own stylesheet rule.
QString css(Role role);

// The colours of a badge: its fill and its text.
struct BadgeColors {
    QColor background;
    QColor text;
};
// Invoice type: "과세" blue, "영세" green, anything else grey; white text.
BadgeColors typeBadge(const QString& type);
// Issue type: "전자" blue, "종이" grey, anything else amber; the text from issueTextColor.
BadgeColors issueBadge(const QString& issueType);
// Near-black for exactly "미발행", white for every other value.
QColor issueTextColor(const QString& issueType);

// The application's palette and stylesheet.
void apply(QApplication& app);
// The stylesheet with every colour token replaced, for tests and tools.
QString styleSheet();
} // namespace Theme
