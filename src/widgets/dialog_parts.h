#pragma once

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
// in an input presses nothing. confirmKind is a button kind of the theme ("filled", "danger").
Buttons addButtons(QVBoxLayout* layout, QWidget* parent, const QString& confirmText, const QString& confirmName,
                   const QString& confirmKind = QStringLiteral("filled"));

// A dialog whose write is running: every input and the confirming button are disabled, "취소" stays usable.
// Undone by setBusy(dialog, false), which enables only what it disabled.
void setBusy(QDialog* dialog, bool busy);
bool isBusy(const QDialog* dialog);
} // namespace DialogParts
