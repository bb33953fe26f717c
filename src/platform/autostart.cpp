#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
#ifdef Q_OS_WIN
const QString runKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
const QString valueName = u"Quorvan"_s;

// A command line as CreateProcess splits it: each part in double quotes, quotes inside doubled up.
QString windowsCommand(const QString& program, const QStringList& arguments)
{
    QStringList parts{u"\""_s + QDir::toNativeSeparators(program) + u"\""_s};
    for (const QString& argument : arguments)
        parts << (argument.contains(u' ') ? u"\""_s + argument + u"\""_s : argument);
    return parts.join(u' ');
}
#else
QString desktopFilePath()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, or ~/.config when that is unset or not absolute.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/quorvan.desktop"_s;
}

// One argument of Exec: quoted when it holds anything the desktop entry format reserves, with ", `, $ and \ escaped
// inside the quotes; % is doubled everywhere, as field codes start with it.
QString execArgument(const QString& argument)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    QString text = argument;
    text.replace(u"%"_s, u"%%"_s);
    const bool quote =
        text.isEmpty() || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return reserved.contains(c); });
    if (!quote)
        return text;
    QString quoted;
    for (const QChar c : std::as_const(text)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u"\""_s + quoted + u"\""_s;
}
#endif
} // namespace

QString Autostart::desktopExec(const QString& program, const QStringList& arguments)
{
#ifdef Q_OS_WIN
    return windowsCommand(program, arguments);
#else
    QStringList parts{execArgument(program)};
    for (const QString& argument : arguments)
        parts << execArgument(argument);
    // The value is a desktop entry string as well, whose own escape is the backslash.
    QString exec = parts.join(u' ');
    exec.replace(u"\\"_s, u"\\\\"_s);
    return exec;
#endif
}

QString Autostart::entryLocation()
{
#ifdef Q_OS_WIN
    return runKey + u"\\"_s + valueName;
#else
    return desktopFilePath();
#endif
}

bool Autostart::isEnabled()
{
#ifdef Q_OS_WIN
    return QSettings(runKey, QSettings::NativeFormat).contains(valueName);
#else
    return QFileInfo::exists(desktopFilePath());
#endif
}

bool Autostart::enable(const QString& program, const QStringList& arguments)
{
#ifdef Q_OS_WIN
    QSettings run(runKey, QSettings::NativeFormat);
    const QString command = windowsCommand(program, arguments);
    if (run.value(valueName).toString() == command)
        return true;
    run.setValue(valueName, command);
    run.sync();
    return run.status() == QSettings::NoError;
#else
    const QString path = desktopFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString entry = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Name=Quorvan\n"
                          u"Comment=메신저 봇을 알림 영역에서 실행합니다\n"
                          u"Exec="_s +
                          desktopExec(program, arguments) +
                          u"\n"
                          u"Icon=quorvan\n"
                          u"Terminal=false\n"
                          u"X-GNOME-Autostart-enabled=true\n"_s;
    {
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == entry.toUtf8())
            return true;
    }
    // Written whole or not at all: a session manager never reads half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
#endif
}

bool Autostart::disable()
{
#ifdef Q_OS_WIN
    QSettings run(runKey, QSettings::NativeFormat);
    run.remove(valueName);
    run.sync();
    return !run.contains(valueName);
#else
    const QString path = desktopFilePath();
    return !QFileInfo::exists(path) || QFile::remove(path);
#endif
}
