// The books and every file the program writes are the owner's alone: the data folder and the folders in it 0700,
// the database with its journal, backups, exported copies, workbooks and printed pages 0600, with the usual umask;
// what an earlier version left readable is tightened at start. (Windows keeps the profile's own rights.)
#include "core/errors.h"
#include "core/local_settings.h"
#include "core/paths.h"
#include "db/db_helper.h"
#include "platform/private_files.h"
#include "services/backup_service.h"
#include "services/output/pdf_service.h"
#include "services/output/xlsx_export.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

namespace {
// The rights as the octal number ls shows.
int modeOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    const QFileDevice::Permissions p = info.permissions();
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 0040}, {QFileDevice::WriteGroup, 0020}, {QFileDevice::ExeGroup, 0010},
        {QFileDevice::ReadOther, 0004}, {QFileDevice::WriteOther, 0002}, {QFileDevice::ExeOther, 0001}};
    int mode = 0;
    for (const auto& [permission, bit] : bits)
        if (p.testFlag(permission))
            mode |= bit;
    return mode;
}

constexpr QFileDevice::Permissions readableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    file.setPermissions(readableByAll);
}
} // namespace

class TestFileModes : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;
    QTemporaryDir m_elsewhere;
    QString m_outside;
    int m_documentsMode = 0;

    QString data(const QString& name = {}) const { return QDir(Paths::dataDir()).filePath(name); }

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QSKIP("the profile's permissions apply on Windows");
#else
        // The usual umask, under which files come out readable by everyone unless the program says otherwise.
        ::umask(022);
#endif
        QVERIFY(m_documents.use());
        QVERIFY(m_elsewhere.isValid());
        // What an earlier version left: a readable folder tree with a database, a backup and a workbook.
        QVERIFY(QDir().mkpath(data(u"backups"_s)));
        for (const QString& folder : {data(), data(u"backups"_s)})
            QVERIFY(QFile::setPermissions(folder, readableByAll | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                      QFileDevice::ExeOther));
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
            old.setDatabaseName(data(u"invoices.db"_s));
            QVERIFY(old.open());
            QSqlQuery(old).exec(u"CREATE TABLE t (x)"_s);
            old.close();
        }
        QSqlDatabase::removeDatabase(u"old"_s);
        QVERIFY(QFile::setPermissions(data(u"invoices.db"_s), readableByAll));
        writeFile(data(u"backups/invoices-20250101-090000.db"_s));
        writeFile(data(u"exports/매출조회_20250101.xlsx"_s));
        // A link in the folder is not followed: what it points at is not the program's.
        m_outside = m_elsewhere.filePath(u"not ours.txt"_s);
        writeFile(m_outside);
        QVERIFY(QFile::link(m_outside, data(u"link to elsewhere"_s)));
        m_documentsMode = modeOf(Paths::documentsDir());
    }

    void existingFilesAreTightenedAtStart()
    {
        wait(DbHelper::open());
        QCOMPARE(modeOf(data()), 0700);
        QCOMPARE(modeOf(data(u"backups"_s)), 0700);
        QCOMPARE(modeOf(data(u"exports"_s)), 0700);
        QCOMPARE(modeOf(data(u"invoices.db"_s)), 0600);
        QCOMPARE(modeOf(data(u"backups/invoices-20250101-090000.db"_s)), 0600);
        QCOMPARE(modeOf(data(u"exports/매출조회_20250101.xlsx"_s)), 0600);
        QCOMPARE(modeOf(m_outside), 0644);
        // The documents folder itself is the user's and keeps its rights.
        QCOMPARE(modeOf(Paths::documentsDir()), m_documentsMode);
    }

    void aNewDatabaseAndItsJournalAreTheOwners()
    {
        wait(DbHelper::close());
        QVERIFY(QFile::remove(data(u"invoices.db"_s)));
        QVERIFY(QDir(data()).removeRecursively());
        wait(DbHelper::open());
        QCOMPARE(modeOf(data()), 0700);
        QCOMPARE(modeOf(data(u"invoices.db"_s)), 0600);
        // The journal exists while a write is under way; SQLite gives it the database's rights.
        const QString name = u"test_writer"_s;
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            writer.setDatabaseName(data(u"invoices.db"_s));
            QVERIFY(writer.open());
            QSqlQuery query(writer);
            QVERIFY(query.exec(u"BEGIN IMMEDIATE"_s));
            QVERIFY(query.exec(u"INSERT INTO partners (name) VALUES ('journal')"_s));
            QVERIFY(QFile::exists(data(u"invoices.db-journal"_s)));
            QCOMPARE(modeOf(data(u"invoices.db-journal"_s)), 0600);
            QVERIFY(query.exec(u"ROLLBACK"_s));
            query.finish();
            writer.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void everyFileWrittenIsTheOwners()
    {
        addInvoice({.supply = 1000});
        const BackupInfo backup = wait(BackupService::createBackup());
        QCOMPARE(modeOf(BackupService::backupsDir()), 0700);
        QCOMPARE(modeOf(backup.path), 0600);

        const QString copy = m_elsewhere.filePath(u"copy.db"_s);
        wait(BackupService::exportTo(copy));
        QCOMPARE(modeOf(copy), 0600);

        // A restore puts a file of the owner's in place of the database.
        QVERIFY(QFile::setPermissions(copy, readableByAll));
        wait(BackupService::restore(copy));
        QCOMPARE(modeOf(data(u"invoices.db"_s)), 0600);

        XlsxExport::Sheet sheet;
        sheet.name = u"매출조회"_s;
        sheet.headings = {u"일자"_s};
        XlsxExport::Cell day;
        day.value = u"2025-01-01"_s;
        sheet.rows = {{day}};
        const QString workbook = data(u"exports/new folder/매출조회.xlsx"_s);
        XlsxExport::write(sheet, workbook);
        QCOMPARE(modeOf(workbook), 0600);
        QCOMPARE(modeOf(QFileInfo(workbook).absolutePath()), 0700);

        Document document;
        document.doc_type = u"견적서"_s;
        document.doc_no = u"EST-20250101-001"_s;
        document.doc_date = u"2025-01-01"_s;
        const QString pdf = PdfService::writePdf(std::nullopt, document, {});
        QCOMPARE(modeOf(pdf), 0600);
        // Prints of an earlier version are tightened; the user's own files beside them are not.
        const QDir documents(Paths::documentsDir());
        const QString earlier = documents.filePath(u"입금표_RCP-20240101-001_20240101_090000.pdf"_s);
        const QString usersOwn = documents.filePath(u"견적서 초안.pdf"_s);
        writeFile(earlier);
        writeFile(usersOwn);
        PdfService::restrictEarlierPrints();
        QCOMPARE(modeOf(earlier), 0600);
        QCOMPARE(modeOf(usersOwn), 0644);

        // This computer's settings, with the skill server's secret, stay the owner's through QSettings' rewrites.
        const QString settingsFile = LocalSettings::open()->fileName();
        QVERIFY(settingsFile.startsWith(m_documents.filePath(u"config"_s)));
        PrivateFiles::protectSettingsFile(settingsFile);
        for (const QString& value : {u"first"_s, u"second"_s}) {
            auto settings = LocalSettings::open();
            settings->setValue(u"secret"_s, value);
            settings->sync();
            QCOMPARE(settings->status(), QSettings::NoError);
            QCOMPARE(modeOf(settingsFile), 0600);
        }
        QCOMPARE(LocalSettings::open()->value(u"secret"_s).toString(), u"second"_s);
        QCOMPARE(QDir(QFileInfo(pdf).absolutePath()).entryList({u"*.part"_s}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestFileModes)
#include "test_file_modes.moc"
