#pragma once

#include "widgets/theme.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

class QPainter;
class QTimer;
class QVBoxLayout;

// The pieces the settings screens are built from: labels by stylesheet role, buttons that Enter presses,
// line icons, busy buttons, status boxes, guide boxes and state lines.

// Sets a property that the stylesheet selects on and makes the widget take the matching rule.
void setStyleFlag(QWidget* widget, const char* name, const QVariant& value);

// A label drawn by the stylesheet rule of its role.
QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent);

// A push button that Enter activates as well as Space, like the buttons of a dialog.
QPushButton* keyButton(const QString& text, QWidget* parent);

// A thin horizontal line.
QFrame* divider(QWidget* parent);

// One numbered step: the number in a small filled circle, the text beside it, and, when given, a selectable text
// (an address to copy) under that.
QWidget* numberedStep(int number, const QString& text, const QString& selectable, QWidget* parent);

// Small line icons drawn in a colour of the theme, so they look alike on every platform, drawn anew at each size and
// pixel ratio asked for.
enum class Glyph { Broadcast, Eye, EyeOff, Copy, Search, Send, Chat, LinkOff, Save, Calendar };
QIcon lineIcon(Glyph glyph, Theme::Role role);
// Draws glyph in the square (0, 0)–(18, 18) of the painter.
void drawGlyph(QPainter& painter, Glyph glyph, const QColor& color);

// One frame of the small spinner: a three-quarter ring turned by step × 30°.
QIcon spinnerIcon(int step);

// A button that, while busy, is disabled and shows a turning spinner, with the busy text or with no text at all.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString& text, const QString& kind, QWidget* parent = nullptr);

    void setBusyText(const QString& text) { m_busyText = text; }
    void setIdleIcon(const QIcon& icon);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Whether the spinner turns in place of the icon.
    bool isSpinning() const;

private:
    void advance();

    QString m_idleText;
    QString m_busyText;
    QIcon m_idleIcon;
    bool m_busy = false;
    int m_step = 0;
    QTimer* m_timer;
};

// The outcome of a test in a small box under its button: hidden while empty, green for a text that begins with
// "✅", orange for everything else (errors, warnings, progress). The text can be selected and copied.
class StatusBox : public QLabel {
    Q_OBJECT
public:
    explicit StatusBox(QWidget* parent = nullptr);
    void setStatus(const QString& text);
    bool isGreen() const { return m_green; }

private:
    bool m_green = false;
};

// A tinted box of numbered steps under a bold title, with optional notes.
class GuideBox : public QFrame {
    Q_OBJECT
public:
    GuideBox(const QString& title, QWidget* parent = nullptr);
    // The next numbered step; a selectable text, when given, follows the step's text on its own line.
    void addStep(const QString& text, const QString& selectable = {});
    // A grey note under the steps.
    QLabel* addNote(const QString& text);
    QStringList steps() const { return m_steps; }

private:
    QVBoxLayout* m_layout;
    QStringList m_steps;
};

// A coloured dot and a text: green while something runs, grey otherwise.
class StateLine : public QWidget {
    Q_OBJECT
public:
    explicit StateLine(QWidget* parent = nullptr);
    void setState(bool on, const QString& text);
    bool isOn() const { return m_on; }
    QString text() const;

private:
    QLabel* m_dot;
    QLabel* m_text;
    bool m_on = false;
};
