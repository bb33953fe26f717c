#include "db/db_helper.h"
#include "services/endpoints.h"
#include "support/test_support.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "db/db_worker.h"

using namespace Qt::Literals::StringLiterals;
using namespace TestSupport;

class TestDbSettings : public QObject {
    Q_OBJECT
    FreshDocumentsDir m_documents;

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
    }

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

    void overlappingFirstSavesMakeOneRow()
    {
        // Screen save and token renewal at once: both are queued before either runs.
        QList<QFuture<void>> saves;
        for (int i = 0; i < 8; ++i) {
            MessengerSettings m;
            m.telegram_chat_id = QString::number(i);
            saves << DbHelper::saveMessengerSettings(m);
        }
        for (auto& f : saves)
            f.waitForFinished();
        QCOMPARE(countRows(u"messenger_settings"_s), 1);
        QCOMPARE(DbHelper::getMessengerSettings().result()->telegram_chat_id, u"7"_s);
    }

    void emptyRelayUrlReadsTheDefault()
    {
        DbWorker::run([](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.exec(u"UPDATE messenger_settings SET kakao_relay_url=''"_s);
        }).waitForFinished();
        auto read = DbHelper::getMessengerSettings().result();
        QVERIFY(read);
        QCOMPARE(read->kakao_relay_url, Endpoints::relayUrl());
        DbHelper::saveMessengerSettings(*read).waitForFinished();
        const QString stored = DbWorker::run([](QSqlDatabase& db) {
                                   QSqlQuery q(db);
                                   q.exec(u"SELECT kakao_relay_url FROM messenger_settings"_s);
                                   q.next();
                                   return q.value(0).toString();
                               }).result();
        QCOMPARE(stored, Endpoints::relayUrl());
    }
};

QTEST_GUILESS_MAIN(TestDbSettings)
#include "test_db_settings.moc"
