#include "db/db_helper.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_http_server.h"
#include "services/messengers/kakao_channel_service.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/messengers/kakao_php_service.h"
#include "services/messengers/telegram_service.h"
#include "support/test_support.h"
#include "ui/shell/messenger_services.h"

#include <QFutureWatcher>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestMessengerServices : public QObject {
    Q_OBJECT
    TestSupport::FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_channel;
    Fakes::ScriptedHttpServer m_relay;

    // Which bots run, as the bots themselves tell: Telegram, the channel, the direct connection, the relay.
    static QString running()
    {
        QString marks;
        for (const bool on : {TelegramService::isRunning(), KakaoChannelService::isRunning(),
                              KakaoDirectService::isRunning(), KakaoPhpService::instance().isPolling()})
            marks += on ? u'+' : u'-';
        return marks;
    }

    // Started with every bot switched on in the stored settings; null when the relay's settings were never read.
    static std::unique_ptr<MessengerServices> startAll()
    {
        auto services = std::make_unique<MessengerServices>();
        QSignalSpy read(services.get(), &MessengerServices::settingsRead);
        services->start();
        // A read the worker finished before it was awaited reports at once.
        if (!QTest::qWaitFor([&] { return read.count() == 1; }, 5000))
            return nullptr;
        return services;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_channel.start());
        QVERIFY(m_relay.start());
        m_channel.script({Fakes::stream(200, {})});
        m_relay.script({Fakes::Answer{200, R"({"success":true,"messages":[]})"}});
        MessengerSettings settings;
        settings.kakao_relay_url = m_channel.url();
        settings.kakao_relay_token = u"relay-token"_s;
        settings.kakao_enabled = true;
        settings.kakao_direct_bot_enabled = true;
        settings.kakao_direct_port = Fakes::freePort();
        settings.kakao_php_server_url = m_relay.url() + u"/api.php"_s;
        settings.kakao_php_api_key = u"key"_s;
        settings.kakao_php_enabled = true;
        TestSupport::wait(DbHelper::saveMessengerSettings(settings));
    }

    void cleanup()
    {
        TelegramService::stop();
        KakaoChannelService::stop();
        KakaoDirectService::stop();
        KakaoPhpService::instance().stopPolling();
    }

    // Each bot stops while the ones after it still run: Telegram, the channel, the direct connection, the relay.
    void stopsTheBotsInTheirOrder()
    {
        auto services = startAll();
        QVERIFY(services);
        QCOMPARE(running(), u"++++"_s);
        QTRY_VERIFY(!m_channel.requests.isEmpty());
        QTRY_VERIFY(!m_relay.requests.isEmpty());
        QVERIFY(KakaoDirectService::serverPort());
        QStringList seen;
        connect(services.get(), &MessengerServices::stopped, this, [&seen](MessengerServices::Bot bot) {
            seen << QString::fromLatin1(QMetaEnum::fromType<MessengerServices::Bot>().valueToKey(int(bot))) + u" "_s +
                        running();
        });
        services.reset();
        QCOMPARE(seen, (QStringList{u"Telegram -+++"_s, u"KakaoChannel --++"_s, u"KakaoDirect ---+"_s,
                                    u"KakaoRelay ----"_s}));
    }

    // One that never started leaves alone the bots another one runs.
    void onlyTheStarterStops()
    {
        const auto owner = startAll();
        QVERIFY(owner);
        {
            MessengerServices idle;
            QSignalSpy stopped(&idle, &MessengerServices::stopped);
            idle.stop();
            QCOMPARE(stopped.count(), 0);
        }
        QCOMPARE(running(), u"++++"_s);
    }

    // Gone before the relay's settings arrive: the relay is not started behind the window's back.
    void relayStaysOffWhenStoppedFirst()
    {
        MessengerServices().start();
        // The worker answers in order, so this read finishing means the one above has come back too.
        QFutureWatcher<std::optional<MessengerSettings>> later;
        QSignalSpy done(&later, &QFutureWatcherBase::finished);
        later.setFuture(DbHelper::getMessengerSettings());
        QVERIFY(done.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(running(), u"----"_s);
    }

    void botCallbacksReachOnlyALiveOwner()
    {
        auto services = std::make_unique<MessengerServices>();
        services->wireCallbacks();
        QSignalSpy docs(services.get(), &MessengerServices::docCreated);
        QSignalSpy invoices(services.get(), &MessengerServices::invoiceRegistered);
        TelegramService::onDocCreated();
        KakaoChannelService::onInvoiceRegistered();
        KakaoDirectService::onDocCreated();
        KakaoDirectService::onInvoiceRegistered();
        QCOMPARE(docs.count(), 2);
        QCOMPARE(invoices.count(), 2);
        services.reset();
        // Left set for a bot that stores something later: it reaches nothing.
        QVERIFY(TelegramService::onDocCreated);
        TelegramService::onDocCreated();
        KakaoChannelService::onInvoiceRegistered();
    }
};

QTEST_MAIN(TestMessengerServices)
#include "test_messenger_services.moc"
