// Where the program finds its own files and keeps the user's images, in a build tree and in an installed copy, and
// what it answers on its command line.
#include "core/errors.h"
#include "core/paths.h"
#include "core/version.h"
#include "platform/font_setup.h"
#include "support/test_support.h"
#include "ui/shell/command_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// Makes an empty file along with its missing parent folders. QVERIFY returns only from this
// helper: a failure is recorded, and control goes back to the calling test.
void touch(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data", and QFETCH
// reads the columns by name. A column's name and type must therefore agree in both.
class TestInstallLayout : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the fresh documents folder is in place before a test
    // asks for Paths::dataDir().
    void initTestCase() { QVERIFY(m_docs.use()); }

    void fontsBesideTheExecutableThenInTheDataFolder_data()
    {
        QTest::addColumn<QStringList>("besideFiles");
        QTest::addColumn<QStringList>("sharedFiles");
        QTest::addColumn<QString>("expected"); // relative to the prefix
        const QStringList both = FontSetup::bundledFiles();
        // An incomplete set, to show that a folder holding just some of the faces is not chosen.
        const QStringList one = {both.first()};
        QTest::newRow("build tree") << both << QStringList() << u"bin/fonts"_s;
        QTest::newRow("installed") << QStringList() << both << u"share/quorvan/fonts"_s;
        QTest::newRow("both: the build tree wins") << both << both << u"bin/fonts"_s;
        // A partial folder beside the program loses to a complete one in the data folder.
        QTest::newRow("one face beside, both installed") << one << both << u"share/quorvan/fonts"_s;
        // With no complete set in either place the answer is still a path, the folder beside the
        // program; installedCopyPrintsWithItsOwnFaces expects that path in the error text.
        QTest::newRow("none: named beside") << QStringList() << one << u"bin/fonts"_s;
    }

    void fontsBesideTheExecutableThenInTheDataFolder()
    {
        QFETCH(QStringList, besideFiles);
        QFETCH(QStringList, sharedFiles);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        // Made separately because the rows without files beside the program would otherwise leave
        // no bin folder to look from.
        QVERIFY(QDir().mkpath(prefix.filePath(u"bin"_s)));
        for (const QString& f : besideFiles)
            touch(prefix.filePath(u"bin/fonts/"_s + f));
        for (const QString& f : sharedFiles)
            touch(prefix.filePath(u"share/quorvan/fonts/"_s + f));
        QCOMPARE(FontSetup::bundledDirFor(prefix.filePath(u"bin"_s)), prefix.filePath(expected));
    }

    // Images stay beside the program on two conditions: no share/quorvan folder next to bin, and a
    // bin folder that can be written. Each of the last two rows breaks one of them.
    void imagesStayBesideABuildTreeOnly_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("beside");
        QTest::newRow("build tree") << false << false << true;
        QTest::newRow("installed, even where it may write") << true << false << false;
        QTest::newRow("folder not writable") << false << true << false;
    }

    void imagesStayBesideABuildTreeOnly()
    {
        QFETCH(bool, installed);
        QFETCH(bool, readOnly);
        QFETCH(bool, beside);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString bin = prefix.filePath(u"bin"_s);
        QVERIFY(QDir().mkpath(bin));
        // This folder is all that makes the prefix count as installed; no program or face is put
        // there.
        if (installed)
            QVERIFY(QDir().mkpath(prefix.filePath(u"share/quorvan"_s)));
        if (readOnly) {
            // Read and execute stay, so the folder can still be entered and listed; just creating
            // files in it is refused.
            QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
            // Permission bits do not hold back a user such as root, so the row is tried out first.
            // If the probe can be created, it is removed, the permissions are put back and the row
            // is skipped.
            if (QFile probe(bin + u"/probe"_s); probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user may write into any folder");
            }
        }
        // The answer is taken while the folder is still locked, and the permissions come back
        // before the comparisons, because a failing QCOMPARE leaves the function at once.
        const QString dir = Paths::imagesDirFor(bin);
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(dir, beside ? QDir(bin).filePath(u"images"_s) : QDir(Paths::dataDir()).filePath(u"images"_s));
        // Finding out leaves nothing behind.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // -1: the program starts
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("toStandardError");
        // The version is escaped so that its dots match only dots, and the anchors allow nothing
        // but this one line.
        const QString version =
            u"^Quorvan "_s + QRegularExpression::escape(QString::fromLatin1(QUORVAN_VERSION)) + u"\\n$"_s;
        QTest::newRow("nothing") << QStringList{} << -1 << QString() << false;
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << version << false;
        QTest::newRow("-v") << QStringList{u"-v"_s} << 0 << version << false;
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"Usage: quorvan .*--version.*--help"_s << false;
        QTest::newRow("toolkit option") << QStringList{u"-platform"_s, u"offscreen"_s} << -1 << QString() << false;
        // "fusion" must be taken as the value of -style; otherwise it would count as a stray
        // argument and give 2 instead of the version.
        QTest::newRow("toolkit option, then --version")
            << QStringList{u"-style"_s, u"fusion"_s, u"--version"_s} << 0 << version << false;
        // From here on the rows are refusals: exit code 2, with the text meant for standard error
        // and naming the offending argument.
        QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << u"bogus.*quorvan --help"_s << true;
        QTest::newRow("toolkit option without its value") << QStringList{u"-platform"_s} << 2 << u"platform"_s << true;
        QTest::newRow("stray argument") << QStringList{u"invoices.db"_s} << 2 << u"invoices\\.db"_s << true;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, pattern);
        QFETCH(bool, toStandardError);
        // The first element is the program's own name, as in argv, so the row's arguments start at
        // the second.
        const CommandLine result = CommandLine::parse(QStringList{u"/usr/bin/quorvan"_s} + arguments);
        // An empty exitCode means that the program goes on to start; -1 stands for it because the
        // table column is a plain int.
        QCOMPARE(result.exitCode.value_or(-1), exitCode);
        if (exitCode < 0)
            return;
        // The help text spans several lines, and without this option ".*" would stop at the first
        // line break.
        const QRegularExpression expected(pattern, QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(expected.match(result.output).hasMatch(), qPrintable(result.output));
        QCOMPARE(result.toStandardError, toStandardError);
    }

    void backgroundStartIsAnOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("background");
        QTest::newRow("plain start") << QStringList{} << false;
        QTest::newRow("--background") << QStringList{u"--background"_s} << true;
        QTest::newRow("toolkit option and --background")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"--background"_s} << true;
    }

    void backgroundStartIsAnOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, background);
        const CommandLine result = CommandLine::parse(QStringList{u"quorvan"_s} + arguments);
        // No exit code: --background changes how the program starts and does not end it.
        QVERIFY(!result.exitCode);
        QCOMPARE(result.background, background);
        QVERIFY(CommandLine::parse({u"quorvan"_s, u"--help"_s}).output.contains(u"--background"_s));
    }

    // Toolkit options are accepted, as the commandLine rows show, but the help must not mention
    // them.
    void helpListsOnlyTheProgramsOwnOptions()
    {
        const QString help = CommandLine::parse({u"quorvan"_s, u"--help"_s}).output;
        QVERIFY(!help.contains(u"platform"_s));
        QVERIFY(!help.contains(u"stylesheet"_s));
    }

    // The real executable, as a terminal starts it: no display, and nothing else is done.
    void versionNeedsNoDisplay()
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, since a value such as "offscreen" would let a program that
        // needs a display pass.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        app.setProcessEnvironment(env);
        app.start(QString::fromUtf8(QUORVAN_APP_PATH), {u"--version"_s});
        // False after ten seconds or when the program could not be started, so a hang fails here.
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // The whole output is compared, so one extra line, such as a warning on standard output,
        // fails the test.
        QCOMPARE(QString::fromLocal8Bit(app.readAllStandardOutput()),
                 u"Quorvan "_s + QString::fromLatin1(QUORVAN_VERSION) + u"\n"_s);
        // Answering --version must end before the database is created.
        QVERIFY(!QFile::exists(Paths::dataDir() + u"/invoices.db"_s));
    }

    // The install rules and the lookup agree: a copy installed under a prefix prints with the faces it installed, and
    // without them says where they belong.
    void installedCopyPrintsWithItsOwnFaces_data()
    {
        QTest::addColumn<bool>("facesInstalled");
        QTest::newRow("installed") << true;
        QTest::newRow("faces removed") << false;
    }

    // Installs the build into a temporary prefix, optionally takes the faces away, then runs the
    // print program from that prefix and reads the PDF it names.
    void installedCopyPrintsWithItsOwnFaces()
    {
        QFETCH(bool, facesInstalled);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        // "cmake --install" copies what the build folder already holds and builds nothing, so the
        // program must have been built before.
        install.start(QString::fromUtf8(QUORVAN_CMAKE),
                      {u"--install"_s, QString::fromUtf8(QUORVAN_BUILD_DIR), u"--prefix"_s, prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString bin = prefix.filePath(u"bin"_s);
        QVERIFY(QFileInfo(bin + u"/quorvan"_s).isExecutable());
        for (const QString& file :
             {u"share/applications/org.quorvan.Quorvan.desktop"_s, u"share/metainfo/org.quorvan.Quorvan.metainfo.xml"_s,
              u"share/icons/hicolor/scalable/apps/org.quorvan.Quorvan.svg"_s, u"share/quorvan/fonts/OFL.txt"_s})
            QVERIFY2(QFile::exists(prefix.filePath(file)), qPrintable(file));
        const QString faces = prefix.filePath(u"share/quorvan/fonts"_s);
        if (!facesInstalled)
            QVERIFY(QDir(faces).removeRecursively());
        // The print program has to run from the prefix's bin, because the faces are looked up from
        // there. QFile::copy does not overwrite, so the name must still be free.
        QVERIFY(QFile::copy(QString::fromUtf8(QUORVAN_PRINT_PATH), bin + u"/print-quotation"_s));

        QTemporaryDir home;
        QProcess print;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Documents and font cache go to a second temporary folder, which keeps the output out of
        // the user's own folders and apart from the prefix.
        env.insert(u"QUORVAN_DOCUMENTS_DIR"_s, home.filePath(u"Documents"_s));
        env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s)); // fontconfig's cache of the faces' folder
        print.setProcessEnvironment(env);
        print.start(bin + u"/print-quotation"_s, {});
        QVERIFY(print.waitForFinished(60000));
        // Standard output is the path of the PDF; trimming drops the line end so that it can be
        // opened below.
        const QString out = QString::fromLocal8Bit(print.readAllStandardOutput()).trimmed();
        const QString err = QString::fromLocal8Bit(print.readAllStandardError());
        if (!facesInstalled) {
            QCOMPARE(print.exitCode(), 1);
            QVERIFY2(err.contains(QDir::toNativeSeparators(bin + u"/fonts"_s)), qPrintable(err));
            return;
        }
        QVERIFY2(print.exitCode() == 0, qPrintable(err));
        QVERIFY(out.startsWith(home.filePath(u"Documents"_s)));
        QFile pdf(out);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // The names are searched in the raw bytes, which also finds them behind a subset prefix.
        QVERIFY(bytes.contains("NotoSansKR-Regular"));
        QVERIFY(bytes.contains("NotoSansKR-Bold"));
    }

private:
    // A member, so the folder lasts as long as the test object and not just for initTestCase.
    FreshDocumentsDir m_docs;
};

// No GUI application is created in this process; what needs one runs as a child process.
QTEST_GUILESS_MAIN(TestInstallLayout)
#include "test_install_layout.moc"
