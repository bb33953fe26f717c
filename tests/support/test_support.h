// Helpers shared by the test executables: a documents folder of their own, the database worker, seeded
// records, and driving screens the way a user would.
#pragma once

#include "core/models.h"
#include "core/utils.h"

#include <QDateTime>
#include <QFuture>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <QSemaphore>

#include <memory>
#include <optional>
#include <type_traits>

class DataTable;
class DataTableModel;
class QAbstractItemModel;
class QLineEdit;

namespace TestSupport {
using namespace Qt::Literals::StringLiterals;

// --- documents folder ---

// Points the application's documents folder, and so its database, at dir.
void setDocumentsDir(const QString& dir);

// A documents folder for one test executable, removed with it, so no run reads another run's database.
class FreshDocumentsDir {
public:
    // Puts the folder in use; false when it could not be made.
    [[nodiscard]] bool use();
    QString filePath(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// --- database ---

// Blocks until the work is done and gives its result; what the work threw is thrown here.
template <typename T> T wait(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Raw SQL on the worker, for fixtures and for looking at what was stored.
void execSql(const QString& sql, const QVariantList& args = {});
QList<QVariantMap> selectSql(const QString& sql, const QVariantList& args = {});
qint64 countRows(const QString& table);
// Stores an OpenAI-compatible assistant at baseUrl (a fake provider), so the bots' requests reach it.
void useOpenAiAt(const QString& baseUrl, const QString& apiKey = u"sk"_s);
// One line per stock row with every field, for comparing whole stock statuses.
QStringList describeStock(const QList<StockRow>& rows);

// Makes the worker's writes that a trigger event names ("BEFORE INSERT ON invoice_items") fail with DbError,
// for checking that a failed write leaves nothing behind; allowWrites() lifts it and is harmless otherwise.
void refuseWrites(const QString& event);
void allowWrites();

// Holds the database worker busy from construction until release() (or destruction), so every request made
// meanwhile waits in the queue: a slow worker without any timing.
class WorkerGate {
public:
    WorkerGate();
    ~WorkerGate();
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;
    void release();

private:
    std::shared_ptr<QSemaphore> m_open;
    bool m_released = false;
};

QString yesterday();
// "yyyy-MM-dd HH:mm:ss" as a local time.
QDateTime at(const QString& text);
// The files of the backups folder by name.
QStringList backupNames();

// An invoice of one item, stored through DbHelper. The tax is a tenth of the supply for "과세" and nothing
// otherwise; a negative supply gives a negative quantity. Seeds name only the fields they need, in this order;
// every field has an initializer so that leaving one out draws no warning.
struct InvoiceSeed {
    QString date = today();
    qint64 supply = 0;
    std::optional<qint64> partner = {};
    QString type = u"과세"_s;
    QString direction = u"매출"_s;
    QString issueType = u"미발행"_s; // anything else is issued after storing
    QString approvalNo = {};
    QString memo = {};
};

qint64 addInvoice(const InvoiceSeed& seed);
qint64 addPartner(const QString& name, const QString& businessNo = {});
qint64 addPartner(const Partner& partner);

// Invoices of one direction on any date.
QList<Invoice> storedInvoices(const QString& direction, const QString& issueFilter = u"전체"_s);
void deleteAllInvoices();
void deleteAllPartners();

// --- screens ---

// Replaces the field's text the way Korean arrives: through the input method, as committed text.
void typeInto(QLineEdit* field, const QString& text);

// Clicks the push button with that object name among parent's children.
void clickButton(QWidget* parent, const QString& objectName);

// Clicks a painted action button of a cell, where a user would; false when the cell shows no such action.
[[nodiscard]] bool clickAction(DataTable* table, int row, int column, int action);

// What a cell shows, read through the model as the view reads it.
QString cellText(const QAbstractItemModel* model, int row, int column);
// The texts of the first columnCount cells of a row; of every cell when columnCount is negative.
QStringList rowTexts(const QAbstractItemModel* model, int row, int columnCount = -1);
// The text an empty list shows in place of its rows; empty while it shows rows or nothing.
QString shownPlaceholder(const DataTableModel* model);
// The part of the table's viewport painted over its background: the bounding box of the pixels that differ from
// the bottom-right corner's; an empty rect when nothing is.
QRect paintedArea(DataTable* table);
// The labels of the painted actions of a cell.
QStringList actionsOf(const QAbstractItemModel* model, int row, int column);
// The headings of the columns the table shows, in order.
QStringList shownHeadings(const DataTable* table);

// Lays the screen out to fill window, gives the window a fixed size and shows it.
void showInWindow(QWidget& window, QWidget* screen, QSize size);

// The child once it exists and is visible, as a dialog opened by a click is; nullptr when it never shows.
template <typename T> T* waitForChild(QObject* parent, const QString& name = {})
{
    T* child = nullptr;
    (void)QTest::qWaitFor([&] {
        child = parent->findChild<T*>(name);
        return child && qobject_cast<QWidget*>(child)->isVisible();
    });
    return child;
}

// Shows a new Screen in window and waits for its first load; nullptr when it never comes. The spy counts the
// screen's loads and goes with the screen.
template <typename Screen> Screen* openScreenAndWaitForLoad(QWidget& window, QSignalSpy*& loaded, QSize size)
{
    auto* screen = new Screen(&window);
    loaded = new QSignalSpy(screen, &Screen::loaded);
    // QSignalSpy is no QObject from Qt 6.8 on, so it cannot be the screen's child.
    QObject::connect(screen, &QObject::destroyed, [spy = loaded] { delete spy; });
    showInWindow(window, screen, size);
    return QTest::qWaitFor([&] { return loaded->count() == 1; }) ? screen : nullptr;
}
} // namespace TestSupport
