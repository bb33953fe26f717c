#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QString>

class QDialog;
class QWidget;

// Who writes. The screen that shows a list owns every write to it and the reload after it. A dialog only
// collects and validates input and then hands the screen the record with a signal; it never awaits a write.
// The screen runs the write through runDialogWrite and reloads when it succeeded. So "취소" stays usable during
// the write: closing the dialog mid-way drops nothing but the dialog, the write finishes and the screen reloads.
//
// While the write runs the dialog is busy: its inputs and confirming button are disabled, "취소" is not. On
// success the dialog is closed if it is still open. On failure it takes input again with what was typed, and the
// error is shown as a red notice. True when the write succeeded.
QCoro::Task<bool> runDialogWrite(QWidget* screen, QDialog* dialog, QFuture<void> write, QString failureText);
