#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class BusyButton;
class Card;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StateLine;
class Switch;

// One part of the messenger settings: cards under their section titles, spaced as the cards of the scrolling
// settings column the page sits in, so that pages one above the other read as one column.
class MessengerPage : public QWidget {
    Q_OBJECT
public:
    explicit MessengerPage(QWidget* parent = nullptr);

protected:
    // A new card at the end of the page, its title first.
    Card* addSection(const QString& title);
    // Any other widget at the end of the page.
    void addWidget(QWidget* widget);

private:
    QVBoxLayout* m_column;
};

// The pieces the messenger pages are built from.
namespace MessengerParts {
// A label and its switch on one line, the switch at the right end.
QWidget* switchRow(const QString& caption, Switch* toggle, QWidget* parent);
QLabel* note(const QString& text, QWidget* parent);
QWidget* buttonRow(const QList<QPushButton*>& buttons, QWidget* parent);
// The bold title over one way of connecting KakaoTalk, with a coloured line under it.
QWidget* sectionHeading(const QString& title, const QString& line, const QString& tone, QWidget* parent);
BusyButton* busyButton(const QString& text, const QString& kind, const QString& name, const QString& busyText,
                       QWidget* parent);
QPushButton* plainButton(const QString& text, const QString& kind, const QString& name, QWidget* parent);
// A captioned line edit added to card.
QLineEdit* addField(Card* card, const QString& caption, const QString& name, const QString& hint, bool masked = false);
// A named state line added to card.
StateLine* addStateLine(Card* card, const QString& name);
// The authorisation code field and its "③ 토큰 발급" button on one line, added to card.
std::pair<QLineEdit*, BusyButton*> addCodeLine(Card* card, const QString& caption, const QString& fieldName,
                                               const QString& buttonName);
// Opens Kakao's login for the REST API key in the browser and gives the status to show: opened, or byHand followed
// by the address when no browser took it.
QString openKakaoLogin(const QString& key, const QString& opened, const QString& byHand);
} // namespace MessengerParts
