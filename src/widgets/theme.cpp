/*
 * Turns roles into colours, and one table of colours into the stylesheet text the application runs
 * on. color() looks a role up in entries(), css() writes the result as text, and the badge
 * functions pick roles and go through color() too. styleSheet() walks the same table to fill the
 * @{token} places in rules, and apply() hands that text and a palette to the application. A
 * changed table value therefore reaches painted widgets, badges, palette and stylesheet together.
 * Table and rules are constant, so no function here depends on an earlier call.
 */
#include "widgets/theme.h"

#include <QApplication>
#include <QHash>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;

namespace Theme {
namespace {
// One row ties three things together: role is the key for color(), token the key for styleSheet(),
// and color the value both deliver. A new colour needs a Role in theme.h and a row here; the
// compiler does not notice a missing row. Rows can stand in any order, since the lookups go by key
// and not by position.
struct Entry {
    // Has to be unique: color() stops at the first row with the role. A second row's own colour
    // would not reach the stylesheet either, because styleSheet() fills its token through
    // css(role), not from the row's color.
    Role role;
    // Matched exactly, case included, so @{onnavy} finds neither onNavy nor onNavyTile. It must
    // not contain '}', because styleSheet() ends a token at the first one.
    QString token; // written as @{token} in the stylesheet
    // Opaque unless a fourth argument gives the alpha, from 0 to 255: nearBlack with 222 covers
    // about 87 percent (222 / 255), onNavyOutline with 90 about 35 percent.
    QColor color;
};

// The one table of colour values.
const QList<Entry>& entries()
{
    // Built on the first call and kept for the rest of the run, so the returned reference and
    // views into the tokens stay valid. Some values stand under two roles: 0D1B33 is both
    // GrandTotal and AssistantNavy, E9ECEF both Divider and SecondaryTint. Changing one row leaves
    // its twin as it was.
    static const QList<Entry> table = {
        {Role::Primary, u"primary"_s, QColor(0x0D, 0x6E, 0xFD)},
        {Role::PrimaryHover, u"primaryHover"_s, QColor(0x0B, 0x5E, 0xD7)},
        {Role::PrimaryTint, u"primaryTint"_s, QColor(0xE7, 0xF0, 0xFF)},
        {Role::FocusRing, u"focusRing"_s, QColor(0x05, 0x2C, 0x65)},
        {Role::Success, u"success"_s, QColor(0x19, 0x87, 0x54)},
        {Role::Danger, u"danger"_s, QColor(0xDC, 0x35, 0x45)},
        {Role::Warning, u"warning"_s, QColor(0xFF, 0xC1, 0x07)},
        {Role::Note, u"note"_s, QColor(0xFD, 0x7E, 0x14)},
        {Role::Secondary, u"secondary"_s, QColor(0x6C, 0x75, 0x7D)},
        {Role::BlueGrey, u"blueGrey"_s, QColor(0x60, 0x7D, 0x8B)},
        {Role::Text, u"text"_s, QColor(0x21, 0x25, 0x29)},
        {Role::TextMuted, u"textMuted"_s, QColor(0x49, 0x50, 0x57)},
        {Role::NearBlack, u"nearBlack"_s, QColor(0, 0, 0, 222)},
        {Role::OnColor, u"onColor"_s, QColor(Qt::white)},
        {Role::Black, u"black"_s, QColor(Qt::black)},
        {Role::Window, u"window"_s, QColor(0xF8, 0xF9, 0xFA)},
        {Role::Surface, u"surface"_s, QColor(Qt::white)},
        {Role::Navy, u"navy"_s, QColor(0x1B, 0x26, 0x3B)},
        {Role::NavyLight, u"navyLight"_s, QColor(0x2C, 0x3E, 0x5C)},
        {Role::NavAccent, u"navAccent"_s, QColor(0x6E, 0xA8, 0xFE)},
        {Role::OnNavy, u"onNavy"_s, QColor(255, 255, 255, 150)},
        {Role::OnNavyTile, u"onNavyTile"_s, QColor(255, 255, 255, 160)},
        {Role::OnNavySection, u"onNavySection"_s, QColor(255, 255, 255, 110)},
        {Role::OnNavyOutline, u"onNavyOutline"_s, QColor(255, 255, 255, 90)},
        {Role::Border, u"border"_s, QColor(0xDE, 0xE2, 0xE6)},
        {Role::Divider, u"divider"_s, QColor(0xE9, 0xEC, 0xEF)},
        {Role::CardBorder, u"cardBorder"_s, QColor(0xE3, 0xE6, 0xEA)},
        {Role::InputBorder, u"inputBorder"_s, QColor(0xCE, 0xD4, 0xDA)},
        {Role::Hover, u"hover"_s, QColor(0xF1, 0xF3, 0xF5)},
        {Role::FilterBand, u"filterBand"_s, QColor(0xF0, 0xF0, 0xF0)},
        {Role::TotalsBand, u"totalsBand"_s, QColor(0xF0, 0xF4, 0xFF)},
        {Role::SwitchOff, u"switchOff"_s, QColor(0xAD, 0xB5, 0xBD)},
        {Role::NavyText, u"navyText"_s, QColor(0x1A, 0x22, 0x36)},
        {Role::GrandTotal, u"grandTotal"_s, QColor(0x0D, 0x1B, 0x33)},
        {Role::SupplierOutline, u"supplierOutline"_s, QColor(0xC5, 0xD5, 0xF5)},
        {Role::Teal, u"teal"_s, QColor(0x00, 0x96, 0x88)},
        {Role::SuccessTint, u"successTint"_s, QColor(0xE8, 0xF5, 0xE9)},
        {Role::SuccessDark, u"successDark"_s, QColor(0x1B, 0x5E, 0x20)},
        {Role::DangerTint, u"dangerTint"_s, QColor(0xFD, 0xEC, 0xEE)},
        {Role::NoteTint, u"noteTint"_s, QColor(0xFF, 0xF3, 0xE0)},
        {Role::SecondaryTint, u"secondaryTint"_s, QColor(0xE9, 0xEC, 0xEF)},
        {Role::Purple, u"purple"_s, QColor(0x6F, 0x42, 0xC1)},
        {Role::PurpleTint, u"purpleTint"_s, QColor(0xF3, 0xEE, 0xFB)},
        {Role::DeepPurple, u"deepPurple"_s, QColor(0x4A, 0x14, 0x8C)},
        {Role::AssistantNavy, u"assistantNavy"_s, QColor(0x0D, 0x1B, 0x33)},
        {Role::ErrorBubble, u"errorBubble"_s, QColor(0xFF, 0xEB, 0xEE)},
        {Role::ErrorBubbleText, u"errorBubbleText"_s, QColor(0xB7, 0x1C, 0x1C)},
        {Role::ChatBackground, u"chatBackground"_s, QColor(0xF0, 0xF2, 0xF5)},
        {Role::BubbleShadow, u"bubbleShadow"_s, QColor(0, 0, 0, 30)},
        {Role::Indigo, u"indigo"_s, QColor(0x3F, 0x51, 0xB5)},
        {Role::GuideTint, u"guideTint"_s, QColor(0xF3, 0xF7, 0xFE)},
    };
    return table;
}

// Rules keyed by object names and properties; colours only as @{token}. Weights are normal or bold, the two faces
// the typeface ships with: any other weight draws the same and only costs another font engine. The shell and the
// first screen keep to 13 px and 18 px bold for the same reason.
const QString rules = uR"(
QWidget#homeShell { background: @{window}; }
QFrame#topBar, QFrame#sideBar { background: @{navy}; }
QLabel#brandLabel { color: @{onColor}; font-weight: bold; font-size: 18px; }
QPushButton[role="topMenu"] { color: @{onNavy}; background: transparent; border: none;
    border-bottom: 2px solid transparent; padding: 0 14px; font-size: 13px; }
QPushButton[role="topMenu"][selected="true"] { color: @{onColor}; font-weight: bold; border-bottom: 2px solid @{navAccent}; }
QPushButton#aiToggleButton { color: @{onColor}; background: transparent; border: 1px solid @{onNavyOutline};
    border-radius: 6px; padding: 4px 12px; }
QPushButton#aiToggleButton[open="true"] { background: @{primary}; border-color: @{primary}; }
QLabel[role="sideSection"] { color: @{onNavySection}; font-weight: bold; font-size: 13px; padding: 14px 16px 4px 16px; }
QPushButton[role="navTile"] { color: @{onNavyTile}; background: transparent; border: none;
    text-align: left; padding: 8px 16px; font-size: 13px; border-radius: 6px; }
QPushButton[role="navTile"][selected="true"] { color: @{onColor}; background: @{navyLight}; }
QFrame#aiPanelArea { background: @{surface}; border-left: 1px solid @{border}; }
QFrame#aiChatPanel { background: @{chatBackground}; }
QFrame#aiPanelHeader { background: @{assistantNavy}; }
QLabel#aiPanelTitleLabel { color: @{onColor}; font-weight: bold; font-size: 14px; }
QLabel#aiPanelIconLabel { color: @{onColor}; font-size: 16px; }
QLabel#aiSetupWarningLabel { color: @{note}; font-size: 16px; }
QWidget#aiMessageList, QWidget#aiSuggestionStrip { background: @{chatBackground}; }
QFrame[role="userBubble"] { background: @{primary}; border-top-left-radius: 12px; border-top-right-radius: 2px;
    border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }
QFrame[role="assistantBubble"] { background: @{surface}; border-top-left-radius: 2px; border-top-right-radius: 12px;
    border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }
QFrame[role="errorBubble"] { background: @{errorBubble}; border-top-left-radius: 2px; border-top-right-radius: 12px;
    border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }
QTextEdit[role="userBubbleText"] { color: @{onColor}; font-size: 13px; background: transparent; }
QTextEdit[role="assistantBubbleText"] { color: @{text}; font-size: 13px; background: transparent; }
QTextEdit[role="errorBubbleText"] { color: @{errorBubbleText}; font-size: 13px; background: transparent; }
QPushButton[role="suggestionChip"] { background: @{surface}; color: @{primary}; border: 1px solid @{border};
    border-radius: 12px; padding: 3px 10px; font-size: 12px; }
QPushButton[role="suggestionChip"]:focus { border-color: @{primary}; }
QFrame#aiInputRow { background: @{surface}; border-top: 1px solid @{border}; }
QLineEdit#aiInputLineEdit { background: @{surface}; border: 1px solid @{inputBorder}; border-radius: 18px;
    padding: 0 14px; min-height: 36px; }
QLineEdit#aiInputLineEdit:focus { border-color: @{primary}; }
QPushButton#aiSendButton { background: @{primary}; color: @{onColor}; border: none; border-radius: 18px;
    min-width: 36px; max-width: 36px; min-height: 36px; max-height: 36px; padding: 0; font-size: 15px; }
QPushButton#aiSendButton:disabled { background: @{switchOff}; }

QFrame[role="screenHeader"] { background: @{surface}; border-bottom: 1px solid @{divider}; }
QLabel[role="title"] { font-size: 18px; font-weight: bold; color: @{text}; }
QLabel[role="breadcrumb"] { font-size: 13px; color: @{secondary}; }
QFrame[role="filterBand"] { background: @{surface}; border-bottom: 1px solid @{divider}; }
QFrame[role="card"] { background: @{surface}; border: 1px solid @{cardBorder}; border-radius: 8px; }

QPushButton { padding: 6px 14px; border-radius: 6px; }
QPushButton[kind="filled"] { background: @{primary}; color: @{onColor}; border: none; }
QPushButton[kind="filled"]:hover { background: @{primaryHover}; }
QPushButton[kind="outlined"] { background: @{surface}; color: @{primary}; border: 1px solid @{primary}; }
QPushButton[kind="text"] { background: transparent; color: @{primary}; border: none; padding: 4px 8px; }
QPushButton[kind="danger"] { background: transparent; color: @{danger}; border: none; padding: 4px 8px; }
QPushButton[kind="segment"] { background: @{surface}; color: @{primary}; border: 1px solid @{primary}; border-radius: 0; padding: 5px 16px; }
QPushButton[kind="segment"]:checked { background: @{primaryTint}; font-weight: bold; }

QTabBar::tab { padding: 8px 18px; color: @{textMuted}; background: transparent; border: none;
    border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: @{primary}; border-bottom: 2px solid @{primary}; font-weight: bold; }

QTableView { background: @{surface}; border: none; gridline-color: @{hover}; selection-background-color: @{primaryTint};
    selection-color: @{text}; outline: none; }
QTableView:focus { background: @{surface}; }
QHeaderView::section { background: @{window}; color: @{textMuted}; border: none; border-bottom: 1px solid @{border};
    padding: 6px 8px; font-weight: bold; }

QLineEdit { border: 1px solid @{inputBorder}; border-radius: 6px; padding: 4px 8px; background: @{surface}; }
QLineEdit:focus { border-color: @{primary}; }
QComboBox { min-height: 24px; }
QScrollArea#dialogScrollArea, QWidget#dialogContent { background: @{surface}; }
QLabel[role="fieldError"] { color: @{danger}; font-size: 11px; }
QLabel[role="fieldWarning"] { color: @{note}; font-size: 11px; }
QLabel[role="fieldLabel"] { color: @{textMuted}; font-size: 12px; }

DateBox { background: @{surface}; border: 1px solid @{border}; border-radius: 6px; }
DateBox:focus { border-color: @{primary}; }
QListView#suggestionListView { background: @{surface}; border: 1px solid @{border}; border-radius: 6px; outline: none; }
QDialog { background: @{surface}; }
QLabel[role="sectionTitle"] { font-size: 14px; font-weight: bold; color: @{text}; }
QLabel[role="dialogSection"] { font-size: 12px; font-weight: bold; color: @{navyText}; }
QLabel[role="dialogTitle"] { font-size: 16px; font-weight: bold; color: @{text}; }
QLabel[role="warningNote"] { color: @{note}; font-size: 12px; }
QLabel[role="greyNote"] { color: @{secondary}; font-size: 12px; }
QLabel[role="savedMark"] { color: @{success}; font-weight: bold; padding-right: 8px; }
QLabel[role="tileLabel"] { font-size: 12px; font-weight: bold; color: @{textMuted}; }
QLabel[role="tilePrompt"] { color: @{secondary}; font-size: 12px; }
QLabel[role="tileHint"] { color: @{switchOff}; font-size: 11px; }
QLabel[role="tileFileName"] { color: @{blueGrey}; font-size: 11px; }
QWidget#imageBox { background: @{hover}; border: 1px solid @{inputBorder}; border-radius: 8px; }
QWidget#imageBox[filled="true"] { border: 1px solid @{primary}; }
QPushButton#clearImageButton { background: @{surface}; color: @{danger}; border: 1px solid @{border};
    border-radius: 11px; padding: 0; font-weight: bold; }
QScrollArea#companyScrollArea, QWidget#companyScrollAreaContent { background: @{window}; }
QFrame#supplierBox { background: @{totalsBand}; border: 1px solid @{supplierOutline}; border-radius: 6px; }
QLabel[role="chipCaption"] { color: @{blueGrey}; font-size: 10px; }
QLabel[role="chipValue"] { font-size: 13px; }
QFrame[role="headerBand"] { background: @{window}; border-radius: 4px; }
QLabel[role="tableHeading"] { color: @{textMuted}; font-size: 12px; font-weight: bold; padding: 6px 4px;
    background: transparent; }
QLabel[role="lineAmount"] { font-size: 13px; padding-right: 4px; }
QToolButton[role="removeRow"] { color: @{danger}; }
QLabel[role="totalCaption"] { color: @{secondary}; font-size: 11px; }
QLabel[role="totalValue"] { font-size: 14px; }
QLabel[role="grandTotalValue"] { font-size: 18px; font-weight: bold; color: @{grandTotal}; }
QFrame[role="divider"] { color: @{divider}; }
QDialog#documentDetailDialog { background: @{surface}; border: 1px solid @{border}; border-radius: 8px; }
QLabel[role="detailTitle"] { font-size: 15px; font-weight: bold; }
QLabel[role="detailCaption"] { color: @{secondary}; font-size: 10px; }
QLabel[role="detailValue"] { font-size: 13px; }
QLabel[role="detailHeading"] { background: @{window}; font-weight: bold; padding: 6px; border: 1px solid @{hover}; }
QLabel[role="detailCell"] { font-size: 12px; padding: 6px; border: 1px solid @{hover}; }
QLabel[role="detailNote"] { color: @{secondary}; font-size: 12px; }
QLabel[role="emptyText"] { color: @{secondary}; font-size: 14px; }
QScrollArea#aiSettingsScrollArea, QWidget#aiSettingsScrollAreaContent { background: @{window}; }
QPushButton[role="providerTile"] { background: @{surface}; border: 1px solid @{border}; border-radius: 8px; padding: 0; }
QPushButton[role="providerTile"]:hover { background: @{hover}; }
QPushButton[role="providerTile"][selected="true"] { background: @{primaryTint}; border: 2px solid @{primary}; }
QPushButton[role="providerTile"]:focus { border: 2px dashed @{primary}; }
QLabel[role="tileIcon"] { font-size: 24px; background: transparent; }
QLabel[role="tileName"] { font-size: 12px; color: @{text}; background: transparent; }
QLabel[role="tileName"][selected="true"] { color: @{primary}; font-weight: bold; }
QLabel[role="priceBadge"] { font-size: 10px; font-weight: bold; border-radius: 4px; padding: 1px 6px; }
QLabel[role="priceBadge"][flag="free"] { color: @{success}; background: @{successTint}; }
QLabel[role="priceBadge"][flag="paid"] { color: @{note}; background: @{noteTint}; }
QLabel[role="priceBadge"][flag="none"] { color: @{secondary}; background: @{secondaryTint}; }
QLabel[role="guideIcon"] { font-size: 14px; }
QLabel[role="guideSummary"] { font-size: 13px; color: @{text}; }
QLabel[role="guideHeading"] { font-size: 13px; font-weight: bold; color: @{text}; }
QLabel[role="stepNumber"] { background: @{primary}; color: @{onColor}; border-radius: 10px; font-size: 11px;
    font-weight: bold; }
QLabel[role="stepText"] { font-size: 13px; color: @{textMuted}; }
QPushButton#keyPageButton { background: @{primaryTint}; border: 1px solid @{supplierOutline}; border-radius: 6px;
    padding: 0; }
QPushButton#keyPageButton:hover { border-color: @{primary}; }
QPushButton#keyPageButton:focus { border: 2px dashed @{primary}; }
QLabel[role="keyPageText"] { color: @{primary}; font-size: 13px; background: transparent; }
QLabel[role="keyPageIcon"] { background: transparent; }
QFrame#priceTableFrame { background: @{surface}; border: 1px solid @{border}; border-radius: 6px; }
QLabel[role="priceHeading"] { background: @{window}; color: @{textMuted}; font-size: 12px; font-weight: bold;
    padding: 6px 8px; border-bottom: 1px solid @{border}; }
QLabel[role="priceCell"] { font-size: 12px; color: @{text}; padding: 6px 8px; }
QLabel[role="priceCell"][ruled="true"] { border-top: 1px solid @{divider}; }
QLabel[role="priceCell"][strong="true"] { font-weight: bold; }
QLabel[role="priceCell"][free="true"] { color: @{success}; }
QFrame#costLineFrame { background: @{noteTint}; border: 1px solid @{note}; border-radius: 6px; }
QFrame#costLineFrame[free="true"] { background: @{successTint}; border-color: @{success}; }
QLabel[role="costIcon"], QLabel[role="costText"] { color: @{note}; font-size: 12px; font-weight: bold;
    background: transparent; border: none; }
QLabel[role="costIcon"][free="true"], QLabel[role="costText"][free="true"] { color: @{successDark}; }
QPushButton#eyeButton { background: transparent; border: none; padding: 0; border-radius: 4px; }
QPushButton#eyeButton:focus { background: @{primaryTint}; }
QPushButton[role="modelChip"] { background: @{surface}; color: @{textMuted}; border: 1px solid @{border};
    border-radius: 10px; padding: 2px 10px; min-height: 18px; font-size: 12px; }
QPushButton[role="modelChip"]:focus { border: 1px dashed @{primary}; }
QPushButton[role="modelChip"][selected="true"] { background: @{primaryTint}; color: @{primary}; border: 1px solid @{primary}; }
QFrame#testResultCard { background: @{dangerTint}; border: 1px solid @{danger}; border-radius: 8px; }
QFrame#testResultCard[ok="true"] { background: @{successTint}; border-color: @{success}; }
QLabel[role="resultIcon"], QLabel[role="resultText"] { color: @{danger}; font-size: 13px; background: transparent;
    border: none; }
QLabel[role="resultIcon"][ok="true"], QLabel[role="resultText"][ok="true"] { color: @{successDark}; }
QLabel[role="resultIcon"] { font-size: 16px; font-weight: bold; }
QLabel[role="statusBox"] { background: @{noteTint}; color: @{note}; border: 1px solid @{note}; border-radius: 6px;
    padding: 8px 10px; font-size: 12px; }
QLabel[role="statusBox"][green="true"] { background: @{successTint}; color: @{successDark}; border-color: @{success}; }
GuideBox { background: @{guideTint}; border: 1px solid @{supplierOutline}; border-radius: 8px; }
GuideBox QLabel { background: transparent; }
GuideBox QLabel[role="stepNumber"] { background: @{primary}; }
GuideBox QLabel[role="selectableCode"] { background: @{surface}; }
QLabel[role="guideNote"] { color: @{secondary}; font-size: 12px; }
QLabel[role="selectableCode"] { background: @{surface}; color: @{primary}; border: 1px solid @{border};
    border-radius: 4px; padding: 3px 6px; font-family: monospace; font-size: 12px; }
QLabel[role="stateDot"] { background: @{secondary}; border-radius: 5px; }
QLabel[role="stateDot"][on="true"] { background: @{success}; }
QLabel[role="stateText"] { color: @{secondary}; font-size: 13px; }
QLabel[role="stateText"][on="true"] { color: @{success}; font-weight: bold; }
QLabel[role="sectionHeading"] { font-size: 15px; font-weight: bold; color: @{text}; }
QLabel[role="sectionLine"] { font-size: 12px; color: @{success}; }
QLabel[role="sectionLine"][tone="indigo"] { color: @{indigo}; }
QLabel[role="exampleTitle"] { font-size: 13px; font-weight: bold; color: @{text}; }
QLabel[role="exampleText"] { font-size: 12px; color: @{blueGrey}; }
QPushButton[kind="amber"] { background: @{warning}; color: @{nearBlack}; border: none; font-weight: bold; }
QPushButton[kind="green"] { background: @{success}; color: @{onColor}; border: none; }
QPushButton[kind="filled"]:disabled, QPushButton[kind="green"]:disabled, QPushButton[kind="amber"]:disabled {
    background: @{switchOff}; }
QPushButton[kind="outlined"]:disabled { color: @{secondary}; border-color: @{switchOff}; }
QPushButton[kind="filled"], QPushButton[kind="green"], QPushButton[kind="amber"] { border: 2px solid transparent;
    padding: 4px 12px; }
QPushButton[kind="filled"]:focus, QPushButton[kind="green"]:focus, QPushButton[kind="amber"]:focus {
    border-color: @{focusRing}; }
QPushButton[kind="outlined"]:focus { border: 2px solid @{primary}; padding: 5px 13px; }
QPushButton[kind="text"]:focus, QPushButton[kind="danger"]:focus { background: @{primaryTint}; }
QToolButton:focus { background: @{primaryTint}; border: none; border-radius: 4px; }
QScrollArea[role="settingsColumn"], QWidget[role="settingsColumnContent"] { background: @{window}; }
QFrame#messengerSaveBar { background: @{surface}; border-top: 1px solid @{divider}; }
)"_s;
} // namespace

// Searches from the top and returns a copy of the first match. styleSheet() comes here once per
// row through css(), so its cost grows with the square of the table: 51 rows take 1 + 2 + ... + 51
// = 1326 comparisons per sheet. Switch::paintEvent() asks up to three times per paint.
QColor color(Role role)
{
    for (const Entry& e : entries()) {
        if (e.role == role)
            return e.color;
    }
    // Reached only by a role without a row. The result is an invalid QColor, for which isValid()
    // is false, and css() would write it as "#000000", so a forgotten row shows as black and not
    // as an error.
    return {};
}

// Chooses the notation by alpha: Primary becomes "#0d6efd", OnNavy becomes "rgba(255, 255, 255,
// 150)". styleSheet() inserts the text as it stands, so it must remain one complete colour value
// without a semicolon.
QString css(Role role)
{
    const QColor c = color(role);
    // An alpha of 255 is fully opaque, so six digits lose nothing. For a lower alpha this form
    // would drop the transparency: NearBlack would come out as plain "#000000".
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // The fourth number is alpha on the 0 to 255 scale, not the 0 to 1 fraction of web CSS:
    // BubbleShadow gives "rgba(0, 0, 0, 30)". Each arg() fills the lowest-numbered marker left, so
    // the calls have to keep the order red, green, blue, alpha.
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Compares the whole string, so an empty type or one with a stray space falls through to the last
// case. "면세" ends there as well, with 6C757D behind white text.
BadgeColors typeBadge(const QString& type)
{
    if (type == u"과세"_s)
        return {color(Role::Primary), color(Role::OnColor)};
    if (type == u"영세"_s)
        return {color(Role::Success), color(Role::OnColor)};
    return {color(Role::Secondary), color(Role::OnColor)};
}

// Two values have a fixed fill and fixed text. The rest share the Warning fill, and for them the
// text colour still depends on the value.
BadgeColors issueBadge(const QString& issueType)
{
    if (issueType == u"전자"_s)
        return {color(Role::Primary), color(Role::OnColor)};
    if (issueType == u"종이"_s)
        return {color(Role::Secondary), color(Role::OnColor)};
    // The text colour is asked for here because this case takes in more than one value: "미발행" gets
    // near-black on amber, while an unknown string gets white on the same amber.
    return {color(Role::Warning), issueTextColor(issueType)};
}

// Gives "전자" and "종이" the same OnColor that issueBadge() picks for them by itself, so the two
// functions agree on every value. A change for one of those two has to be made in both places, as
// issueBadge() does not call this for them.
QColor issueTextColor(const QString& issueType)
{
    return issueType == u"미발행"_s ? color(Role::NearBlack) : color(Role::OnColor);
}

// Builds the sheet anew on each call; nothing is cached. Text between tokens is copied, tokens are
// looked up in the hash, and inserted values are not searched for tokens again. The first rule
// shows one round: after the opening line break "@{" stands at 33 and '}' at 41, so 33 characters
// are copied, the 6 characters of "window" are looked up, "#f8f9fa" is appended and from becomes
// 42.
QString styleSheet()
{
    // One pass over the rules: replacing token by token scanned the whole sheet once per colour.
    QHash<QStringView, QString> values;
    // The keys are views into the tokens of the static table, so they stay valid after the loop.
    // Each colour is written as text once here, however many rules use it. If two rows had the
    // same token, insert() would keep the later one.
    for (const Entry& e : entries())
        values.insert(e.token, css(e.role));
    QString sheet;
    // An estimate, not a limit: append() grows the string when needed. An opaque colour takes 7
    // characters, no more than the shortest tokens such as @{note}, but a translucent one is
    // longer than its token: @{onNavy} has 9 characters, its rgba text 24.
    sheet.reserve(rules.size());
    // Start of the text not yet handled; everything before it is already in sheet, copied or
    // replaced.
    qsizetype from = 0;
    // Left through the return below, once no complete token remains. Every other round moves from
    // past a '}' it has found, so the loop ends whatever the rules contain.
    for (;;) {
        // Both characters are searched together, because the rules are full of plain braces that
        // open CSS blocks.
        const qsizetype open = rules.indexOf(u"@{"_s, from);
        // Skipped when no "@{" was found: open + 2 would then be 1, and the search would hit the
        // brace of some unrelated block. A negative close thus stands for two cases, no token left
        // and a token without its end.
        const qsizetype close = open < 0 ? -1 : rules.indexOf(u'}', open + 2);
        if (close < 0) {
            // Takes the tail behind the last token. A "@{" that is not closed is part of it and
            // goes out as written.
            sheet.append(QStringView(rules).mid(from));
            return sheet;
        }
        // Copying in order matters, because of two rules with the same selector the later one
        // wins. The second QPushButton[kind="filled"] rule replaces border: none by a 2px
        // transparent border, and with its padding of 4px 12px that makes the 6px 14px of the
        // plain QPushButton rule. The focus rule can so colour the border without moving the text.
        // An outlined button keeps its size too: 1 + 6 equals 2 + 5.
        sheet.append(QStringView(rules).mid(from, open - from));
        // The name alone: 2 characters are skipped for "@{", and the length leaves out the same 2,
        // so the '}' at close is not included. Spaces would count as part of the name, so @{
        // window } would not be found.
        const QStringView token = QStringView(rules).mid(open + 2, close - open - 2);
        // constFind() adds nothing for an unknown token, as operator[] on a changeable hash would.
        // The view of the value taken below is good because values does not change during the
        // loop.
        const auto value = values.constFind(token);
        // An unknown token stays as written, so a typo shows in the sheet instead of vanishing.
        sheet.append(value != values.cend() ? QStringView(*value) : QStringView(rules).mid(open, close + 1 - open));
        // Moves past the '}' for unknown tokens as well; otherwise the next round would find the
        // same "@{" again and never finish.
        from = close + 1;
    }
}

// Palette and stylesheet are both set for the whole application, the stylesheet in place of any
// earlier one, so a second call leads to the same look. Widgets that paint with color(), as Switch
// does, get their colours without this call; those styled by object name, role or kind depend on
// it.
void apply(QApplication& app)
{
    // Starts from the present palette, so the palette roles not named below keep the colours they
    // have.
    QPalette palette = app.palette();
    // Without a colour group, setColor() sets active, inactive and disabled alike. A selection
    // drawn from the palette therefore keeps the Primary blue when its window loses the focus.
    palette.setColor(QPalette::Window, color(Role::Window));
    palette.setColor(QPalette::Highlight, color(Role::Primary));
    palette.setColor(QPalette::Base, color(Role::Surface));
    // The palette above is a local copy; the changes take effect only when it is handed back here.
    app.setPalette(palette);
    // Qt evaluates property selectors such as [selected="true"] when it polishes a widget. Code
    // that changes such a property later has to have the style polish the widget again before the
    // other rule shows.
    app.setStyleSheet(styleSheet());
}
} // namespace Theme
