// The login entry under a temporary XDG_CONFIG_HOME: written with an Exec line that starts the right file, read
// back, removed; and the settings switch that writes it.
#include "platform/autostart.h"
#include "support/test_support.h"
#include "ui/common/background_mode.h"
#include "ui/settings/background_run_band.h"
#include "widgets/switch.h"

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
QString entryPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/autostart/quorvan.desktop"_s;
}

// The Exec line as the file holds it.
QString storedExec()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (line.startsWith(u"Exec="_s))
            return line.mid(5);
    return {};
}
} // namespace

class TestAutostart : public QObject {
    Q_OBJECT
    TestSupport::FreshDocumentsDir m_documents;

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QCOMPARE(Autostart::entryLocation(), entryPath());
    }
    void cleanup()
    {
        QVERIFY(Autostart::disable());
        BackgroundMode::setTrayAvailability({});
    }

    void writtenReadAndRemoved()
    {
        QVERIFY(!Autostart::isEnabled());
        QVERIFY(Autostart::disable()); // nothing to remove is no failure
        QVERIFY(Autostart::enable(u"/opt/quorvan/bin/quorvan"_s, {BackgroundMode::option()}));
        QVERIFY(Autostart::isEnabled());
        QSettings entry(entryPath(), QSettings::IniFormat);
        QCOMPARE(entry.value(u"Desktop Entry/Type"_s).toString(), u"Application"_s);
        QCOMPARE(storedExec(), u"/opt/quorvan/bin/quorvan --background"_s);
        // Written again over the old one, not beside it.
        QVERIFY(Autostart::enable(u"/usr/bin/quorvan"_s, {BackgroundMode::option()}));
        QCOMPARE(storedExec(), u"/usr/bin/quorvan --background"_s);
        QVERIFY(Autostart::disable());
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!Autostart::isEnabled());
    }

    // The desktop reads the value as a string first (\\ is one backslash), then splits it into arguments.
    void execQuotesWhatTheDesktopWouldSplit_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/usr/bin/quorvan"_s << u"/usr/bin/quorvan --background"_s;
        QTest::newRow("blank") << u"/home/kim/내 프로그램/quorvan"_s
                               << u"\"/home/kim/내 프로그램/quorvan\" --background"_s;
        QTest::newRow("quote and dollar")
            << u"/home/a\"b$c/quorvan"_s << u"\"/home/a\\\\\"b\\\\$c/quorvan\" --background"_s;
        QTest::newRow("backslash") << u"/tmp/a\\b/quorvan"_s << u"\"/tmp/a\\\\\\\\b/quorvan\" --background"_s;
        QTest::newRow("field code") << u"/tmp/100%/quorvan"_s << u"/tmp/100%%/quorvan --background"_s;
    }
    void execQuotesWhatTheDesktopWouldSplit()
    {
        QFETCH(QString, program);
        QVERIFY(Autostart::enable(program, {BackgroundMode::option()}));
        QTEST(storedExec(), "exec");
    }

    // The switch of the messenger settings writes the entry for this very executable, and shows what is there.
    void settingsSwitchWritesTheEntry()
    {
        BackgroundRunBand band;
        auto* toggle = band.findChild<Switch*>(u"startAtLoginSwitch"_s);
        QVERIFY(toggle);
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QVERIFY(Autostart::isEnabled());
        QCOMPARE(storedExec(), Autostart::desktopExec(QCoreApplication::applicationFilePath(), {u"--background"_s}));
        QVERIFY(storedExec().endsWith(u" --background"_s));
        {
            BackgroundRunBand again;
            QVERIFY(again.findChild<Switch*>(u"startAtLoginSwitch"_s)->isChecked());
        }
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!QFile::exists(entryPath()));
    }

    // An entry left by a copy that has moved since starts this one; none is made where the user has none.
    void refreshFollowsTheExecutable()
    {
        BackgroundMode::refreshStartAtLogin();
        QVERIFY(!Autostart::isEnabled());
        QVERIFY(Autostart::enable(u"/old/place/quorvan"_s, {BackgroundMode::option()}));
        BackgroundMode::refreshStartAtLogin();
        QCOMPARE(storedExec(), Autostart::desktopExec(QCoreApplication::applicationFilePath(), {u"--background"_s}));
    }

    // Without a tray the first switch is off, cannot be turned on and says why in one line; the login entry works
    // either way, the window then shows at login.
    void withoutTrayTheKeepSwitchIsDisabled_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    void withoutTrayTheKeepSwitchIsDisabled()
    {
        QFETCH(bool, tray);
        BackgroundMode::setKeepBotsOnClose(true);
        BackgroundMode::setTrayAvailability([tray] { return tray; });
        BackgroundRunBand band;
        band.show();
        auto* keep = band.findChild<Switch*>(u"keepBotsOnCloseSwitch"_s);
        auto* reason = band.findChild<QLabel*>(u"trayUnavailableLabel"_s);
        QVERIFY(keep && reason);
        QCOMPARE(keep->isEnabled(), tray);
        QCOMPARE(keep->isChecked(), tray);
        QCOMPARE(reason->isVisible(), !tray);
        QCOMPARE(reason->text().isEmpty(), tray);
        QVERIFY(!reason->text().contains(u'\n'));
        QVERIFY(band.findChild<Switch*>(u"startAtLoginSwitch"_s)->isEnabled());
        if (tray) {
            QTest::mouseClick(keep, Qt::LeftButton);
            QVERIFY(!BackgroundMode::keepBotsOnClose());
        }
        BackgroundMode::setKeepBotsOnClose(false);
    }
};

QTEST_MAIN(TestAutostart)
#include "test_autostart.moc"
