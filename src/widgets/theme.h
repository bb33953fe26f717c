#pragma once

class QApplication;

// The one stylesheet of the application, keyed by object names.
namespace Theme {
void apply(QApplication& app);
}
