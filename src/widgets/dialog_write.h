#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>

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

// A deletion from the list a screen shows: asks with the shared confirmation and calls remove() only on "삭제" while
// the screen still exists (a future starts its work when made, so the deletion is handed over unstarted). A
// failure is shown on the screen as a red notice. True when it deleted; the screen then reloads if it still exists.
QCoro::Task<bool> runConfirmedDelete(QWidget* screen, QString title, QString question,
                                     std::function<QFuture<void>()> remove);
