// The KakaoTalk direct connection: the skill server on a real port, the memo send, notices and the
// OAuth pieces against fake Kakao API, OAuth and AI servers on 127.0.0.1.
#include "core/errors.h"
#include "core/local_settings.h"
#include "db/db_helper.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_http_server.h"
#include "services/ai/ai_service.h"
#include "services/messengers/guarded_tcp_server.h"
#include "services/messengers/kakao_direct_service.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace TestSupport;
using Fakes::Answer;
using Fakes::Request;

namespace {
// The expected answer byte for byte, including the order of the keys. The text goes in unescaped,
// so it must not need any JSON escaping.
QByteArray skill(const QByteArray& text)
{
    return R"({"version":"2.0","template":{"outputs":[{"simpleText":{"text":")" + text + R"("}}]}})";
}

// The text a memo send carried, read back from its form body.
QString memoText(const Request& request)
{
    QByteArray body = request.body;
    // Has to come before the percent decoding: a "+" here stands for a blank, while a real plus
    // arrives as %2B. Decoded first, "A%2BC" would become "A+C" and then wrongly "A C".
    body.replace('+', ' ');
    // The marker equals no expected text, so a request of another form fails the comparison and
    // shows why.
    if (!body.startsWith("template_object="))
        return u"(not a memo form)"_s;
    // The template is taken as the only form field: everything after the "=" is decoded as its
    // value.
    const QByteArray json = QByteArray::fromPercentEncoding(body.mid(int(qstrlen("template_object="))));
    return QJsonDocument::fromJson(json)[u"text"_s].toString();
}

// Turns a task's AppError into its message, so that a test can compare it. The task's own result
// is dropped, and an exception of any other type passes through to the caller.
template <typename T> QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const AppError& error) {
        co_return error.message();
    }
    // A definite text for success, so a test can also demand that nothing was thrown, as
    // notification() does.
    co_return u"(no failure)"_s;
}

// The blocking form for test functions: waitFor runs the event loop until the task has ended,
// which lets the fake servers in this process answer meanwhile.
template <typename T> QString failure(QCoro::Task<T> task)
{
    return QCoro::waitFor(failureOf(std::move(task)));
}

struct HttpAnswer {
    // Stays 0 when no HTTP answer came, for instance because nobody listens on the port;
    // startAndStop() and serverErrorRebinds() rely on that.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QList<QByteArray> headerNames; // lower case
    // False when the wait in send() ran out first; the other fields then hold only what had
    // arrived by that time.
    bool finished = false;
};

// Passed through the webhook, this sets off a whole conversation: one provider request and then
// one memo send. Tests that use it wait for both, so that nothing is left running into the next
// test.
const QByteArray utteranceBody = R"({"userRequest":{"utterance":"질문"}})";
} // namespace

class TestKakaoDirectService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.use());
        QVERIFY(m_kakao.start());
        QVERIFY(m_provider.start());
        // The API and the OAuth address both point at the one fake, so its log holds the requests
        // of both kinds; memoSends() picks out the memo ones by path.
        qputenv("QUORVAN_KAKAO_API", m_kakao.url().toUtf8());
        qputenv("QUORVAN_KAKAO_AUTH", m_kakao.url().toUtf8());
        // The waits of 500 and 700 ms in the port and rebind tests are reckoned from this delay:
        // each must be longer than it, so that a rebind that should not happen would be seen.
        KakaoDirectService::timing().rebindDelay = 300ms;
        KakaoDirectService::timing().requestTimeout = 3s;
        AiService::timing().requestTimeout = 5s;
        // Set once for all tests; the counter is put back to 0 in init().
        KakaoDirectService::onDocCreated = [this] { ++m_docCreated; };
        m_port = Fakes::freePort();
        QVERIFY(m_port != 0);
    }
    void init()
    {
        KakaoDirectService::stop();
        // guardedAgainstHostileClients() shortens this time-out. The flood tests keep unfinished
        // connections open for longer than that, so the default has to be back before they run.
        KakaoDirectService::timing().requestReadTimeout = KakaoDirectService::Timing{}.requestReadTimeout;
        m_kakao.setHandler({});
        // By default a memo send succeeds; a test that wants a failure scripts its own answer.
        m_kakao.script({{200, R"({"result_code":0})"}});
        m_provider.setHandler({});
        m_provider.script({Fakes::openAiAnswer(uR"({"action":"answer","text":"답변"})"_s)});
        // An empty table makes the first document of a test number 001, which
        // createDocGoesToTheMemoChat() expects.
        execSql(u"DELETE FROM documents"_s);
        execSql(u"DELETE FROM document_items"_s);
        execSql(u"DELETE FROM ai_settings"_s);
        TestSupport::useOpenAiAt(m_provider.url());
        MessengerSettings settings;
        settings.kakao_direct_bot_enabled = true;
        settings.kakao_direct_port = m_port;
        // Without an access token the conversation runs but its result is not sent; the tests that
        // wait for a memo need this one.
        settings.kakao_direct_access_token = u"access-1"_s;
        saveSettings(settings);
        m_docCreated = 0;
    }
    void cleanup() { KakaoDirectService::stop(); }
    void cleanupTestCase()
    {
        KakaoDirectService::stop();
        // A newly made Timing holds the built-in values. The shortened ones live in timing() and
        // do not show here.
        QCOMPARE(KakaoDirectService::Timing{}.rebindDelay, 10s);
        QCOMPARE(KakaoDirectService::Timing{}.requestTimeout, 15s);
    }

    void startAndStop();
    void startDisabled_data();
    void startDisabled();
    void health();
    void guardedAgainstHostileClients();
    void notAllowed_data();
    void notAllowed();
    void onlyTheSecretPathWorks_data();
    void onlyTheSecretPathWorks();
    void preflightNeverPermitted();
    void tokenKeptAndRenewed();
    void tokenAtFirstStart_data();
    void tokenAtFirstStart();
    void idleFloodLeavesRoom();
    void bodyFloodHeldWithinTheCap();
    void emptyUtterance_data();
    void emptyUtterance();
    void malformedRequest_data();
    void malformedRequest();
    void acknowledgedBeforeTheProviderAnswers();
    void utteranceWithoutToken();
    void createDocGoesToTheMemoChat();
    void greetingAndNavigate();
    void portInUse();
    void serverErrorRebinds();
    void serverErrorWhileThePortIsTaken();
    void stopBeforeTheRebind();

    void memoSend();
    void memoSendFailures_data();
    void memoSendFailures();
    void notification_data();
    void notification();
    void refreshAlwaysFails();
    void testSend();
    void buildAuthUrl();
    void buildAuthUrlEncodesTheClientId();
    void exchangeCode();
    void exchangeCodeFailures_data();
    void exchangeCodeFailures();
    void openBrowser();

private:
    void saveSettings(const MessengerSettings& settings)
    {
        execSql(u"DELETE FROM messenger_settings"_s);
        wait(DbHelper::saveMessengerSettings(settings));
    }
    // Waits for start() to end, so the port is bound, or the start has failed, before the first
    // request goes out.
    void startServer()
    {
        QCoro::waitFor(KakaoDirectService::start());
        QVERIFY(KakaoDirectService::isRunning());
        QCOMPARE(KakaoDirectService::serverPort(), std::optional<quint16>(m_port));
    }
    HttpAnswer send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                    const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path)));
        // The content type is set only along with a body, so GET and OPTIONS requests go out
        // without one.
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", "application/json");
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = m_client.sendCustomRequest(request, method, body);
        HttpAnswer answer;
        // Client and server run on this same event loop. The wait has to keep it turning; a
        // blocking one would keep the server from ever answering.
        answer.finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 3000);
        // Without an HTTP answer the attribute is invalid and toInt() gives 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->rawHeader("Content-Type");
        for (const QByteArray& name : reply->rawHeaderList())
            answer.headerNames << name.toLower();
        reply->deleteLater();
        return answer;
    }
    QList<Request> memoSends() const
    {
        QList<Request> found;
        for (const Request& request : m_kakao.requests)
            if (request.path == "/v2/api/talk/memo/default/send")
                found << request;
        return found;
    }
    // The service does not hand out its server, so it is looked up among the application's
    // children by its port. Null while nothing is bound. The occupant servers in the port tests
    // have no parent and are not found here.
    QTcpServer* listener() const
    {
        for (QTcpServer* server : QCoreApplication::instance()->findChildren<QTcpServer*>())
            if (server->isListening() && server->serverPort() == m_port)
                return server;
        return nullptr;
    }
    // Null when no server is listening or it is of another type, so call it only after a
    // successful startServer().
    GuardedTcpServer* guard() const { return dynamic_cast<GuardedTcpServer*>(listener()); }
    static QString webhook() { return KakaoDirectService::webhookPath(); }

    FreshDocumentsDir m_documents;
    Fakes::ScriptedHttpServer m_kakao;
    Fakes::ScriptedHttpServer m_provider;
    // Keeps finished connections open for reuse. Tests that expect the server's connection count
    // to reach 0 have to clear its cache first.
    QNetworkAccessManager m_client;
    quint16 m_port = 0;
    int m_docCreated = 0;
};

void TestKakaoDirectService::startAndStop()
{
    QVERIFY(!KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
    startServer();
    // A second start() while running must neither fail nor bind anew.
    QCoro::waitFor(KakaoDirectService::start()); // already running: nothing happens
    QCOMPARE(KakaoDirectService::serverPort(), std::optional<quint16>(m_port));
    KakaoDirectService::stop();
    QVERIFY(!KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
    // Status 0: the port is no longer listened on, which is more than the service merely calling
    // itself stopped.
    QVERIFY(!send("GET", u"/health"_s).status);
    // A changed port takes effect at the next start.
    MessengerSettings settings;
    settings.kakao_direct_bot_enabled = true;
    // A second free port, so that the comparison below can tell the new setting from a port
    // remembered from the first start.
    const quint16 other = Fakes::freePort();
    settings.kakao_direct_port = other;
    saveSettings(settings);
    QCoro::waitFor(KakaoDirectService::start());
    QCOMPARE(KakaoDirectService::serverPort(), std::optional<quint16>(other));
}

void TestKakaoDirectService::startDisabled_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("bot disabled") << true;
    QTest::newRow("no settings") << false;
}

void TestKakaoDirectService::startDisabled()
{
    QFETCH(bool, stored);
    // init() has stored settings with the bot enabled; they have to go for both rows.
    execSql(u"DELETE FROM messenger_settings"_s);
    if (stored)
        saveSettings(MessengerSettings{});
    QCoro::waitFor(KakaoDirectService::start());
    QVERIFY(!KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
}

void TestKakaoDirectService::health()
{
    startServer();
    // The query must not take part in matching the path.
    for (const QString& path : {u"/health"_s, u"/health?probe=1"_s}) {
        const HttpAnswer answer = send("GET", path);
        QVERIFY(answer.finished);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("OK"));
    }
}

// Raw bytes to the skill server; what came back before the server closed the connection, or before the wait ended.
QByteArray exchangeRaw(quint16 port, const QByteArray& bytes, bool* closed)
{
    // The blocking connect works although the server runs on this same thread: the system
    // completes the handshake for a listening port before the server accepts. When it fails,
    // closed is left untouched, so callers set it to false beforehand.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
    // Written in pieces, as a client on a slow line would.
    for (qsizetype at = 0; at < bytes.size(); at += 64 * 1024) {
        // With 64 KB a piece, 2 MB and the head before it take 33 writes. After each one the event
        // loop runs until the piece has left, which gives the server its turn to read and to
        // refuse.
        socket.write(bytes.mid(at, 64 * 1024));
        if (!QTest::qWaitFor(
                [&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; }, 5000))
            break;
        // The server may close long before the last piece, as it does after a 413; writing on
        // would serve nothing.
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    *closed = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    // Picks up bytes that came in with the close and were not yet read by the handler above.
    answer += socket.readAll();
    return answer;
}

// Raw bytes to the skill server and its whole answer: the head and as much body as its Content-Length says.
QByteArray answerTo(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            // Called again and again during the wait, it adds what has arrived and says whether
            // the answer is whole. The length decides, because the server need not close the
            // connection after answering.
            answer += socket.readAll();
            const qsizetype end = answer.indexOf("\r\n\r\n");
            // As long as the head is incomplete, only a lost connection ends the wait early.
            if (end < 0)
                return socket.state() != QAbstractSocket::ConnectedState;
            const QRegularExpressionMatch length =
                QRegularExpression(u"\r\ncontent-length: *(\\d+)"_s, QRegularExpression::CaseInsensitiveOption)
                    .match(QString::fromLatin1(answer.left(end)));
            // The 4 is the empty line's CR LF CR LF. With the head ending at offset 100 and a
            // length of 45, the answer is whole at 149 bytes. Without a length the head alone is
            // enough.
            return !length.hasMatch() || answer.size() >= end + 4 + length.captured(1).toLongLong();
        },
        5000);
    return answer;
}

void TestKakaoDirectService::guardedAgainstHostileClients()
{
    // Short enough for the unfinished requests below to run out within the 5 seconds exchangeRaw()
    // waits. init() restores the default for the next test.
    KakaoDirectService::timing().requestReadTimeout = 300ms;
    startServer();

    // A body beyond 1 MB is refused before it is read.
    const QByteArray big(2 * 1024 * 1024, 'a');
    bool closed = false;
    QByteArray answer = exchangeRaw(m_port,
                                    "POST /skill HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " +
                                        QByteArray::number(big.size()) + "\r\n\r\n" + big,
                                    &closed);
    // The refusal has to reach the client as an answer; a bare disconnect would not tell a sender
    // that its body was too large.
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
    QVERIFY(closed);

    // A request that never completes loses its connection after the read time-out.
    closed = false;
    // 100 bytes are announced and only 8 are sent, so the server is left waiting for 92 more.
    answer = exchangeRaw(m_port, "POST /skill HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"userRe", &closed);
    QVERIFY(closed);
    // The time-out closes without sending anything, unlike the oversized body, which gets its 413.
    QVERIFY(answer.isEmpty());
    closed = false;
    // Here not even the request line is complete: the same time-out covers the head as well as the
    // body.
    answer = exchangeRaw(m_port, "GET /hea", &closed);
    QVERIFY(closed);

    // The server goes on serving.
    const HttpAnswer health = send("GET", u"/health"_s);
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body, QByteArray("OK"));
}

void TestKakaoDirectService::notAllowed_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("GET /") << QByteArray("GET") << u"/"_s;
    // A path the server does not know still gives 405 for GET, not 404: the method is judged
    // first. Only a POST gets as far as the 404 for an unknown path.
    QTest::newRow("GET /skill") << QByteArray("GET") << u"/skill"_s;
    QTest::newRow("PUT /health") << QByteArray("PUT") << u"/health"_s;
    QTest::newRow("DELETE /health") << QByteArray("DELETE") << u"/health"_s;
    QTest::newRow("PATCH /") << QByteArray("PATCH") << u"/"_s;
}

void TestKakaoDirectService::notAllowed()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    startServer();
    // The other methods carry a body, so they are refused even with a well-formed JSON object in
    // it.
    const HttpAnswer answer = send(method, path, method == "GET" ? QByteArray() : QByteArray("{}"));
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, 405);
    QCOMPARE(answer.body, QByteArray());
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestKakaoDirectService::onlyTheSecretPathWorks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    // Qt Test runs this function ahead of init(). The paths built here still fit when the rows
    // run, because the token is kept in the settings and not made anew at each start.
    const QString token = KakaoDirectService::webhookToken();
    QString wrong = token;
    // Swapping between A and B makes sure that the character really differs, whatever the token
    // holds at that place.
    wrong[5] = wrong[5] == u'A' ? u'B' : u'A';
    const QByteArray json = "application/json";
    QTest::newRow("secret path") << u"/kakao/"_s + token << json << 200;
    QTest::newRow("with a query") << u"/kakao/"_s + token + u"?x=1"_s << json << 200;
    // The media type is compared without regard to case, and parameters after the semicolon do not
    // matter.
    QTest::newRow("charset, any case") << u"/kakao/"_s + token << QByteArray("Application/JSON; charset=UTF-8") << 200;
    QTest::newRow("one character off") << u"/kakao/"_s + wrong << json << 404;
    QTest::newRow("cut short") << u"/kakao/"_s + token.chopped(1) << json << 404;
    QTest::newRow("longer") << u"/kakao/"_s + token + u"x"_s << json << 404;
    // The path has to match to its end; a slash after the token already makes it another one.
    QTest::newRow("below it") << u"/kakao/"_s + token + u"/"_s << json << 404;
    QTest::newRow("no token") << u"/kakao/"_s << json << 404;
    QTest::newRow("old address") << u"/kakao-webhook"_s << json << 404;
    QTest::newRow("root") << u"/"_s << json << 404;
    QTest::newRow("health") << u"/health"_s << json << 404;
    QTest::newRow("plain text") << u"/kakao/"_s + token << QByteArray("text/plain") << 415;
    QTest::newRow("form") << u"/kakao/"_s + token << QByteArray("application/x-www-form-urlencoded") << 415;
    // Begins with "application/json", so a mere comparison of the beginning would let it through.
    QTest::newRow("JSON-like") << u"/kakao/"_s + token << QByteArray("application/jsonp") << 415;
    QTest::newRow("none") << u"/kakao/"_s + token << QByteArray() << 415;
}

void TestKakaoDirectService::onlyTheSecretPathWorks()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    // The request is written by hand and sent over a plain socket, so that it carries exactly
    // these headers and can go without a content type altogether.
    startServer();
    // A page on any site can send this much without asking first: its own Origin, a POST, any body.
    QByteArray request = "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://stranger.example\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    request += "Content-Length: " + QByteArray::number(utteranceBody.size()) + "\r\n\r\n" + utteranceBody;
    const QByteArray answer = answerTo(m_port, request);
    QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status) + ' ')), answer.constData());
    // The line feed in front ties the search to the start of a header line, and lowering the case
    // first makes the spelling of the name irrelevant.
    QVERIFY2(!answer.toLower().contains("\naccess-control-"), answer.constData());
    const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    if (status == 200) {
        QCOMPARE(body, skill("⏳ AI가 분석 중입니다..."));
        // The acknowledgement comes before the conversation has run. Waiting for the provider
        // request and the memo keeps both out of the next row's counts.
        QTRY_COMPARE(m_provider.requests.size(), 1);
        QTRY_COMPARE(memoSends().size(), 1);
        return;
    }
    QCOMPARE(body, QByteArray());
    // A conversation started by mistake would begin only after the answer, so it is given time to
    // show.
    QTest::qWait(100);
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestKakaoDirectService::preflightNeverPermitted()
{
    startServer();
    for (const QString& path : {webhook(), u"/health"_s, u"/"_s}) {
        // The three headers a browser sends when it asks whether a page may post JSON. A 405
        // without any permission header makes the browser hold the real request back.
        const HttpAnswer answer = send("OPTIONS", path, {},
                                       {{"Origin", "https://stranger.example"},
                                        {"Access-Control-Request-Method", "POST"},
                                        {"Access-Control-Request-Headers", "content-type"}});
        QVERIFY(answer.finished);
        QCOMPARE(answer.status, 405);
        for (const QByteArray& name : answer.headerNames)
            QVERIFY2(!name.startsWith("access-control-"), name.constData());
    }
    // A plain GET is answered whatever its origin, but without a permission header a browser does
    // not let the foreign page read the answer.
    const HttpAnswer health = send("GET", u"/health"_s, {}, {{"Origin", "https://stranger.example"}});
    QCOMPARE(health.body, QByteArray("OK"));
    for (const QByteArray& name : health.headerNames)
        QVERIFY2(!name.startsWith("access-control-"), name.constData());
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestKakaoDirectService::tokenKeptAndRenewed()
{
    const QString token = KakaoDirectService::webhookToken();
    QCOMPARE(KakaoDirectService::webhookToken(), token);
    QCOMPARE(LocalSettings::open()->value(u"skillServer/token"_s).toString(), token);
    // At least 128 random bits, in characters that need no encoding in a path.
    const QByteArray bits = QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                         QByteArray::AbortOnBase64DecodingErrors);
    // 16 bytes are 128 bits. The strict decoding gives an empty array for any character outside
    // the URL alphabet, so a malformed token fails here too.
    QVERIFY2(bits.size() >= 16, qPrintable(token));
    QCOMPARE(QString::fromLatin1(QUrl::toPercentEncoding(token)), token);
    QCOMPARE(KakaoDirectService::webhookAddress(u"192.168.0.7"_s, 18080),
             u"http://192.168.0.7:18080/kakao/"_s + token);
#ifdef Q_OS_UNIX
    // The file that keeps it is the owner's alone, also when something else left it readable.
    const QString file = LocalSettings::open()->fileName();
    // Every permission checked here belongs to someone other than the owner; masked with it, the
    // file's permissions must come out as none.
    const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
    QCOMPARE(QFileInfo(file).permissions() & others, QFileDevice::Permissions());
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Merely reading the token has to tighten the file again; the comparison after it checks that.
    QCOMPARE(KakaoDirectService::webhookToken(), token);
    QCOMPARE(QFileInfo(file).permissions() & others, QFileDevice::Permissions());
#endif

    // A new token works at once on the running server, and the old address stops working.
    startServer();
    // Called while the server runs, with no stop or start before the requests below: the path has
    // to be checked against the current token at each request.
    const QString renewed = KakaoDirectService::renewWebhookToken();
    QVERIFY(renewed != token);
    QCOMPARE(KakaoDirectService::webhookToken(), renewed);
    QCOMPARE(send("POST", u"/kakao/"_s + token, utteranceBody).status, 404);
    QCOMPARE(send("POST", u"/kakao/"_s + renewed, utteranceBody).body, skill("⏳ AI가 분석 중입니다..."));
    QTRY_COMPARE(m_provider.requests.size(), 1);
    QTRY_COMPARE(memoSends().size(), 1);
}

void TestKakaoDirectService::tokenAtFirstStart_data()
{
    QTest::addColumn<QVariant>("kept");
    QTest::addColumn<bool>("botEnabled");
    QTest::addColumn<bool>("changed");
    // The bot was in use, so its address has been handed out somewhere. A token made now changes
    // that address, and the user has to be told: changed is true.
    QTest::newRow("server set up, no token") << QVariant() << true << true;
    QTest::newRow("server set up, token too short") << QVariant(u"abc"_s) << true << true;
    // Long enough but unusable: "/" would begin a new path segment, so this token has to be
    // replaced like the short one.
    QTest::newRow("server set up, token not URL-safe")
        << QVariant(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/="_s) << true << true;
    // Nobody can have been given an address yet, so the new token is no change to report.
    QTest::newRow("server never set up") << QVariant() << false << false;
}

void TestKakaoDirectService::tokenAtFirstStart()
{
    QFETCH(QVariant, kept);
    QFETCH(bool, botEnabled);
    QFETCH(bool, changed);
    {
        // The inner block ends the settings object, which writes its changes out, before the
        // service opens the same settings.
        std::unique_ptr<QSettings> settings = LocalSettings::open();
        settings->remove(u"skillServer"_s);
        if (kept.isValid())
            settings->setValue(u"skillServer/token"_s, kept);
    }
    MessengerSettings settings;
    settings.kakao_direct_bot_enabled = botEnabled;
    settings.kakao_direct_port = m_port;
    saveSettings(settings);
    QCoro::waitFor(KakaoDirectService::start());
    QCOMPARE(KakaoDirectService::isRunning(), botEnabled);
    const QString token = KakaoDirectService::webhookToken();
    // One character carries 6 bits: 21 of them make 126, too few for 128, so 22 is the least.
    QVERIFY(token.size() >= 22);
    // Holds for all rows: a kept token that was unfit must not come back, and where none was kept
    // the new one differs from the invalid QVariant.
    QVERIFY(QVariant(token) != kept);
    QCOMPARE(KakaoDirectService::webhookAddressChanged(), changed);
    if (botEnabled) {
        QCOMPARE(send("POST", u"/kakao/"_s + token, utteranceBody).status, 200);
        QTRY_COMPARE(m_provider.requests.size(), 1);
    }
    // Said until the new address was taken; the token itself stays.
    KakaoDirectService::acknowledgeWebhookAddress();
    QVERIFY(!KakaoDirectService::webhookAddressChanged());
    // A restart must not bring the notice back: the acknowledgement has to outlast the running
    // server, and so does the token.
    KakaoDirectService::stop();
    QCoro::waitFor(KakaoDirectService::start());
    QCOMPARE(KakaoDirectService::webhookToken(), token);
    QVERIFY(!KakaoDirectService::webhookAddressChanged());
}

namespace {
// Open connections to the port, from the given address of this computer; each has sent head (and is then left
// waiting) once it connected. None when the address cannot be bound.
QList<QTcpSocket*> openConnections(quint16 port, int count, const QByteArray& head, QObject* parent,
                                   const QHostAddress& from = QHostAddress::LocalHost)
{
    QList<QTcpSocket*> sockets;
    for (int i = 0; i < count; ++i) {
        auto* socket = new QTcpSocket(parent);
        // Binding before connecting picks the source address. That matters because the server
        // chooses whom to drop by address.
        if (!socket->bind(from)) {
            // Sockets made so far would otherwise live on until the parent goes. The empty list
            // tells the caller to skip.
            qDeleteAll(sockets);
            delete socket;
            return {};
        }
        // Only starts the connection; it comes about once the caller runs the event loop.
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!head.isEmpty())
            QObject::connect(socket, &QTcpSocket::connected, socket, [socket, head] { socket->write(head); });
        sockets << socket;
    }
    return sockets;
}

// The client's view: a connection closed by the server counts until the event loop has delivered
// the close, so a falling count needs a retrying check.
int connectedCount(const QList<QTcpSocket*>& sockets)
{
    return int(std::count_if(sockets.cbegin(), sockets.cend(), [](const QTcpSocket* socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    }));
}
} // namespace

void TestKakaoDirectService::idleFloodLeavesRoom()
{
    startServer();
    // Owns all sockets of the test. As a local object it closes them even when a check or the skip
    // leaves the function early.
    QObject clients;
    // Connections of others, opened first; the flood then comes from another address of the loopback network.
    const QList<QTcpSocket*> others = openConnections(m_port, 10, {}, &clients);
    // The ten must have been accepted before the flood starts; only then are they the oldest
    // connections, which makes their survival below mean something.
    QTRY_COMPARE(guard()->connectionCount(), 10);
    const QList<QTcpSocket*> idle = openConnections(m_port, 400, {}, &clients, QHostAddress(u"127.0.0.2"_s));
    if (idle.isEmpty())
        QSKIP("no second loopback address to flood from");
    // More idle sockets than the server keeps open: of the flood's address, the longest waiting make room.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.cbegin(), idle.cend(),
                                         [](const QTcpSocket* socket) {
                                             // Every attempt has to be decided, by a connection or
                                             // by its loss, before the counts mean anything.
                                             return socket->state() != QAbstractSocket::ConnectingState &&
                                                    socket->state() != QAbstractSocket::HostLookupState;
                                         }),
                             15000);
    // A handshake the kernel's queue had no room for is retried by the client after a second or more.
    QTRY_COMPARE_WITH_TIMEOUT(guard()->connectionCount(), 256, 15000);
    // The server keeps 256 connections. Ten belong to the others, which leaves 246 for the flood,
    // so 154 of its 400 have been dropped.
    QTRY_COMPARE_WITH_TIMEOUT(connectedCount(idle), 246, 15000);
    // All ten are older than any socket of the flood. Dropping by age alone would have hit them
    // first.
    QCOMPARE(connectedCount(others), 10);
    // The health check and the chatbot still get in, and are answered.
    const HttpAnswer health = send("GET", u"/health"_s);
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body, QByteArray("OK"));
    QCOMPARE(send("POST", webhook(), utteranceBody).body, skill("⏳ AI가 분석 중입니다..."));
    // The conversation ran to its reply, and is over before the next test.
    QTRY_COMPARE(m_provider.requests.size(), 1);
    QTRY_COMPARE(memoSends().size(), 1);
    // The requests just served came on connections beyond the full number, so room was made for
    // them and the cap still holds.
    QVERIFY(guard()->connectionCount() <= 256);
    // Closed by the clients, nothing is kept for them.
    for (QTcpSocket* socket : idle + others)
        socket->abort();
    // The client's own connections stay open for reuse and would keep the count from reaching 0.
    m_client.clearConnectionCache();
    QTRY_COMPARE(guard()->connectionCount(), 0);
    QCOMPARE(guard()->heldBytes(), 0);
}

void TestKakaoDirectService::bodyFloodHeldWithinTheCap()
{
    startServer();
    QObject clients;
    // Bodies of almost 1 MB each that never complete: together far more than the server holds.
    const QByteArray head = "POST " + webhook().toUtf8() +
                            " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n";
    // 1,048,576 bytes are announced and 1,000,000 sent. The missing 48,576 never come, so the
    // server has to keep hold of what it has read.
    const QByteArray partial = head + QByteArray(1000 * 1000, ' ');
    // 40 times 1,000,000 bytes are 40 MB, against the 16 MB the server may hold.
    const QList<QTcpSocket*> flood = openConnections(m_port, 40, partial, &clients);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(flood.cbegin(), flood.cend(),
                                         [](const QTcpSocket* socket) {
                                             // A socket is settled once the server has closed it
                                             // or all its bytes have left; until then the amount
                                             // held is still moving.
                                             return socket->state() == QAbstractSocket::UnconnectedState ||
                                                    (socket->state() == QAbstractSocket::ConnectedState &&
                                                     socket->bytesToWrite() == 0);
                                         }),
                             10000);
    // Bytes that have left the client may still sit in the system's buffers; this gives the server
    // time to read them.
    QTest::qWait(200);
    GuardedTcpServer* server = guard();
    // The lower bound shows that bodies are really being held. Without it, a server that refused
    // every one of them would pass the check of the cap.
    QVERIFY(server->heldBytes() > 8 * 1000 * 1000);
    QVERIFY2(server->heldBytes() <= 16 * 1024 * 1024, qPrintable(QString::number(server->heldBytes())));
    // 16 MB hold at most 16 of these bodies, so more than half of the 40 connections must have
    // gone.
    QVERIFY(connectedCount(flood) < 20);
    // Small requests get through: the largest holders make room.
    QCOMPARE(send("GET", u"/health"_s).body, QByteArray("OK"));
    QCOMPARE(send("POST", webhook(), utteranceBody).body, skill("⏳ AI가 분석 중입니다..."));
    QTRY_COMPARE(m_provider.requests.size(), 1);
    QTRY_COMPARE(memoSends().size(), 1);
    for (QTcpSocket* socket : flood)
        socket->abort();
    m_client.clearConnectionCache();
    // The held amount must follow the connections down to 0. A remainder would eat into the cap
    // for as long as the server runs.
    QTRY_COMPARE(server->heldBytes(), 0);
    QTRY_COMPARE(server->connectionCount(), 0);
}

void TestKakaoDirectService::emptyUtterance_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("no utterance") << QByteArray(R"({"userRequest":{"user":{"id":"u"}}})");
    QTest::newRow("empty utterance") << QByteArray(R"({"userRequest":{"utterance":""}})");
    // Null counts as missing, not as a wrong type; the number in malformedRequest_data() is an
    // error.
    QTest::newRow("null utterance") << QByteArray(R"({"userRequest":{"utterance":null}})");
}

void TestKakaoDirectService::emptyUtterance()
{
    QFETCH(QByteArray, body);
    startServer();
    const HttpAnswer answer = send("POST", webhook(), body);
    QCOMPARE(answer.status, 200);
    // Answered directly with this text and not with the progress notice, since no conversation
    // follows.
    QCOMPARE(answer.body, skill("명령을 인식하지 못했습니다."));
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
    QTest::qWait(100);
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestKakaoDirectService::malformedRequest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // The text ends in a colon because the parser's own message follows it; malformedRequest()
    // therefore compares only the beginning.
    QTest::newRow("not JSON") << QByteArray("utterance=hi") << u"요청 본문을 JSON으로 해석할 수 없습니다: "_s;
    QTest::newRow("a list") << QByteArray("[1]") << u"요청 본문이 JSON 객체가 아닙니다."_s;
    // The bytes FF and FE occur in no valid UTF-8 text. They have to be reported and not quietly
    // replaced by substitute characters.
    QTest::newRow("not UTF-8") << QByteArray("{\"userRequest\":{\"utterance\":\"\xff\xfe\"}}")
                               << u"요청 본문이 UTF-8이 아닙니다."_s;
    QTest::newRow("utterance a number") << QByteArray(R"({"userRequest":{"utterance":5}})")
                                        << u"\"utterance\"가 글자가 아닙니다."_s;
    QTest::newRow("userRequest text") << QByteArray(R"({"userRequest":"hi"})")
                                      << u"\"userRequest\"가 객체가 아닙니다."_s;
}

void TestKakaoDirectService::malformedRequest()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    startServer();
    const HttpAnswer answer = send("POST", webhook(), body);
    // The error travels as chat text inside a normal skill answer, with status 200 and not an HTTP
    // error status.
    QCOMPARE(answer.status, 200);
    const QString text =
        QJsonDocument::fromJson(answer.body)[u"template"_s][u"outputs"_s][0][u"simpleText"_s][u"text"_s].toString();
    QVERIFY2(text.startsWith(u"❌ 요청 처리 오류: Exception: "_s + message), qPrintable(text));
    QCOMPARE(m_provider.requests.size(), 0);
}

void TestKakaoDirectService::acknowledgedBeforeTheProviderAnswers()
{
    // The provider holds its answer; the chatbot is answered all the same, at once.
    m_provider.script({Fakes::hold()});
    startServer();
    QElapsedTimer clock;
    clock.start();
    const HttpAnswer answer =
        send("POST", webhook(), QByteArray(R"({"intent":{},"userRequest":{"utterance":"견적서 써줘 "}})"));
    QVERIFY(answer.finished);
    // The provider still holds its answer at this point. A server that waited for it would leave
    // send() to give up after 3 seconds.
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
    QCOMPARE(
        answer.body,
        QByteArray(R"({"version":"2.0","template":{"outputs":[{"simpleText":{"text":"⏳ AI가 분석 중입니다..."}}]}})"));
    // Ties the public helper to the bytes the server sends, so the two cannot drift apart.
    QCOMPARE(answer.body, KakaoDirectService::skillResponse(u"⏳ AI가 분석 중입니다..."_s));
    // Then the conversation runs, with the utterance untrimmed, and its result goes to the memo chat.
    QTRY_COMPARE(m_provider.heldCount(), 1);
    const QJsonArray messages = QJsonDocument::fromJson(m_provider.requests.first().body)[u"messages"_s].toArray();
    // The blank at the end of the utterance has to be still there.
    QCOMPARE(messages.last()[u"content"_s].toString(), u"견적서 써줘 "_s);
    QCOMPARE(memoSends().size(), 0); // no progress reply on the direct connection
    QVERIFY(m_provider.answerHeld(Fakes::openAiAnswer(uR"({"action":"answer","text":"무엇을 도와드릴까요?"})"_s)));
    QTRY_COMPARE(memoSends().size(), 1);
    QCOMPARE(memoText(memoSends().first()), u"무엇을 도와드릴까요?"_s);
}

void TestKakaoDirectService::utteranceWithoutToken()
{
    // Replaces what init() stored: the same bot and port, but no access token.
    MessengerSettings settings;
    settings.kakao_direct_bot_enabled = true;
    settings.kakao_direct_port = m_port;
    saveSettings(settings);
    startServer();
    QCOMPARE(send("POST", webhook(), R"({"userRequest":{"utterance":"질문"}})").body, skill("⏳ AI가 분석 중입니다..."));
    QTRY_COMPARE(m_provider.requests.size(), 1);
    // The provider has been asked, and its answer would now lead to a memo send. The wait gives
    // that time to happen, so that the 0 below says something.
    QTest::qWait(200);
    QCOMPARE(m_kakao.requests.size(), 0);
}

void TestKakaoDirectService::createDocGoesToTheMemoChat()
{
    m_provider.script({Fakes::openAiAnswer(
        uR"({"action":"create_doc","customerName":"","items":[{"name":"모니터","qty":2,"price":220000}]})"_s)});
    startServer();
    send("POST", webhook(), R"({"userRequest":{"utterance":"모니터 견적"}})");
    QTRY_COMPARE(memoSends().size(), 1);
    const Request memo = memoSends().first();
    // The token comes from the stored settings; the webhook request carried none.
    QCOMPARE(memo.header("Authorization"), QByteArray("Bearer access-1"));
    QCOMPARE(memoText(memo), u"✅ 견적서 등록 완료!\n\n📄 문서번호: EST-"_s +
                                 QDate::currentDate().toString(u"yyyyMMdd"_s) +
                                 u"-001\n🏢 거래처: (없음)\n📦 품목:\n  • 모니터 2개 × 220,000원\n\n💰 공급가액: 440,000원"
                                 u"\n💵 합계: 484,000원\n\n앱 → 견적관리 → 견적서 에서 확인하세요."_s);
    QCOMPARE(m_docCreated, 1);
}

void TestKakaoDirectService::greetingAndNavigate()
{
    const QString navigate = uR"({"action":"navigate","topIdx":1,"sideIdx":0})"_s;
    m_provider.script({Fakes::openAiAnswer(navigate)});
    // Called directly and waited for to the end, so the memos can be counted afterwards without a
    // retrying check.
    QCoro::waitFor(KakaoDirectService::processUtterance(u"/start"_s));
    QCoro::waitFor(KakaoDirectService::processUtterance(u"견적서 화면"_s));
    QCOMPARE(memoSends().size(), 2);
    QVERIFY(memoText(memoSends()[0]).endsWith(u"⚙️ AI가 내용을 분석해 자동 등록합니다."_s));
    // A navigate action has no prose to send, so the memo chat gets the provider's JSON as it is.
    QCOMPARE(memoText(memoSends()[1]), navigate);
    // A failing memo send ends the handler quietly.
    m_kakao.script({{401, "{}"}});
    // The 401 must stay inside the handler; waitFor would throw it on and fail the test.
    QCoro::waitFor(KakaoDirectService::processUtterance(u"/help"_s));
}

void TestKakaoDirectService::portInUse()
{
    QTcpServer occupant;
    // Takes the port on all IPv4 addresses, so the service's own bind has to fail.
    QVERIFY(occupant.listen(QHostAddress::AnyIPv4, m_port));
    QCoro::waitFor(KakaoDirectService::start());
    QVERIFY(!KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
    // No second try: a bind failure is final until the next start.
    occupant.close();
    // Longer than the 300 ms rebind delay: a retry would by now have taken the freed port.
    QTest::qWait(500);
    QVERIFY(!KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
    // The failed start must leave nothing behind that keeps a later one from working.
    startServer();
}

void TestKakaoDirectService::serverErrorRebinds()
{
    startServer();
    QTcpServer* server = listener();
    QVERIFY(server);
    // Emitting the signal by hand stands for a failure while accepting, which is hard to bring
    // about on purpose.
    emit server->acceptError(QAbstractSocket::SocketResourceError);
    // Closed at once, still wanted.
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
    // The two queries part here: isRunning() tells that the server is wanted, serverPort() that it
    // is bound.
    QVERIFY(KakaoDirectService::isRunning());
    QVERIFY(!send("GET", u"/health"_s).status);
    // Bound again after the rebind delay.
    QTRY_COMPARE_WITH_TIMEOUT(KakaoDirectService::serverPort(), std::optional<quint16>(m_port), 3000);
    QCOMPARE(send("GET", u"/health"_s).body, QByteArray("OK"));
}

void TestKakaoDirectService::serverErrorWhileThePortIsTaken()
{
    startServer();
    emit listener()->acceptError(QAbstractSocket::SocketResourceError);
    QTcpServer occupant;
    // Works only because the error handling gives the port up at once, and it has to come before
    // the 300 ms are over, so that the rebind finds the port taken.
    QVERIFY(occupant.listen(QHostAddress::AnyIPv4, m_port));
    // A rebind that fails is as final as a failed start: the service stops wanting to run.
    QTRY_VERIFY_WITH_TIMEOUT(!KakaoDirectService::isRunning(), 3000);
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
}

void TestKakaoDirectService::stopBeforeTheRebind()
{
    startServer();
    emit listener()->acceptError(QAbstractSocket::SocketResourceError);
    KakaoDirectService::stop();
    // More than twice the rebind delay, so a rebind that survived stop() would have happened by
    // now.
    QTest::qWait(700);
    QVERIFY(!KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::nullopt);
    // A start during the delay is not doubled by the old rebind.
    startServer();
    emit listener()->acceptError(QAbstractSocket::SocketResourceError);
    // Stop and start both fall within the delay of the error just raised. If the old rebind still
    // fired, it would meet a server that already holds the port and could bring it down; the
    // checks after the wait would show that.
    KakaoDirectService::stop();
    startServer();
    QTest::qWait(700);
    QVERIFY(KakaoDirectService::isRunning());
    QCOMPARE(KakaoDirectService::serverPort(), std::optional<quint16>(m_port));
}

void TestKakaoDirectService::memoSend()
{
    // Holds the characters that could break the form or the JSON in it: the blank becomes "+", "&"
    // %26, "+" %2B, and a quote goes out with its backslash as %5C%22.
    QCoro::waitFor(KakaoDirectService::sendToMyChat(u"tok-9"_s, u"안녕 A&B+C/\"끝\""_s));
    QCOMPARE(m_kakao.requests.size(), 1);
    const Request request = m_kakao.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/v2/api/talk/memo/default/send"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-9"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(
        request.body,
        QByteArray("template_object=%7B%22object_type%22%3A%22text%22%2C%22text%22%3A%22%EC%95%88%EB%85%95+A%26B%2BC"
                   "%2F%5C%22%EB%81%9D%5C%22%22%2C%22link%22%3A%7B%22web_url%22%3A%22https%3A%2F%2Fdevelopers."
                   "kakao.com%22%2C%22mobile_web_url%22%3A%22https%3A%2F%2Fdevelopers.kakao.com%22%7D%7D"));
}

void TestKakaoDirectService::memoSendFailures_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message");
    // For a 401 the server's own message is passed over in favour of a fixed text; the other rows
    // quote the message or, without one, the status.
    QTest::newRow("401") << Answer{401, R"({"msg":"this access token does not exist","code":-401})"}
                         << u"401: 토큰 만료"_s;
    QTest::newRow("msg") << Answer{400, R"({"msg":"template_object is invalid","code":-2})"}
                         << u"카카오 API 오류: template_object is invalid"_s;
    QTest::newRow("no msg") << Answer{403, R"({"code":-3})"} << u"카카오 API 오류: 403"_s;
    // An error page that is not JSON must not lead to a parse error; the status is reported, as
    // for an answer without a message.
    QTest::newRow("not JSON") << Answer{502, "<html>bad gateway</html>", Answer::Reply, "text/html"}
                              << u"카카오 API 오류: 502"_s;
}

void TestKakaoDirectService::memoSendFailures()
{
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    m_kakao.script({answer});
    QCOMPARE(failure(KakaoDirectService::sendToMyChat(u"old"_s, u"x"_s)), message);
}

void TestKakaoDirectService::notification_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("sends");
    QTest::newRow("sent") << true << u"a"_s << QString() << 200 << 1;
    QTest::newRow("notify off") << false << u"a"_s << QString() << 200 << 0;
    QTest::newRow("no token") << true << QString() << u"r"_s << 200 << 0;
    // The refresh token changes nothing: there is one send and no second try with a new token.
    QTest::newRow("expired with refresh token") << true << u"a"_s << u"r"_s << 401 << 1;
    QTest::newRow("expired without refresh token") << true << u"a"_s << QString() << 401 << 1;
    QTest::newRow("server error") << true << u"a"_s << QString() << 500 << 1;
}

void TestKakaoDirectService::notification()
{
    QFETCH(bool, notify);
    QFETCH(QString, token);
    QFETCH(QString, refresh);
    QFETCH(int, status);
    QFETCH(int, sends);
    MessengerSettings settings;
    settings.kakao_direct_notify = notify;
    settings.kakao_direct_access_token = token;
    settings.kakao_direct_refresh_token = refresh;
    saveSettings(settings);
    m_kakao.script({{status, "{}"}});
    // Even a 401 or a 500 must not come out of a notification, whereas sendToMyChat() throws for
    // both.
    QCOMPARE(failure(KakaoDirectService::sendNotification(u"📄 문서가 등록되었습니다."_s)), u"(no failure)"_s);
    // Counts all requests to the fake, so it also rules out an attempt to renew the token.
    QCOMPARE(m_kakao.requests.size(), sends);
    if (sends)
        QCOMPARE(memoText(m_kakao.requests.first()), u"📄 문서가 등록되었습니다."_s);

    // With no stored row at all, the notification has to end just as quietly, and the count must
    // not rise.
    execSql(u"DELETE FROM messenger_settings"_s);
    QCOMPARE(failure(KakaoDirectService::sendNotification(u"x"_s)), u"(no failure)"_s);
    QCOMPARE(m_kakao.requests.size(), sends);
}

void TestKakaoDirectService::refreshAlwaysFails()
{
    QCOMPARE(failure(KakaoDirectService::refreshTokens()), u"토큰 갱신 미지원: 앱에서 새 토큰을 재입력하세요."_s);
    // The refusal is made without asking the server.
    QCOMPARE(m_kakao.requests.size(), 0);
}

void TestKakaoDirectService::testSend()
{
    QCoro::waitFor(KakaoDirectService::testSend(u"t"_s));
    QCOMPARE(memoText(m_kakao.requests.first()),
             u"✅ ZelvoAI,vada 연결 테스트 성공!\n카카오톡 직접 연결이 작동합니다."_s);
    m_kakao.script({{401, "{}"}});
    // Unlike a notification, the test send passes its failure on, because the user is waiting for
    // the outcome.
    QCOMPARE(failure(KakaoDirectService::testSend(u"t"_s)), u"401: 토큰 만료"_s);
}

void TestKakaoDirectService::buildAuthUrl()
{
    // The redirect address stands unencoded in the query; the comparison is with the exact text,
    // so encoding it would fail here.
    QCOMPARE(
        KakaoDirectService::buildAuthUrl(u"abc123DEF"_s),
        m_kakao.url() +
            u"/oauth/authorize?client_id=abc123DEF&redirect_uri=https://localhost&response_type=code&scope=talk_message"_s);
}

void TestKakaoDirectService::buildAuthUrlEncodesTheClientId()
{
    // Inserted raw, "&scope=x" would add a field and "#" would cut the rest off; encoded, the id stays one value.
    for (const QString& clientId : {u"abc&scope=profile"_s, u"a+b c#d%e"_s, u"키값"_s}) {
        const QUrl url(KakaoDirectService::buildAuthUrl(clientId));
        const QUrlQuery query(url);
        // Decoding has to give back the very id that went in, whichever characters it held.
        QCOMPARE(query.queryItemValue(u"client_id"_s, QUrl::FullyDecoded), clientId);
        QCOMPARE(query.allQueryItemValues(u"scope"_s), QStringList{u"talk_message"_s});
        // The four are client_id, redirect_uri, response_type and scope; a "&" let through from
        // the id would add a fifth.
        QCOMPARE(query.queryItems().size(), 4);
        QCOMPARE(url.fragment(), QString());
    }
    QCOMPARE(
        KakaoDirectService::buildAuthUrl(u"abc&scope=x"_s),
        m_kakao.url() +
            u"/oauth/authorize?client_id=abc%26scope%3Dx&redirect_uri=https://localhost&response_type=code&scope=talk_message"_s);
}

void TestKakaoDirectService::exchangeCode()
{
    m_kakao.script({{200, R"({"access_token":"AT","token_type":"bearer","refresh_token":"RT","expires_in":21599})"}});
    // The code comes first and the client id second. Both are plain strings, so swapping them
    // compiles; the body compared below would show it.
    const KakaoDirectService::Tokens tokens = QCoro::waitFor(KakaoDirectService::exchangeCode(u"a b+c"_s, u"K&x=1"_s));
    QCOMPARE(tokens.accessToken, u"AT"_s);
    QCOMPARE(tokens.refreshToken, u"RT"_s);
    const Request request = m_kakao.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/oauth/token"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded;charset=utf-8"));
    // Blank and plus in the code have to stay apart: "a b+c" becomes "a+b%2Bc".
    QCOMPARE(request.body, QByteArray("grant_type=authorization_code&client_id=K%26x%3D1&redirect_uri=https%3A%2F%2F"
                                      "localhost&code=a+b%2Bc"));

    // A missing refresh token is no failure; it comes back as an empty text.
    m_kakao.script({{200, R"({"access_token":"AT2"})"}});
    QCOMPARE(QCoro::waitFor(KakaoDirectService::exchangeCode(u"c"_s, u"k"_s)).refreshToken, QString());
}

void TestKakaoDirectService::exchangeCodeFailures_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message");
    // When both fields are there, the description wins over the short error name; the next rows go
    // down to the name and then to the status.
    QTest::newRow("description")
        << Answer{400, R"({"error":"invalid_grant","error_description":"authorization code not found for code=x"})"}
        << u"토큰 발급 실패: authorization code not found for code=x"_s;
    QTest::newRow("error only") << Answer{401, R"({"error":"invalid_client"})"} << u"토큰 발급 실패: invalid_client"_s;
    QTest::newRow("neither") << Answer{500, R"({"x":1})"} << u"토큰 발급 실패: 500"_s;
    QTest::newRow("not JSON") << Answer{502, "<html>"} << u"토큰 응답을 JSON으로 해석할 수 없습니다: "_s;
    // Status 200 alone is no success: without an access token the exchange counts as failed.
    QTest::newRow("no access token") << Answer{200, R"({"refresh_token":"r"})"}
                                     << u"토큰 발급 실패: access_token이 없습니다."_s;
}

void TestKakaoDirectService::exchangeCodeFailures()
{
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    m_kakao.script({answer});
    const QString got = failure(KakaoDirectService::exchangeCode(u"c"_s, u"k"_s));
    // Only the beginning is compared, because the parser's own message follows in the "not JSON"
    // row.
    QVERIFY2(got.startsWith(message), qPrintable(got));
}

void TestKakaoDirectService::openBrowser()
{
    Fakes::Browser browser;
    // The address points at the fake and so begins with http; the change makes it look like the
    // real sign-in address.
    const QString address = KakaoDirectService::buildAuthUrl(u"k"_s).replace(u"http://"_s, u"https://"_s);
    QVERIFY(KakaoDirectService::openBrowser(address));
    QVERIFY(KakaoDirectService::openBrowser(u"http://localhost:18080/health"_s));
    // Other schemes, bare file names and Windows paths are refused, and so are an https address
    // without a host and an empty text. Anything of this kind handed to the desktop could start a
    // program or open a file.
    for (const QString& refused : {u"file:///etc/passwd"_s, u"javascript:alert(1)"_s, u"ftp://example.org/x"_s,
                                   u"calc.exe"_s, u"C:\\Windows\\System32\\cmd.exe"_s, u"https://"_s, u""_s})
        QVERIFY2(!KakaoDirectService::openBrowser(refused), qPrintable(refused));
    // Only the two accepted addresses reached the browser; the refusals stopped before it and did
    // not merely return false.
    QCOMPARE(browser.opened.size(), 2);
    QCOMPARE(browser.opened.first().toString(QUrl::FullyEncoded), address);
}

QTEST_MAIN(TestKakaoDirectService)
#include "test_kakao_direct_service.moc"
