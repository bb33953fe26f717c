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
    // The parts of applyLook. Registering the faces is safe on any thread and returns their family, empty when the
    // files are missing; the theme and the font belong to the GUI thread.
    static QString registerBundledFonts();
    static void applyTheme(QApplication& app);
    static void applyFont(QApplication& app, const QString& family);

private:
    // Books that cannot be opened: the one message instead of the window, then the end with code 1.
    int reportUnopenableBooks(const QString& error);
};
