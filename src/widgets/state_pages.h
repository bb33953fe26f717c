#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The pages a list shows in place of its table: while its first read runs, and when it has nothing yet.
namespace StatePages {
// A page with a running progress indicator in its centre ("loadingProgressBar").
QWidget* progressPage(QWidget* parent);
// A page with a large symbol, a grey text ("emptyTextLabel") and optionally a button under it.
QWidget* emptyPage(const QString& symbol, const QString& text, QPushButton* button, QWidget* parent);
} // namespace StatePages
