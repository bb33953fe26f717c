// Throws generated requests at the KakaoTalk skill server over real connections: mutated skill requests, broken
// HTTP, invalid UTF-8, deep nesting, oversize and half-sent bodies. After every batch the server must still answer
// "/health", and the process must not grow without bound. Usage: quorvan_fuzz_skill [seconds] [seed]
#include "db/db_helper.h"
#include "services/messengers/kakao_direct_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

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

qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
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

QByteArray request()
{
    static const QList<QByteArray> methods = {"POST", "GET", "PUT", "DELETE", "OPTIONS", "HEAD", "P0ST", ""};
    static const QList<QByteArray> paths = {"/", "/skill", "/health", "/../../etc", "*", "/%00", ""};
    const QByteArray content = body();
    QByteArray head = methods.at(generator.bounded(int(methods.size()))) + ' ' +
                      paths.at(generator.bounded(int(paths.size()))) + " HTTP/1.1\r\nHost: fuzz\r\n";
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
            answer += socket.readAll();
            return !answer.isEmpty() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        300);
    socket.abort();
    return true;
}

bool healthy(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("GET /health HTTP/1.1\r\nHost: fuzz\r\n\r\n");
    QByteArray answer;
    waitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("\r\n\r\nOK");
        },
        3000);
    return answer.startsWith("HTTP/1.1 200") && answer.endsWith("OK");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    generator.seed(argc > 2 ? quint32(std::atoll(argv[2])) : 1);
    QTemporaryDir documents;
    qputenv("QUORVAN_DOCUMENTS_DIR", documents.path().toUtf8());
    KakaoDirectService::timing().requestReadTimeout = 500ms;

    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    MessengerSettings settings;
    settings.kakao_direct_bot_enabled = true;
    settings.kakao_direct_port = port;
    DbHelper::saveMessengerSettings(settings).waitForFinished();
    KakaoDirectService::start();
    waitFor([] { return KakaoDirectService::serverPort().has_value(); }, 5000);
    if (!KakaoDirectService::serverPort()) {
        std::fprintf(stderr, "the skill server did not start\n");
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    const qint64 startKb = residentKb();
    qint64 peakKb = startKb;
    while (clock.elapsed() < seconds * 1000LL) {
        for (int i = 0; i < 50; ++i, ++sent)
            fire(port, request());
        peakKb = std::max(peakKb, residentKb());
        if (!healthy(port)) {
            std::fprintf(stderr, "after %lld requests the server no longer answers /health\n", sent);
            return 1;
        }
    }
    std::printf("%lld generated requests in %d s; /health answered after every 50; resident memory %lld kB at the "
                "start, %lld kB at the peak\n",
                sent, seconds, startKb, peakKb);
    // Bounded: far below what keeping the oversize bodies would take.
    return peakKb - startKb < 200 * 1024 ? 0 : 1;
}
