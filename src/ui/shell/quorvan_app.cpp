#include "ui/shell/quorvan_app.h"

#include "core/errors.h"
#include "core/local_settings.h"
#include "core/version.h"
#include "db/db_helper.h"
#include "platform/font_setup.h"
#include "platform/private_files.h"
#include "platform/single_instance.h"
#include "platform/startup_heap.h"
#include "ui/common/background_mode.h"
#include "ui/shell/command_line.h"
#include "ui/shell/database_failure.h"
#include "ui/shell/home_shell.h"
#include "widgets/theme.h"

#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
// How long closing waits for the database worker: a backup copy of a large file takes seconds, a stuck lock longer.
constexpr int finishWorkTimeoutMs = 30000;
} // namespace

QuorvanApp::QuorvanApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(u"Quorvan"_s);
    setApplicationDisplayName(u"Zelvo AI; Accounting Agent"_s);
    setApplicationVersion(QString::fromLatin1(QUORVAN_VERSION));
    // Ties the window to the installed desktop entry (its name and icon in the task bar under Wayland).
    setDesktopFileName(u"org.quorvan.Quorvan"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString QuorvanApp::registerBundledFonts()
{
    return FontSetup::registerFaces(FontSetup::bundledDir(), FontSetup::bundledFiles());
}

void QuorvanApp::applyLook(QApplication& app)
{
    applyTheme(app);
    applyFont(app, registerBundledFonts());
}

void QuorvanApp::applyTheme(QApplication& app)
{
    Theme::apply(app);
    // Qt makes the style and parses the sheet when the first widget is polished; a widget polished here has that
    // done before any window is built.
    QWidget().ensurePolished();
}

void QuorvanApp::applyFont(QApplication& app, const QString& family)
{
    // Without the bundled files the system's Hangul font takes over, at the same size.
    QFont font = family.isEmpty() ? app.font() : QFont(family);
    font.setPixelSize(13);
    // Grid-fitting a large Hangul face costs more on the first screen than anything else we draw, and at this
    // size with grey antialiasing the unhinted outlines read as well.
    font.setHintingPreference(QFont::PreferNoHinting);
    app.setFont(font);
}

int QuorvanApp::reportUnopenableBooks(const QString& error)
{
    QString path;
    try {
        path = DbHelper::databasePath();
    } catch (const AppError&) {
    }
    const QString text = DatabaseFailure::message(path, error);
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox* box = DatabaseFailure::makeBox(path, error);
    connect(box, &QDialog::finished, this, &QCoreApplication::quit);
    box->open();
    exec();
    DbHelper::finishPendingWork(finishWorkTimeoutMs);
    return 1;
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

    // The skill server's secret lives there: the owner's alone before anything is written to it.
    PrivateFiles::protectSettingsFile(LocalSettings::open()->fileName());

    // Only a copy that goes on to build its window needs the heap ready for it.
    StartupHeap::warm(StartupHeap::firstScreenBytes);

    // The SQLite engine is proven before anything is shown; the window is built meanwhile. Its first reads queue
    // behind the check on the database's one worker, and without an engine the window is never shown.
    QFuture<void> engine = DbHelper::checkEngine();
    // Opened before the window shows: books that cannot be opened are reported, never shown empty.
    QFuture<void> books = DbHelper::open();
    // The faces are found through fontconfig's cache of their folder, so registering them is short; the wait is
    // for fontconfig's own set-up, begun on its own thread before this application was constructed. The theme
    // needs no font, so its style and sheet are made meanwhile.
    applyTheme(*this);
    applyFont(*this, registerBundledFonts());
    HomeShell shell(nullptr, QSize(1400, 860));
    try {
        engine.waitForFinished();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        // The window's first reads, failing without an engine, end before the program does.
        DbHelper::finishPendingWork(finishWorkTimeoutMs);
        return 1;
    }
    try {
        books.waitForFinished();
    } catch (const AppError& e) {
        return reportUnopenableBooks(e.message());
    }
    if (instance) {
        connect(instance.get(), &SingleInstance::activationRequested, &shell, &HomeShell::bringToFront);
        // A later copy retries until this one answers, so the socket can wait for the first frame.
        connect(&shell, &HomeShell::firstFrameShown, instance.get(), &SingleInstance::listen);
    }
    // The tray's "종료"; a window closed without the tray ends the program as the last window.
    connect(&shell, &HomeShell::quitRequested, this, &QCoreApplication::quit, Qt::QueuedConnection);
    // Started at login: no window, only the bots and the tray icon; without a tray the window shows as usual.
    const bool background = CommandLine::parse(arguments()).background;
    if (!background || !shell.startInBackground())
        shell.show();
    const int code = exec();
    // A save made just before closing is not cut off, and no task meets the teardown of the program's statics.
    if (!DbHelper::finishPendingWork(finishWorkTimeoutMs))
        std::fprintf(stderr, "%s\n", qPrintable(u"데이터베이스 작업이 끝나지 않은 채 종료합니다."_s));
    return code;
}
