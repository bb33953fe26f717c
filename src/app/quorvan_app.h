#pragma once

#include <QApplication>

// The application object: title, locale, typeface, theme, and the one main window.
class QuorvanApp : public QApplication {
    Q_OBJECT
public:
    QuorvanApp(int& argc, char** argv);
    int run();

    // Loads the bundled Noto Sans KR faces (beside the executable) and applies the theme.
    static void applyLook(QApplication& app);
    // The two halves of applyLook. Registering the faces is safe on any thread and returns their family, empty
    // when the files are missing; the rest belongs to the GUI thread.
    static QString registerBundledFonts();
    static void applyLook(QApplication& app, const QString& family);
};
