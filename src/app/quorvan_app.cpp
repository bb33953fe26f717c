#include "app/quorvan_app.h"

#include "app/home_shell.h"
#include "core/errors.h"
#include "db/db_helper.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QLocale>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

QuorvanApp::QuorvanApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(u"Quorvan"_s);
    setApplicationDisplayName(u"Zelvo AI; Accounting Agent"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void QuorvanApp::applyLook(QApplication& app)
{
    const QDir fonts(QCoreApplication::applicationDirPath() + u"/fonts"_s);
    QString family;
    for (const QString& file : {u"NotoSansKR-Regular.ttf"_s, u"NotoSansKR-Bold.ttf"_s}) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        if (id >= 0 && family.isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    // Without the bundled files the system's Hangul font takes over, at the same size.
    QFont font = family.isEmpty() ? app.font() : QFont(family);
    font.setPixelSize(13);
    app.setFont(font);
    Theme::apply(app);
}

int QuorvanApp::run()
{
    // Prove the SQLite engine before showing anything.
    try {
        DbHelper::checkEngine().waitForFinished();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    applyLook(*this);
    HomeShell shell;
    shell.resize(1400, 860);
    shell.show();
    return exec();
}
