#include "db/db_helper.h"
#include "db/db_worker.h"
#include "support/test_support.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

class TestDbSettings : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

private slots:
    void initTestCase() { QVERIFY(m_documents.use()); }

    void newDatabaseHasNoSettings()
    {
        QCOMPARE(DbHelper::getCompanyInfo().result(), std::nullopt);
        QCOMPARE(DbHelper::getAiSettings().result(), std::nullopt);
        QCOMPARE(DbHelper::getMessengerSettings().result(), std::nullopt);
    }

    void secondSaveUpdatesTheOneRow()
    {
        AiSettings a;
        a.provider = u"openai"_s;
        a.api_key = u"sk-1"_s;
        DbHelper::saveAiSettings(a).waitForFinished();
        QCOMPARE(countRows(u"ai_settings"_s), 1);
        a.model = u"gpt-4o-mini"_s;
        a.api_key = u"sk-2"_s;
        DbHelper::saveAiSettings(a).waitForFinished();
        QCOMPARE(countRows(u"ai_settings"_s), 1);
        const auto read = DbHelper::getAiSettings().result();
        QVERIFY(read);
        QCOMPARE(read->api_key, u"sk-2"_s);
        QCOMPARE(read->model, u"gpt-4o-mini"_s);
        QCOMPARE(read->provider, u"openai"_s);
    }

    void saveReplacesEveryColumn()
    {
        CompanyInfo c;
        c.company_name = u"쿼반상사"_s;
        c.fax = u"02-000-0000"_s;
        DbHelper::saveCompanyInfo(c).waitForFinished();
        c.fax.clear();
        DbHelper::saveCompanyInfo(c).waitForFinished();
        const auto read = DbHelper::getCompanyInfo().result();
        QVERIFY(read);
        QCOMPARE(read->fax, QString());
        QCOMPARE(read->company_name, u"쿼반상사"_s);
    }

    // A second window (another process) stores its first row while this one saves its first: the save reads and
    // writes under one lock, so it waits, then finds that row and updates it instead of adding a second.
    void firstSaveBesideAnotherWriterMakesOneRow()
    {
        execSql(u"DELETE FROM messenger_settings"_s);
        const QString name = u"other_window"_s;
        const auto dropOther = qScopeGuard([&] { QSqlDatabase::removeDatabase(name); });
        QFuture<void> save;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            other.setDatabaseName(DbHelper::databasePath());
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(u"BEGIN IMMEDIATE"_s));
            QVERIFY(q.exec(u"INSERT INTO messenger_settings (telegram_chat_id) VALUES ('other')"_s));

            wait(DbWorker::runOnWorker([] {})); // the worker is idle, so the save starts at once
            MessengerSettings mine;
            mine.telegram_chat_id = u"mine"_s;
            save = DbHelper::saveMessengerSettings(mine);
            // Time for the save to reach the lock (it waits up to the driver's 5 s busy timeout). On a machine too
            // slow to get there, the other row is simply committed first and the check below passes either way.
            QThread::msleep(300);
            QVERIFY(!save.isFinished());
            QVERIFY(q.exec(u"COMMIT"_s));
        }
        wait(save);

        QCOMPARE(countRows(u"messenger_settings"_s), 1);
        QCOMPARE(DbHelper::getMessengerSettings().result()->telegram_chat_id, u"mine"_s);
    }

    void emptyRelayUrlReadsTheDefault()
    {
        qputenv("QUORVAN_RELAY_URL", "http://127.0.0.1:8799");
        const auto restore = qScopeGuard([] { qunsetenv("QUORVAN_RELAY_URL"); });
        execSql(u"DELETE FROM messenger_settings"_s);
        execSql(u"INSERT INTO messenger_settings (kakao_relay_url) VALUES ('')"_s);

        const auto read = DbHelper::getMessengerSettings().result();
        QVERIFY(read);
        QCOMPARE(read->kakao_relay_url, u"http://127.0.0.1:8799"_s);
        // So the next save stores the address.
        DbHelper::saveMessengerSettings(*read).waitForFinished();
        QCOMPARE(selectSql(u"SELECT kakao_relay_url FROM messenger_settings"_s).first().value(u"kakao_relay_url"_s),
                 QVariant(u"http://127.0.0.1:8799"_s));
    }
};

QTEST_GUILESS_MAIN(TestDbSettings)
#include "test_db_settings.moc"
