// The source tree keeps its layers: core -> platform -> db -> widgets -> services -> ui, each folder including only
// its own layer and those below, no two folders including each other (directly or round a longer circle), and every
// call into the operating system inside platform/.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
using Includes = QMap<QString, QStringList>; // file under src/ -> its includes: "db/sql.h", "<QString>"

const QStringList layers = {u"core"_s, u"platform"_s, u"db"_s, u"widgets"_s, u"services"_s, u"ui"_s};

// Headers of the operating system rather than of C++, Qt or a portable library.
const QRegularExpression systemHeader(
    u"^(unistd|dlfcn|fcntl|pthread|malloc|windows|winsock2?|io|direct|fontconfig/.*|sys/.*|linux/.*)\\.h$"_s);

int layerOf(const QString& path)
{
    return int(layers.indexOf(path.section(u'/', 0, 0)));
}

// The folder a file belongs to for the circle check: services/ and ui/ by their subfolders, the rest whole.
QString folderOf(const QString& path)
{
    const QString top = path.section(u'/', 0, 0);
    if ((top == u"services"_s || top == u"ui"_s) && path.count(u'/') >= 2)
        return path.section(u'/', 0, 1);
    return top;
}

Includes readTree(const QString& root)
{
    static const QRegularExpression include(u"^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"_s,
                                            QRegularExpression::MultilineOption);
    Includes tree;
    QDirIterator it(root, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        QStringList found;
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const bool angled = match.captured(1) == u"<"_s;
            found << (angled ? u"<"_s + match.captured(2) + u">"_s : match.captured(2));
        }
        tree.insert(QDir(root).relativeFilePath(file), found);
    }
    return tree;
}

// "file: includes x" for each include of a higher layer.
QStringList upwardIncludes(const Includes& tree)
{
    QStringList faults;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const int own = layerOf(it.key());
        for (const QString& inc : it.value()) {
            const int other = layerOf(inc);
            if (own >= 0 && other > own)
                faults << it.key() + u" includes "_s + inc;
        }
    }
    return faults;
}

// One circle of folders that include each other, as "a -> b -> a"; empty when there is none.
QString folderCircle(const Includes& tree)
{
    QMap<QString, QSet<QString>> edges;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QString from = folderOf(it.key());
        for (const QString& inc : it.value()) {
            if (inc.startsWith(u'<') || layerOf(inc) < 0)
                continue;
            const QString to = folderOf(inc);
            if (to != from)
                edges[from].insert(to);
        }
    }
    // Depth-first search; a folder met again while still on the path closes a circle.
    QMap<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    std::function<QString(const QString&)> visit = [&](const QString& node) -> QString {
        state[node] = 1;
        path << node;
        for (const QString& next : edges.value(node)) {
            if (state.value(next) == 1)
                return (path.mid(path.indexOf(next)) << next).join(u" -> "_s);
            if (state.value(next) == 0)
                if (QString circle = visit(next); !circle.isEmpty())
                    return circle;
        }
        path.removeLast();
        state[node] = 2;
        return {};
    };
    for (const QString& node : edges.keys())
        if (state.value(node) == 0)
            if (QString circle = visit(node); !circle.isEmpty())
                return circle;
    return {};
}

QStringList systemCallsOutsidePlatform(const Includes& tree)
{
    QStringList faults;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (it.key().startsWith(u"platform/"_s))
            continue;
        for (const QString& inc : it.value())
            if (inc.startsWith(u'<') && systemHeader.match(inc.mid(1).chopped(1)).hasMatch())
                faults << it.key() + u" includes "_s + inc;
    }
    return faults;
}
} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    // The checks themselves, on small trees whose faults are known.
    void checksFindFaults_data()
    {
        QTest::addColumn<QStringList>("files"); // "file=include,include"
        QTest::addColumn<int>("upward");
        QTest::addColumn<bool>("circle");
        QTest::addColumn<int>("system");

        QTest::newRow("downward only") << QStringList{u"ui/shell/a.cpp=ui/invoices/b.h,services/ai/c.h,core/d.h"_s,
                                                      u"services/ai/c.h=db/e.h,<QString>"_s}
                                       << 0 << false << 0;
        QTest::newRow("widget includes a screen") << QStringList{u"widgets/t.cpp=ui/common/x.h"_s} << 1 << false << 0;
        QTest::newRow("core includes db") << QStringList{u"core/m.h=db/sql.h"_s} << 1 << false << 0;
        QTest::newRow("two screens' folders") << QStringList{u"ui/invoices/a.cpp=ui/documents/b.h"_s,
                                                             u"ui/documents/b.cpp=ui/invoices/a.h"_s}
                                              << 0 << true << 0;
        QTest::newRow("three services round") << QStringList{u"services/ai/a.cpp=services/output/b.h"_s,
                                                             u"services/output/b.cpp=services/messengers/c.h"_s,
                                                             u"services/messengers/c.cpp=services/ai/a.h"_s}
                                              << 0 << true << 0;
        QTest::newRow("system call in db") << QStringList{u"db/s.cpp=<unistd.h>,<sys/mman.h>"_s,
                                                          u"platform/p.cpp=<dlfcn.h>"_s}
                                           << 0 << false << 2;
    }
    void checksFindFaults()
    {
        QFETCH(QStringList, files);
        QFETCH(int, upward);
        QFETCH(bool, circle);
        QFETCH(int, system);
        Includes tree;
        for (const QString& line : files)
            tree.insert(line.section(u'=', 0, 0), line.section(u'=', 1).split(u',', Qt::SkipEmptyParts));
        QCOMPARE(upwardIncludes(tree).size(), upward);
        QCOMPARE(!folderCircle(tree).isEmpty(), circle);
        QCOMPARE(systemCallsOutsidePlatform(tree).size(), system);
    }

    void sourceTreeKeepsItsLayers()
    {
        const Includes tree = readTree(QStringLiteral(QUORVAN_SOURCE_DIR) + u"/src"_s);
        QVERIFY2(tree.size() > 100, "the source tree was not found");
        for (auto it = tree.cbegin(); it != tree.cend(); ++it)
            QVERIFY2(it.key() == u"main.cpp"_s || it.key().endsWith(u"CMakeLists.txt"_s) || layerOf(it.key()) >= 0,
                     qPrintable(it.key() + u" is in no layer's folder"_s));

        const QStringList upward = upwardIncludes(tree);
        QVERIFY2(upward.isEmpty(), qPrintable(upward.join(u'\n')));
        const QString circle = folderCircle(tree);
        QVERIFY2(circle.isEmpty(), qPrintable(circle));
        const QStringList system = systemCallsOutsidePlatform(tree);
        QVERIFY2(system.isEmpty(), qPrintable(system.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "test_layers.moc"
