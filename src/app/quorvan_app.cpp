#include "app/quorvan_app.h"

#include "app/home_shell.h"
#include "app/single_instance.h"
#include "core/errors.h"
#include "db/db_helper.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QLocale>
#include <cstdio>
#include <memory>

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
    // Two copies on one database would poll the bots twice and interleave writes: a second start brings the first
    // copy's window forward and ends.
    std::unique_ptr<SingleInstance> instance;
    try {
        instance = std::make_unique<SingleInstance>(DbHelper::databasePath());
    } catch (const AppError&) {
        // No documents folder: the database cannot open either, and that failure is reported where it happens.
    }
    if (instance && instance->claim() == SingleInstance::Claim::Secondary) {
        if (!instance->activatePrimary())
            std::fprintf(stderr, "%s\n", qPrintable(u"Quorvan이 이미 실행 중입니다."_s));
        return 0;
    }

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
    if (instance)
        connect(instance.get(), &SingleInstance::activationRequested, &shell, &HomeShell::bringToFront);
    return exec();
}
