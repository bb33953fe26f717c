/*
 * Turns the program's arguments into a CommandLine value and neither prints nor exits itself: the
 * caller acts on exitCode, output and toStandardError. fromArgv decodes argv into the list that
 * parse reads. parse registers the program's own options and the toolkit's, then checks in a fixed
 * order: parser errors, stray arguments, help, version. When none of these applies, exitCode stays
 * empty, which means that the program goes on to start.
 */
#include "ui/shell/command_line.h"

#include "core/version.h"
#include "ui/common/background_mode.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {
// Usage errors end with 2, as the shell's own tools do.
constexpr int usageExitCode = 2;

// Options that QApplication takes for itself (-platform offscreen, -style fusion, ...): accepted here and left in
// argv for it, but not listed in --help.
void addToolkitOptions(QCommandLineParser& parser)
{
    // These must be declared as taking a value: in "-platform offscreen" the parser then consumes
    // "offscreen", which would otherwise count as a positional argument and be refused by parse.
    const QStringList withValue = {u"platform"_s,        u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,
                                   u"qwindowgeometry"_s, u"qwindowicon"_s,        u"qwindowtitle"_s,  u"session"_s,
                                   u"style"_s,           u"stylesheet"_s,         u"display"_s,       u"geometry"_s,
                                   u"qmljsdebugger"_s};
    const QStringList flags = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s};
    for (const QString& name : withValue) {
        QCommandLineOption option(name, QString(), u"value"_s);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : flags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}
} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are written with one dash; ours read either way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        u"Quorvan — 소규모 사업자를 위한 회계 프로그램 / bookkeeping for small businesses"_s);
    const QCommandLineOption version({u"v"_s, u"version"_s},
                                     u"버전을 보여 주고 끝냅니다 / print the version and exit"_s);
    const QCommandLineOption help({u"h"_s, u"help"_s},
                                  u"이 도움말을 보여 주고 끝냅니다 / print these options and exit"_s);
    // The parser wants option names without dashes, so mid(2) drops the first two characters.
    const QCommandLineOption background(
        BackgroundMode::option().mid(2), u"창 없이 메신저 봇과 트레이 아이콘만 시작합니다 / start the bots and the tray icon only"_s);
    parser.addOption(version);
    parser.addOption(help);
    parser.addOption(background);
    addToolkitOptions(parser);

    CommandLine result;
    // Only the file name is kept, so "/usr/bin/quorvan" is shown as "quorvan"; an empty list falls
    // back to the fixed name.
    const QString program = arguments.isEmpty() ? u"quorvan"_s : QFileInfo(arguments.first()).fileName();
    // QCommandLineParser::parse only reports failure, unlike process(), which needs an application
    // object and ends the program by itself.
    if (!parser.parse(arguments)) {
        result.exitCode = usageExitCode;
        result.toStandardError = true;
        result.output = program + u": "_s + parser.errorText() + u"\n"_s + program + u" --help\n"_s;
        return result;
    }
    // The parser accepts positional arguments without an error, so they are refused here; only the
    // first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        result.exitCode = usageExitCode;
        result.toStandardError = true;
        result.output = program + u": 알 수 없는 인수 / unknown argument: "_s + parser.positionalArguments().first() +
                        u"\n"_s + program + u" --help\n"_s;
        return result;
    }
    result.background = parser.isSet(background);
    // Help is tested before version, so it wins when both are given.
    if (parser.isSet(help)) {
        result.exitCode = 0;
        // helpText() names the program after the running application, which does not exist yet.
        result.output = parser.helpText();
        // "Usage: " is 7 characters long, so the name runs from usage + 7 to the next space. With
        // "Usage: abc [options]", usage is 0 and end is 10, and the 3 characters at 7 are
        // replaced. If either search fails, end is -1 and the text stays as it is.
        const qsizetype usage = result.output.indexOf(u"Usage: "_s);
        const qsizetype end = usage < 0 ? -1 : result.output.indexOf(u' ', usage + 7);
        if (end > 0)
            result.output.replace(usage + 7, end - usage - 7, program);
        return result;
    }
    if (parser.isSet(version)) {
        result.exitCode = 0;
        result.output = u"Quorvan "_s + QString::fromLatin1(QUORVAN_VERSION) + u"\n"_s;
    }
    return result;
}

// Decodes with the local 8-bit encoding; an argc of 0 gives an empty list, which parse accepts.
QStringList CommandLine::fromArgv(int argc, char** argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
