/*
 * Builds the widgets the messenger settings pages share: a page base that stacks its cards in one
 * column, and free functions for rows, notes, buttons, fields and state lines. Functions that take
 * a Card append what they build to it and return the control the page works with. The ones that
 * take a parent return a widget that the caller still has to place in a layout. openKakaoLogin()
 * is apart from these: it opens a browser and returns a status text.
 */
#include "ui/settings/messenger_parts.h"

#include "services/messengers/kakao_direct_service.h"
#include "widgets/card.h"
#include "widgets/dialog_parts.h"
#include "widgets/screen_header.h"
#include "widgets/settings_parts.h"
#include "widgets/switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

MessengerPage::MessengerPage(QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The spacing of the settings column around the page.
    m_column->setSpacing(16);
}

Card* MessengerPage::addSection(const QString& title)
{
    return addSectionCard(m_column, this, title);
}

void MessengerPage::addWidget(QWidget* widget)
{
    // The page becomes the owner, so the widget is deleted with it, whatever parent it was made
    // with.
    widget->setParent(this);
    m_column->addWidget(widget);
}

namespace MessengerParts {

QWidget* switchRow(const QString& caption, Switch* toggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = roleLabel(caption, u"stepText"_s, row);
    label->setWordWrap(true);
    // The stretch gives the label all spare width, which pushes the switch to the right end and
    // leaves a long caption room to wrap.
    layout->addWidget(label, 1);
    toggle->setParent(row);
    // The caption is a separate label, so the switch needs it as its own name for screen readers.
    toggle->setAccessibleName(caption);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = roleLabel(text, u"greyNote"_s, parent);
    label->setWordWrap(true);
    // Without this QLabel guesses the format, and a text holding something like "<b>" would be
    // drawn as markup.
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
    // Takes up the spare width so the buttons stay together at the left.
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
    // Style sheet rules that match on a property are evaluated when the widget is polished, so
    // tone is set before the label is first shown.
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

QPushButton* plainButton(const QString& text, const QString& kind, const QString& name, QWidget* parent)
{
    QPushButton* button = makeButton(text, kind, parent);
    button->setObjectName(name);
    // Lets Enter press the focused button as well as Space; outside a dialog this is off by
    // default.
    button->setAutoDefault(true);
    return button;
}

QLineEdit* addField(Card* card, const QString& caption, const QString& name, const QString& hint, bool masked)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setAccessibleName(caption);
    // Masking changes only what is drawn; text() still returns what was typed.
    if (masked)
        field->setEchoMode(QLineEdit::Password);
    // The card receives the captioned wrapper, while the caller gets the bare field to read and
    // fill.
    card->addWidget(DialogParts::labelled(caption, field, card));
    return field;
}

StateLine* addStateLine(Card* card, const QString& name)
{
    auto* line = new StateLine(card);
    line->setObjectName(name);
    card->addWidget(line);
    return line;
}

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
    // Both pointers are borrowed: the widgets belong to the line inside the card and go with it.
    return {field, button};
}

QString openKakaoLogin(const QString& key, const QString& opened, const QString& byHand)
{
    // Built once, so the address shown for opening by hand is exactly the one the browser was
    // asked to open.
    const QString address = KakaoDirectService::buildAuthUrl(key);
    return KakaoDirectService::openBrowser(address) ? opened : byHand + address;
}

} // namespace MessengerParts
