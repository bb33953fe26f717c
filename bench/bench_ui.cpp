// The figures a user feels, each beside a bare Qt program doing the least the same job needs: a 100,000-row list
// from model reset to first painted frame, cold start to the first shown frame (separate processes), a quotation
// and a deposit receipt to PDF bytes, the skill server under 50 concurrent connections, and resident memory after
// visiting every screen. Child processes are this executable started again with a mode argument.
#include "core/utils.h"
#include "db/db_helper.h"
#include "platform/font_setup.h"
#include "platform/startup_heap.h"
#include "services/messengers/kakao_direct_service.h"
#include "services/output/pdf_service.h"
#include "ui/invoices/invoice_table_model.h"
#include "ui/shell/home_shell.h"
#include "ui/shell/menu.h"
#include "ui/shell/quorvan_app.h"
#include "widgets/data_table.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QProcess>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {
void print(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

// The ratio is always ours / bare: a time wants it low, a rate high. Without one given, the ratio of the medians.
QString row(const QString& figure, double ours, double floor, const QString& unit, double ratio = -1)
{
    if (ratio < 0)
        ratio = floor > 0 ? ours / floor : 0;
    return figure.leftJustified(44) + QString::number(ours, 'f', 1).rightJustified(10) +
           QString::number(floor, 'f', 1).rightJustified(10) + u" "_s + unit.leftJustified(6) +
           QString::number(ratio, 'f', 2).rightJustified(6) + u"x"_s;
}

// Processes events until the widget has painted once after `since`; returns the milliseconds taken.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* target) { target->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double untilPainted(QWidget* viewport, const QElapsedTimer& clock, const std::function<void()>& change)
{
    PaintWatch watch(viewport);
    change();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

// --- 1. a 100,000-row list ---

class BareModel : public QAbstractTableModel {
public:
    int rows = 0;
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    int columnCount(const QModelIndex& = {}) const override { return InvoiceTableModel::ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QString::number(index.row() * 31 + index.column());
    }
    void reset(int count)
    {
        beginResetModel();
        rows = count;
        endResetModel();
    }
};

QList<Invoice> invoiceRows(int count)
{
    QList<Invoice> out;
    out.reserve(count);
    const QDate first = QDate::currentDate().addYears(-10);
    for (int i = 0; i < count; ++i) {
        Invoice v;
        v.id = i + 1;
        v.invoice_date = fmtDate(first.addDays(i / 28));
        v.direction = u"매출"_s;
        v.partner_id = 1 + i % 500;
        v.partner_name = u"거래처 %1"_s.arg(1 + i % 500);
        v.business_no = u"123-45-%1"_s.arg(10000 + i % 500);
        v.supply_amount = 1000 * (1 + i % 997);
        v.tax_amount = v.supply_amount / 10;
        v.total_amount = v.supply_amount + v.tax_amount;
        v.issue_type = i % 3 == 0 ? u"미발행"_s : u"전자"_s;
        out.append(std::move(v));
    }
    return out;
}

void benchList()
{
    constexpr int rowCount = 100'000;
    const QList<Invoice> rows = invoiceRows(rowCount);
    QList<double> ours, bare, scroll;
    for (int run = 0; run < 5; ++run) {
        {
            DataTable table;
            InvoiceTableModel model(InvoiceTableModel::List::Issue);
            table.setModel(&model);
            table.resize(1100, 700);
            table.show();
            QCoreApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            ours << untilPainted(table.viewport(), clock, [&] { model.setInvoices(rows); });
            clock.restart();
            scroll << untilPainted(table.viewport(), clock, [&] { table.scrollToBottom(); });
        }
        {
            QTableView table;
            BareModel model;
            table.setModel(&model);
            table.resize(1100, 700);
            table.show();
            QCoreApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            bare << untilPainted(table.viewport(), clock, [&] { model.reset(rowCount); });
        }
    }
    print(row(u"100,000-row list: reset to first frame"_s, medianOf(ours), medianOf(bare), u"ms"_s));
    print(u"    (scroll to the last row and paint: %1 ms)"_s.arg(medianOf(scroll), 0, 'f', 1));
}

// --- 2. PDF ---

void benchPdf()
{
    Document quotation;
    quotation.doc_type = u"견적서"_s;
    quotation.doc_no = u"EST-20250101-001"_s;
    quotation.doc_date = today();
    quotation.customer_name = u"가나상사"_s;
    QList<DocumentItem> items;
    for (int i = 0; i < 20; ++i) {
        DocumentItem item;
        item.item_name = u"품목 %1"_s.arg(i + 1);
        item.quantity = 2;
        item.unit_price = 15000;
        item.supply_amount = 30000;
        item.tax_amount = 3000;
        items.append(item);
    }
    quotation.supply_amount = 600000;
    quotation.tax_amount = 60000;
    quotation.total_amount = 660000;
    Document receipt = quotation;
    receipt.doc_type = u"입금표"_s;
    receipt.doc_no = u"RCP-20250101-001"_s;
    CompanyInfo company;
    company.company_name = u"쿼르반 상사"_s;
    PdfService::renderPdf(company, quotation, items); // fonts loaded once, before timing
    for (const auto& [name, doc, docItems] : {std::tuple{u"PDF: 20-line quotation"_s, quotation, items},
                                              std::tuple{u"PDF: deposit receipt"_s, receipt, items.mid(0, 1)}}) {
        QList<double> times;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QByteArray bytes = PdfService::renderPdf(company, doc, docItems);
            times << double(clock.nsecsElapsed()) / 1e6;
            if (bytes.isEmpty())
                qFatal("no PDF");
        }
        print(name.leftJustified(44) + QString::number(medianOf(times), 'f', 1).rightJustified(10) +
              u"         - ms   (target < 100 ms)"_s);
    }
}

// --- 3. cold start: first frame = the first paint of a top-level window. It is reported as soon as the event that
// painted it has been handled: the window system's expose event paints and flushes in one go, so the frame is on
// screen then. Work the program queued meanwhile (the first rows arriving) is not counted. ---

template <typename Base> class FrameReporting : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->isWindow())
                m_painted = true;
        }
        ++m_depth;
        const bool handled = Base::notify(receiver, event);
        if (--m_depth == 0 && m_painted && !m_reported) {
            m_reported = true;
            print(u"FRAME"_s);
            if (!qEnvironmentVariableIsSet("QUORVAN_BENCH_STAY"))
                QCoreApplication::exit(0);
        }
        return handled;
    }

private:
    int m_depth = 0;
    bool m_painted = false;
    bool m_reported = false;
};

int childApp(int argc, char** argv)
{
    // As the application's main does.
    FontSetup::beginEarly();
    FrameReporting<QuorvanApp> app(argc, argv);
    return app.run();
}

int childBare(int argc, char** argv)
{
    FrameReporting<QApplication> app(argc, argv);
    QWidget window;
    window.resize(1400, 860);
    window.show();
    return app.exec();
}

// Milliseconds from starting the process to its "FRAME" line.
double timeToFrame(const QString& mode, const QProcessEnvironment& env)
{
    // A pause after the previous child, so that its teardown does not fall into this one's start.
    QThread::msleep(100);
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    while (child.waitForReadyRead(30000)) {
        if (child.readAll().contains("FRAME"))
            break;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.kill();
    child.waitForFinished();
    return ms;
}

// The two programs take turns, so that a busy moment of the machine falls on both, and every measured start follows
// a start of the other program: on this machine a start that follows the same program is up to 15 ms faster (its
// pages and the kernel's state are warm), which a pair started in either order would hand to one side. A start of the
// bare window comes first, unmeasured. The ratio is the median of the pairs' ratios; single pairs range from about 1.1x
// to 1.9x on this machine, so there are enough of them for the median to settle.
constexpr int coldStartPairs = 21;

void benchColdStart(const QProcessEnvironment& env)
{
    QList<double> ours, bare, ratios;
    timeToFrame(u"--child-bare"_s, env);
    for (int i = 0; i < coldStartPairs; ++i) {
        const double app = timeToFrame(u"--child-app"_s, env);
        const double plain = timeToFrame(u"--child-bare"_s, env);
        ours << app;
        bare << plain;
        ratios << app / plain;
        // Every pair, for judging how much of a median is the machine's noise.
        if (qEnvironmentVariableIsSet("QUORVAN_BENCH_PAIRS"))
            print(u"  pair %1: ours %2 ms, bare %3 ms, %4x"_s.arg(i + 1)
                      .arg(app, 0, 'f', 1)
                      .arg(plain, 0, 'f', 1)
                      .arg(app / plain, 0, 'f', 2));
    }
    print(row(u"cold start to first frame (%1 pairs)"_s.arg(coldStartPairs), medianOf(ours), medianOf(bare), u"ms"_s,
              medianOf(ratios)));
}

// --- 4. skill server under 50 connections ---

int childBareServer(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QHttpServer http;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    http.setMissingHandler(&http, [](const QHttpServerRequest&, QHttpServerResponder& responder) {
        responder.write("OK", "text/plain; charset=utf-8", QHttpServerResponder::StatusCode::Ok);
    });
#else
    http.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        responder.write("OK", "text/plain; charset=utf-8", QHttpServerResponder::StatusCode::Ok);
    });
#endif
    // Bound to a server of our own, as the product's skill server is: Qt 6.8 has no QHttpServer::listen.
    auto* tcp = new QTcpServer(&http);
    if (!tcp->listen(QHostAddress::LocalHost, 0))
        return 1;
    http.bind(tcp);
    print(u"PORT %1"_s.arg(tcp->serverPort()));
    return app.exec();
}

int childSkillServer(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    MessengerSettings settings;
    settings.kakao_direct_bot_enabled = true;
    settings.kakao_direct_port = port;
    DbHelper::saveMessengerSettings(settings).waitForFinished();
    KakaoDirectService::start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (KakaoDirectService::serverPort()) {
            poll.stop();
            print(u"PATH "_s + KakaoDirectService::webhookPath());
            print(u"PORT %1"_s.arg(*KakaoDirectService::serverPort()));
        }
    });
    poll.start(10);
    return app.exec();
}

struct Load {
    double perSecond = 0;
    QList<double> latencies; // ms
};

// 50 keep-alive connections, each sending its next request as soon as the last answer is in.
Load drive(quint16 port, const QByteArray& request, int seconds)
{
    constexpr int connections = 50;
    Load load;
    QElapsedTimer clock;
    clock.start();
    const qint64 end = qint64(seconds) * 1000;
    QList<QTcpSocket*> sockets;
    QEventLoop loop;
    int open = connections;
    for (int i = 0; i < connections; ++i) {
        auto* socket = new QTcpSocket;
        sockets << socket;
        auto buffer = std::make_shared<QByteArray>();
        auto sentAt = std::make_shared<qint64>(0);
        auto send = [socket, sentAt, &clock, request] {
            *sentAt = clock.nsecsElapsed();
            socket->write(request);
        };
        QObject::connect(socket, &QTcpSocket::connected, socket, send);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, &load, &clock, &open, &loop] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer->left(headEnd).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            buffer->remove(0, headEnd + 4 + length);
            load.latencies << double(clock.nsecsElapsed() - *sentAt) / 1e6;
            if (clock.elapsed() < end) {
                send();
            } else {
                socket->disconnectFromHost();
                if (--open == 0)
                    loop.quit();
            }
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    QTimer::singleShot(end + 10000, &loop, &QEventLoop::quit);
    loop.exec();
    load.perSecond = double(load.latencies.size()) / (double(clock.elapsed()) / 1000.0);
    qDeleteAll(sockets);
    return load;
}

// The port the child serves on; path, when given, gets the skill address's path it printed (or stays as it is).
quint16 startServer(QProcess& child, const QString& mode, const QProcessEnvironment& env, QByteArray* path = nullptr)
{
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {mode});
    QByteArray out;
    while (child.waitForReadyRead(30000)) {
        out += child.readAll();
        const qsizetype at = out.indexOf("PORT ");
        if (at >= 0 && out.indexOf('\n', at) > 0) {
            const qsizetype pathAt = out.indexOf("PATH ");
            if (path && pathAt >= 0)
                *path = out.mid(pathAt + 5, out.indexOf('\n', pathAt) - pathAt - 5).trimmed();
            return quint16(out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toUInt());
        }
    }
    qFatal("server did not start");
}

void benchSkillServer(const QProcessEnvironment& env)
{
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray body = R"({"userRequest":{"utterance":""}})";
    QByteArray path = "/skill";
    auto post = [&] {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    Load ours, bare, oursPost, barePost;
    {
        QProcess child;
        const quint16 port = startServer(child, u"--child-skill"_s, env, &path);
        ours = drive(port, health, 3);
        oursPost = drive(port, post(), 3);
        child.kill();
        child.waitForFinished();
    }
    {
        QProcess child;
        const quint16 port = startServer(child, u"--child-bare-server"_s, env);
        bare = drive(port, health, 3);
        barePost = drive(port, post(), 3);
        child.kill();
        child.waitForFinished();
    }
    print(row(u"skill server /health, 50 connections"_s, ours.perSecond, bare.perSecond, u"req/s"_s) +
          u"  (share of the bare rate; target >= 0.70)"_s);
    print(row(u"skill server POST ack p50"_s, percentile(oursPost.latencies, 0.5), percentile(barePost.latencies, 0.5),
              u"ms"_s));
    print(row(u"skill server POST ack p99"_s, percentile(oursPost.latencies, 0.99),
              percentile(barePost.latencies, 0.99), u"ms"_s));
}

// --- 5. resident memory ---

double residentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Waits until the database worker has finished what the screen asked for, then lets the answers arrive.
void settle()
{
    QFuture<void> idle = DbHelper::open();
    while (!idle.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int childMemory(int argc, char** argv)
{
    QuorvanApp app(argc, argv);
    // As the application's start-up does, so that the pages it maps ahead count.
    StartupHeap::warm(StartupHeap::firstScreenBytes);
    DbHelper::checkEngine().waitForFinished();
    QuorvanApp::applyLook(app);
    HomeShell shell;
    shell.resize(1400, 860);
    shell.show();
    settle();
    const double atStart = residentMb();
    int screens = 0;
    for (int group = 0; group < Menu::groupCount; ++group) {
        for (int item = 0; item < Menu::items(group).size(); ++item) {
            shell.navigateTo(group, item);
            settle();
            ++screens;
        }
    }
    shell.navigateTo(0, 0);
    settle();
    print(u"RSS %1 %2 %3"_s.arg(atStart, 0, 'f', 1).arg(residentMb(), 0, 'f', 1).arg(screens));
    return 0;
}

void benchMemory(const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"--child-memory"_s});
    child.waitForFinished(300000);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    print(u"resident memory after start-up"_s.leftJustified(44) +
          QString::fromLatin1(parts.value(1)).rightJustified(10) + u"         - MB"_s);
    print(u"resident memory after %1 screens"_s.arg(QString::fromLatin1(parts.value(3))).leftJustified(44) +
          QString::fromLatin1(parts.value(2)).rightJustified(10) + u"         - MB    (target < 80 MB)"_s);
}
} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"--child-app"_s)
        return childApp(argc, argv);
    if (mode == u"--child-bare"_s)
        return childBare(argc, argv);
    if (mode == u"--child-skill"_s)
        return childSkillServer(argc, argv);
    if (mode == u"--child-bare-server"_s)
        return childBareServer(argc, argv);
    if (mode == u"--child-memory"_s)
        return childMemory(argc, argv);

    QApplication app(argc, argv);
    QuorvanApp::applyLook(app);
    // The ten-year file from quorvan_bench, when given, is what the application opens in the child processes.
    QTemporaryDir documents;
    if (!documents.isValid())
        qFatal("no temporary folder");
    QDir().mkpath(documents.filePath(u"Quorvan"_s));
    const QString tenYears = mode;
    if (!tenYears.isEmpty() && !QFile::copy(tenYears, documents.filePath(u"Quorvan/invoices.db"_s)))
        qFatal("cannot copy %s", qPrintable(tenYears));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUORVAN_DOCUMENTS_DIR"_s, documents.path());
    // The children's own settings (the skill server's token) stay in the temporary folder too.
    env.insert(u"XDG_CONFIG_HOME"_s, documents.filePath(u"config"_s));
    // No external service is reachable from a benchmark.
    for (const char* name : {"QUORVAN_TELEGRAM_API", "QUORVAN_GEMINI_API", "QUORVAN_KAKAO_API", "QUORVAN_KAKAO_AUTH",
                             "QUORVAN_PLAYMCP_URL", "QUORVAN_RELAY_URL"})
        env.insert(QString::fromLatin1(name), u"http://127.0.0.1:9"_s);
    qputenv("QUORVAN_DOCUMENTS_DIR", QFile::encodeName(documents.path()));

    print(u""_s);
    print(u"== The application beside a bare Qt program (median of 5 unless noted) =="_s);
    print(u"figure"_s.leftJustified(44) + u"      ours      bare unit   ratio"_s);
    // QUORVAN_BENCH_ONLY=list,pdf,start,skill,memory runs only those parts; all of them when unset.
    const QStringList only = qEnvironmentVariable("QUORVAN_BENCH_ONLY").split(u',', Qt::SkipEmptyParts);
    const auto wanted = [&only](const QString& part) { return only.isEmpty() || only.contains(part); };
    if (wanted(u"list"_s))
        benchList();
    if (wanted(u"pdf"_s))
        benchPdf();
    if (wanted(u"start"_s))
        benchColdStart(env);
    if (wanted(u"skill"_s))
        benchSkillServer(env);
    if (wanted(u"memory"_s))
        benchMemory(env);
    print(tenYears.isEmpty() ? u"(child processes opened an empty database)"_s
                             : u"(child processes opened a copy of %1)"_s.arg(tenYears));
    return 0;
}
