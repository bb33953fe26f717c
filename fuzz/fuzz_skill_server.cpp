// Throws hostile traffic at the KakaoTalk skill server over real connections. The server runs in a child process of
// its own, limited to 1,024 descriptors as a default desktop session is, with the product's limits and waits.
// 1. Generated requests for the given seconds: mutated skill requests (to the secret path and to others), broken
//    HTTP, invalid UTF-8, deep nesting, oversize and half-sent bodies; "/health" must answer after every batch.
// 2. 1,000 connections that each send an unfinished body of about 1 MB.
// 3. 2,000 idle connections at once.
// Through each flood "/health" and the chatbot's own request must keep being answered, and the server's resident
// memory must stay bounded during the flood and fall back once the connections have closed.
// Usage: quorvan_fuzz_skill [seconds] [seed]
#include "db/db_helper.h"
#include "services/messengers/kakao_direct_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {
QRandomGenerator generator;

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

qint64 residentKb(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray mutate(QByteArray body)
{
    const int edits = 1 + generator.bounded(8);
    for (int i = 0; i < edits && !body.isEmpty(); ++i) {
        const int at = generator.bounded(int(body.size()));
        switch (generator.bounded(5)) {
        case 0:
            body[at] = char(generator.bounded(256));
            break;
        case 1:
            body.remove(at, 1 + generator.bounded(8));
            break;
        case 2:
            body.insert(at, randomBytes(1 + generator.bounded(16)));
            break;
        case 3:
            body.insert(at, body.mid(generator.bounded(int(body.size())), 1 + generator.bounded(32)));
            break;
        default:
            body.truncate(at);
            break;
        }
    }
    return body;
}

QByteArray body()
{
    static const QList<QByteArray> seeds = {
        R"({"userRequest":{"utterance":"/start"}})",
        R"({"userRequest":{"utterance":"네오 모니터 2개 50만원 견적서 작성"},"bot":{"id":"x"}})",
        R"({"userRequest":{"utterance":null}})",
        R"({"userRequest":"text"})",
        R"([1,2,3])",
        "{}",
    };
    switch (generator.bounded(6)) {
    case 0:
        return seeds.at(generator.bounded(int(seeds.size())));
    case 1:
        return QByteArray(5000, '[') + QByteArray(5000, ']');
    case 2:
        return "{\"userRequest\":{\"utterance\":\"" + randomBytes(64) + "\"}}"; // invalid UTF-8 mostly
    case 3:
        return randomBytes(generator.bounded(4096));
    default:
        return mutate(seeds.at(generator.bounded(int(seeds.size()))));
    }
}

// The skill address's path, as the server printed it.
QByteArray webhookPath;

QByteArray request()
{
    static const QList<QByteArray> methods = {"POST", "POST", "GET", "PUT", "DELETE", "OPTIONS", "HEAD", "P0ST", ""};
    static const QList<QByteArray> paths = {"/", "/skill", "/health", "/../../etc", "*", "/%00", "", "/kakao/"};
    static const QList<QByteArray> types = {"application/json", "application/json; charset=utf-8", "text/plain",
                                            "application/x-www-form-urlencoded", ""};
    const QByteArray content = body();
    // Half the requests go to the secret path, so the bodies reach the skill request's reader.
    const QByteArray path = generator.bounded(2) == 0 ? webhookPath : paths.at(generator.bounded(int(paths.size())));
    QByteArray head = methods.at(generator.bounded(int(methods.size()))) + ' ' + path + " HTTP/1.1\r\nHost: fuzz\r\n";
    const QByteArray type = types.at(generator.bounded(int(types.size())));
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    switch (generator.bounded(6)) {
    case 0:
        head += "Content-Length: " + QByteArray::number(content.size() + generator.bounded(100)) + "\r\n";
        break;
    case 1:
        head += "Content-Length: -5\r\n";
        break;
    case 2:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case 3:
        head += "Content-Length: 2000000\r\n";
        break;
    default:
        head += "Content-Length: " + QByteArray::number(content.size()) + "\r\n";
        break;
    }
    if (generator.bounded(4) == 0)
        head += "X-" + randomBytes(8).toHex() + ": " + randomBytes(32).toBase64() + "\r\n";
    QByteArray whole = head + "\r\n" + content;
    if (generator.bounded(5) == 0)
        whole = mutate(whole);
    if (generator.bounded(20) == 0)
        whole += QByteArray(1500000, 'a'); // oversize
    return whole;
}

// Sends the bytes and waits for the server to answer or close; false when the connection could not be made.
bool fire(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    // An answer or a closed connection ends the wait; a request the server still waits for ends it after a while.
    QByteArray answer;
    waitFor(
        [&] {
            if (socket.isOpen())
                answer += socket.readAll();
            return !answer.isEmpty() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        300);
    socket.abort();
    return true;
}

// The probes connect from probeAddress: during the reconnecting flood, another address than the flood's.
QHostAddress probeAddress = QHostAddress::LocalHost;

bool healthy(quint16 port)
{
    QTcpSocket socket;
    socket.bind(probeAddress);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("GET /health HTTP/1.1\r\nHost: fuzz\r\n\r\n");
    QByteArray answer;
    waitFor(
        [&] {
            if (socket.isOpen())
                answer += socket.readAll();
            return answer.contains("\r\n\r\nOK");
        },
        3000);
    return answer.startsWith("HTTP/1.1 200") && answer.endsWith("OK");
}

// The chatbot's own request: answered with the acknowledgement, the flood notwithstanding.
bool chatbotServed(quint16 port)
{
    const QByteArray body = R"({"userRequest":{"utterance":"/start"}})";
    QTcpSocket socket;
    socket.bind(probeAddress);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("POST " + webhookPath + " HTTP/1.1\r\nHost: fuzz\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    waitFor(
        [&] {
            if (socket.isOpen())
                answer += socket.readAll();
            return answer.contains("\"version\":\"2.0\"") && answer.endsWith("}");
        },
        3000);
    return answer.startsWith("HTTP/1.1 200") && answer.contains("AI가 분석 중입니다");
}

// --- the server's process ---

int serve(int argc, char** argv)
{
    // As many descriptors as a default desktop session gives a program.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);

    QCoreApplication app(argc, argv);
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    MessengerSettings settings;
    settings.kakao_direct_bot_enabled = true;
    settings.kakao_direct_port = port;
    DbHelper::saveMessengerSettings(settings).waitForFinished();
    KakaoDirectService::start();
    if (!waitFor([] { return KakaoDirectService::serverPort().has_value(); }, 5000)) {
        std::fprintf(stderr, "the skill server did not start\n");
        return 2;
    }
    std::printf("LIMIT %llu\nPATH %s\nPORT %u\n", static_cast<unsigned long long>(limit.rlim_cur),
                qPrintable(KakaoDirectService::webhookPath()), unsigned(port));
    std::fflush(stdout);
    return app.exec();
}

// --- the floods ---

struct Probes {
    int health = 0, healthOk = 0, chatbot = 0, chatbotOk = 0;
    void run(quint16 port)
    {
        ++health;
        healthOk += healthy(port) ? 1 : 0;
        ++chatbot;
        chatbotOk += chatbotServed(port) ? 1 : 0;
    }
    bool allOk() const { return health == healthOk && chatbot == chatbotOk; }
    QByteArray text() const
    {
        return QByteArray::number(healthOk) + "/" + QByteArray::number(health) + " /health, " +
               QByteArray::number(chatbotOk) + "/" + QByteArray::number(chatbot) + " chatbot requests answered";
    }
};

struct Memory {
    qint64 beforeKb = 0, peakKb = 0, afterKb = 0;
    QByteArray text() const
    {
        return "resident memory " + QByteArray::number(beforeKb / 1024) + " MB before, " +
               QByteArray::number(peakKb / 1024) + " MB at the peak, " + QByteArray::number(afterKb / 1024) +
               " MB after";
    }
};

// How long each flood is held open.
constexpr qint64 floodMs = 10000;

// sockets connections to the port, each sending the head and part of a body (as fast as the socket drains, so
// this process never holds much), held open for the flood's time; with reconnect, each connection the server
// closes is opened again at once. Meanwhile the probes run and the server's memory is sampled; then every socket
// is closed and the server given a moment.
struct Flood {
    quint16 port = 0;
    qint64 pid = 0;
    int sockets = 0;
    QByteArray head;        // sent first on every connection; empty for idle ones
    qint64 bodyBytes = 0;   // then this many bytes of body, never all of it
    bool reconnect = false;
    Memory memory;
    Probes during, after;
    qint64 connections = 0; // made in all
    int openAtEnd = 0;

    void run()
    {
        const QByteArray chunk(64 * 1024, ' ');
        memory.beforeKb = memory.peakKb = residentKb(pid);
        QElapsedTimer clock;
        clock.start();
        QList<QTcpSocket*> all;
        for (int i = 0; i < sockets; ++i) {
            auto* socket = new QTcpSocket;
            auto sent = std::make_shared<qint64>(-1); // -1: the head is still to go
            auto more = [this, socket, sent, chunk] {
                if (socket->bytesToWrite() > 0 || head.isEmpty())
                    return;
                if (*sent < 0) {
                    socket->write(head);
                    *sent = 0;
                }
                if (*sent >= bodyBytes)
                    return;
                const qint64 part = std::min<qint64>(chunk.size(), bodyBytes - *sent);
                socket->write(chunk.constData(), part);
                *sent += part;
            };
            auto again = [this, socket, sent, &clock] {
                if (!reconnect || clock.elapsed() >= floodMs)
                    return;
                QTimer::singleShot(0, socket, [this, socket, sent] {
                    if (socket->state() != QAbstractSocket::UnconnectedState)
                        return;
                    *sent = -1;
                    ++connections;
                    socket->connectToHost(QHostAddress::LocalHost, port);
                });
            };
            QObject::connect(socket, &QTcpSocket::connected, socket, more);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, again);
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, again);
            ++connections;
            socket->connectToHost(QHostAddress::LocalHost, port);
            all << socket;
        }
        while (clock.elapsed() < floodMs) {
            waitFor([] { return false; }, 200);
            memory.peakKb = std::max(memory.peakKb, residentKb(pid));
            during.run(port);
        }
        memory.peakKb = std::max(memory.peakKb, residentKb(pid));
        openAtEnd = int(std::count_if(all.cbegin(), all.cend(), [](const QTcpSocket* socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));
        for (QTcpSocket* socket : all) {
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
        }
        qDeleteAll(all);
        waitFor([] { return false; }, 2000);
        memory.afterKb = residentKb(pid);
        after.run(port);
    }
    QByteArray text() const
    {
        return QByteArray::number(connections) + " connections made, " + QByteArray::number(openAtEnd) +
               " open at the end; " + memory.text() + "; during: " + during.text() + "; after: " + after.text();
    }
};

// Connections that each send the head of a 1 MB body and about 1 MB of it, never the end.
QByteArray unfinishedHead()
{
    return "POST " + webhookPath +
           " HTTP/1.1\r\nHost: fuzz\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n";
}

bool bodyFlood(quint16 port, qint64 pid, int sockets)
{
    Flood flood;
    flood.port = port;
    flood.pid = pid;
    flood.sockets = sockets;
    flood.head = unfinishedHead();
    flood.bodyBytes = 1000 * 1000;
    flood.run();
    std::printf("%d unfinished 1 MB bodies for %lld s: %s\n", sockets, floodMs / 1000, flood.text().constData());
    // Bounded by the server's cap on held bytes, and given back.
    const Memory& memory = flood.memory;
    const bool bounded = memory.peakKb - memory.beforeKb < 100 * 1024 && memory.afterKb - memory.beforeKb < 30 * 1024;
    return flood.during.allOk() && flood.after.allOk() && bounded;
}

// Idle connections, more than the server has descriptors for.
bool idleFlood(quint16 port, qint64 pid, int sockets)
{
    Flood flood;
    flood.port = port;
    flood.pid = pid;
    flood.sockets = sockets;
    flood.run();
    std::printf("%d idle connections for %lld s: %s\n", sockets, floodMs / 1000, flood.text().constData());
    return flood.during.allOk() && flood.after.allOk() && flood.memory.peakKb - flood.memory.beforeKb < 50 * 1024;
}

// The unfinished bodies again, each reopened as soon as the server closes it, some ten thousand connections a
// second from one address. The probes come from another address of the loopback network, whose connections the
// flood must not push out.
bool reconnectingBodyFlood(quint16 port, qint64 pid, int sockets)
{
    probeAddress = QHostAddress(u"127.0.0.2"_s);
    Flood flood;
    flood.port = port;
    flood.pid = pid;
    flood.sockets = sockets;
    flood.head = unfinishedHead();
    flood.bodyBytes = 1000 * 1000;
    flood.reconnect = true;
    flood.run();
    probeAddress = QHostAddress::LocalHost;
    std::printf("%d unfinished 1 MB bodies, reopened when closed, for %lld s (probes from 127.0.0.2): %s\n", sockets,
                floodMs / 1000, flood.text().constData());
    const Memory& memory = flood.memory;
    return flood.during.allOk() && flood.after.allOk() && memory.peakKb - memory.beforeKb < 100 * 1024 &&
           memory.afterKb - memory.beforeKb < 30 * 1024;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);

    // Room for the floods' own sockets: the server's process has its own, lower limit.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    generator.seed(argc > 2 ? quint32(std::atoll(argv[2])) : 1);
    // The server's database and its local settings (the token) in a folder of their own.
    QTemporaryDir documents;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUORVAN_DOCUMENTS_DIR"_s, documents.path());
    env.insert(u"XDG_CONFIG_HOME"_s, documents.filePath(u"config"_s));
    QProcess server;
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {u"--serve"_s});
    QByteArray out;
    quint16 port = 0;
    while (port == 0 && server.waitForReadyRead(10000)) {
        out += server.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("PATH "))
                webhookPath = line.mid(5).trimmed();
            if (line.startsWith("PORT ") && out.endsWith('\n'))
                port = quint16(line.mid(5).trimmed().toUInt());
        }
    }
    if (port == 0 || webhookPath.isEmpty()) {
        std::fprintf(stderr, "the skill server did not start\n");
        return 2;
    }
    const qint64 pid = server.processId();
    std::printf("skill server in process %lld, %s\n", pid, out.left(out.indexOf('\n')).constData());

    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    const qint64 startKb = residentKb(pid);
    qint64 peakKb = startKb;
    bool ok = true;
    while (ok && clock.elapsed() < seconds * 1000LL) {
        for (int i = 0; i < 50; ++i, ++sent)
            fire(port, request());
        peakKb = std::max(peakKb, residentKb(pid));
        if (!healthy(port)) {
            std::fprintf(stderr, "after %lld requests the server no longer answers /health\n", sent);
            ok = false;
        }
    }
    if (ok) {
        std::printf("%lld generated requests in %d s; /health answered after every 50; resident memory %lld MB at "
                    "the start, %lld MB at the peak\n",
                    sent, seconds, startKb / 1024, peakKb / 1024);
        // Bounded: far below what keeping the oversize bodies would take.
        ok = peakKb - startKb < 200 * 1024;
    }
    std::fflush(stdout);
    ok = bodyFlood(port, pid, 1000) && ok;
    std::fflush(stdout);
    ok = idleFlood(port, pid, 2000) && ok;
    std::fflush(stdout);
    ok = reconnectingBodyFlood(port, pid, 1000) && ok;
    std::fflush(stdout);
    server.kill();
    server.waitForFinished();
    return ok ? 0 : 1;
}
