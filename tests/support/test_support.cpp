#include "support/test_support.h"

#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"
#include "services/backup_service.h"
#include "widgets/data_table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace TestSupport {

void setDocumentsDir(const QString& dir)
{
    // The environment belongs to the whole process, so the last folder set counts for every later
    // reader.
    qputenv("QUORVAN_DOCUMENTS_DIR", QFile::encodeName(dir));
}

bool FreshDocumentsDir::use()
{
    // Leaves the environment untouched when the temporary folder could not be made.
    if (!m_dir.isValid())
        return false;
    setDocumentsDir(m_dir.path());
    // The platform's settings store follows XDG_CONFIG_HOME here, so local settings stay inside the test's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    return true;
}

QString FreshDocumentsDir::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

void execSql(const QString& sql, const QVariantList& args)
{
    // The lambda copies the statement and its arguments because it runs on the worker; a failure
    // there is thrown here by wait().
    wait(DbWorker::run([=](QSqlDatabase& db) { Sql::exec(db, sql, args); }));
}

QList<QVariantMap> selectSql(const QString& sql, const QVariantList& args)
{
    return wait(DbWorker::run([=](QSqlDatabase& db) { return Sql::select(db, sql, args); }));
}

qint64 countRows(const QString& table)
{
    // COUNT gives one row even for an empty table, so first() has a row to read. The table name is
    // joined into the SQL, as names cannot be bound.
    return selectSql(u"SELECT COUNT(*) AS n FROM "_s + table).first().value(u"n"_s).toLongLong();
}

void useOpenAiAt(const QString& baseUrl, const QString& apiKey)
{
    AiSettings ai;
    ai.provider = u"openai"_s;
    ai.api_key = apiKey;
    ai.base_url = baseUrl;
    wait(DbHelper::saveAiSettings(ai));
}

QStringList describeStock(const QList<StockRow>& rows)
{
    QStringList out;
    // The four texts are filled in by one call; each later arg() then replaces the lowest marker
    // left, so the calls must keep the order of the markers.
    for (const StockRow& r : rows)
        out << u"%1|%2|%3|%4|%5|in %6 out %7 tin %8 tout %9 = %10"_s.arg(r.warehouseName, r.itemName, r.code, r.unit)
                   .arg(r.safetyStock)
                   .arg(r.inboundQty)
                   .arg(r.outboundQty)
                   .arg(r.transferInQty)
                   .arg(r.transferOutQty)
                   .arg(r.currentStock());
    return out;
}

void refuseWrites(const QString& event)
{
    // A TEMP trigger exists only on the connection that made it, here the worker's. Its name is
    // fixed, so a second refusal needs allowWrites() first.
    execSql(u"CREATE TEMP TRIGGER fail_write "_s + event + u" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
}

void allowWrites()
{
    execSql(u"DROP TRIGGER IF EXISTS fail_write"_s);
}

WorkerGate::WorkerGate() : m_open(std::make_shared<QSemaphore>())
{
    // The job holds its own share of the semaphore, which therefore outlives the gate if the gate
    // is destroyed before the worker gets past acquire().
    auto open = m_open;
    (void)DbWorker::runOnWorker([open] { open->acquire(); });
}

WorkerGate::~WorkerGate()
{
    // Without this a test that leaves early would keep the worker blocked.
    release();
}

void WorkerGate::release()
{
    if (m_released)
        return;
    m_released = true;
    m_open->release();
}

QString yesterday()
{
    return fmtDate(QDate::currentDate().addDays(-1));
}

QDateTime at(const QString& text)
{
    // Text of another form gives an invalid QDateTime.
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

QStringList backupNames()
{
    return QDir(BackupService::backupsDir()).entryList({u"*"_s}, QDir::Files, QDir::Name);
}

// A taxed supply of -11000 is stored as quantity -1, unit price 11000 and tax -1100. The tax is an
// integer division, so 15 gives 1.
qint64 addInvoice(const InvoiceSeed& seed)
{
    Invoice invoice;
    invoice.invoice_date = seed.date;
    invoice.type = seed.type;
    invoice.direction = seed.direction;
    invoice.partner_id = seed.partner;
    invoice.memo = seed.memo;
    InvoiceItem item;
    item.item_name = u"품목"_s;
    item.quantity = seed.supply < 0 ? -1 : 1;
    item.unit_price = std::abs(seed.supply);
    item.supply_amount = seed.supply;
    item.tax_amount = seed.type == u"과세"_s ? seed.supply / 10 : 0;
    const qint64 id = wait(DbHelper::insertInvoice(invoice, {item}));
    // Issuing needs the id of the stored invoice, so it is a second step.
    if (seed.issueType != u"미발행"_s)
        wait(DbHelper::issueInvoice(id, seed.issueType, seed.approvalNo));
    return id;
}

qint64 addPartner(const QString& name, const QString& businessNo)
{
    Partner partner;
    partner.name = name;
    partner.business_no = businessNo;
    return addPartner(partner);
}

qint64 addPartner(const Partner& partner)
{
    return wait(DbHelper::insertPartner(partner));
}

QList<Invoice> storedInvoices(const QString& direction, const QString& issueFilter)
{
    // The bounds of 2000 and 2100 stand in for no date limit.
    return wait(DbHelper::getInvoices(direction, issueFilter, u"2000-01-01"_s, u"2100-01-01"_s));
}

void deleteAllInvoices()
{
    for (const QString& direction : {u"매출"_s, u"매입"_s}) {
        // The list is read in full before the first deletion, and stored rows carry an id, which
        // the dereference relies on.
        for (const Invoice& invoice : storedInvoices(direction))
            wait(DbHelper::deleteInvoice(*invoice.id));
    }
}

void deleteAllPartners()
{
    for (const Partner& partner : wait(DbHelper::getPartners()))
        wait(DbHelper::deletePartner(*partner.id));
}

// Backspace clears the selected text by key; the new text then comes as one commit without key
// events. sendEvent() delivers at once, so the event can live on the stack.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

void clickButton(QWidget* parent, const QString& objectName)
{
    // The button must exist, at any depth below parent.
    QTest::mouseClick(parent->findChild<QPushButton*>(objectName), Qt::LeftButton);
}

bool clickAction(DataTable* table, int row, int column, int action)
{
    const QPoint pos = table->actionCenter(row, column, action);
    // A negative x is how the table says that the cell has no such action.
    if (pos.x() < 0)
        return false;
    // The buttons are painted, not widgets: the click goes to the viewport.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, pos);
    return true;
}

QString cellText(const QAbstractItemModel* model, int row, int column)
{
    return model->index(row, column).data(Qt::DisplayRole).toString();
}

QStringList rowTexts(const QAbstractItemModel* model, int row, int columnCount)
{
    if (columnCount < 0)
        columnCount = model->columnCount();
    QStringList texts;
    for (int column = 0; column < columnCount; ++column)
        texts << cellText(model, row, column);
    return texts;
}

QString shownPlaceholder(const DataTableModel* model)
{
    return model->isPlaceholderShown() ? model->placeholder() : QString();
}

QRect paintedArea(DataTable* table)
{
    const QImage image = table->viewport()->grab().toImage();
    // The corner pixel must be bare background, or the whole comparison turns round.
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QStringList actionsOf(const QAbstractItemModel* model, int row, int column)
{
    QStringList texts;
    // A cell without actions converts to an empty list.
    const auto actions = model->index(row, column).data(DataTableModel::ActionsRole).value<QList<CellAction>>();
    for (const CellAction& action : actions)
        texts << action.text;
    return texts;
}

QStringList shownHeadings(const DataTable* table)
{
    QStringList headings;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (!table->isColumnHidden(column))
            headings << table->model()->headerData(column, Qt::Horizontal).toString();
    }
    return headings;
}

// The layout makes window the parent of screen and so its owner. The window must not have a layout
// yet.
void showInWindow(QWidget& window, QWidget* screen, QSize size)
{
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    window.resize(size);
    window.show();
}

} // namespace TestSupport
