#pragma once

#include <QList>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces every dialog is built from, so all dialogs share one look.
namespace DialogParts {
// The dialog's layout with the common margins.
QVBoxLayout* layoutFor(QDialog* dialog, int spacing = 10);
// The bold heading at the top of a dialog.
QLabel* addTitle(QVBoxLayout* layout, const QString& title, QWidget* parent);
// The small grey caption above an input.
QLabel* fieldLabel(const QString& text, QWidget* parent);
// A caption with its input under it, as one widget.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent);

struct Buttons {
    QPushButton* cancel;
    QPushButton* confirm;
};
// "취소" and the confirming button at the bottom right. Neither is a default button, so Enter
// in an input presses nothing. confirmKind is a button kind of the theme ("filled", "danger"). When parent is the
// dialog, the dialog also keeps the rules of keepRules (without the save keys for a "danger" button).
Buttons addButtons(QVBoxLayout* layout, QWidget* parent, const QString& confirmText, const QString& confirmName,
                   const QString& confirmKind = QStringLiteral("filled"));

// The form in a frameless scroll area that takes the free height, so a tall form scrolls on a small screen while
// the title above it and the buttons below stay in view. It asks for the whole form's height, so a form that fits
// opens without a scroll bar. Returns the layout to put the fields in.
QVBoxLayout* scrollingForm(QVBoxLayout* layout, QWidget* parent, int spacing = 10);

// What every dialog does by keyboard and on a small screen: Ctrl+S and Ctrl+Enter press the confirming button
// (when it is enabled), Esc presses "취소", the first input has the focus when the dialog opens, Tab follows the
// reading order, and the dialog is never larger than the free area of its screen.
void keepRules(QDialog* dialog, const Buttons& buttons);

// Every control of root that Tab can reach, in reading order: rows from top to bottom, each from left to right; the
// inside of a scroll area in its own reading order at the place of the area.
QList<QWidget*> focusOrder(QWidget* root);
// Gives the focus to the next (or previous) control of focusOrder, wrapping around, and scrolls it into view.
bool moveFocus(QWidget* root, bool next);
// At most as large as the free area of its screen (the area without task bars).
void limitToScreen(QWidget* window);
// Keeps a window within the free area of its screen (the area without task bars): its maximum size, its size and
// its place.
void fitToScreen(QWidget* window);

// A dialog whose write is running: every input and the confirming button are disabled, "취소" stays usable.
// Undone by setBusy(dialog, false), which enables only what it disabled.
void setBusy(QDialog* dialog, bool busy);
bool isBusy(const QDialog* dialog);
} // namespace DialogParts
