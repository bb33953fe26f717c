// Tax invoices with their items, the per-partner summary, and partners.
#include "core/errors.h"
#include "core/invoice_math.h"
#include "core/row_reader.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Needs the id of an invoice already inserted, and relies on the caller's transaction to keep the
// invoice and its items together.
void insertItemRow(QSqlDatabase& db, qint64 invoiceId, const QString& name, qint64 quantity, qint64 unitPrice,
                   qint64 supply, qint64 tax)
{
    Sql::exec(db,
              u"INSERT INTO invoice_items (invoice_id, item_name, quantity, unit_price, supply_amount, tax_amount)"
              " VALUES (?, ?, ?, ?, ?, ?)"_s,
              {invoiceId, name, quantity, unitPrice, supply, tax});
}

// Takes the open connection so that it can run inside another task's transaction, as modifyIssue
// needs. Going through getItems there would queue a second task behind the one running.
QList<InvoiceItem> itemsOf(QSqlDatabase& db, qint64 invoiceId)
{
    return Sql::selectAs<InvoiceItem>(db, u"SELECT * FROM invoice_items WHERE invoice_id=? ORDER BY id"_s, {invoiceId});
}

// Must run inside a transaction, since it writes the invoice, its items and the totals in separate
// statements. The result is the new invoice's id.
qint64 storeInvoice(QSqlDatabase& db, const Invoice& invoice, const QList<InvoiceItem>& items)
{
    // Totals that do not fit are refused before anything is written.
    const InvoiceMath::Totals totals = InvoiceMath::totalsOf(items);
    const qint64 id = Sql::insert(db, u"invoices"_s, invoice.toMap());
    for (const InvoiceItem& item : items)
        insertItemRow(db, id, item.item_name, item.quantity, item.unit_price, item.supply_amount, item.tax_amount);
    // The totals of the items replace the amounts the caller's invoice was inserted with.
    Sql::exec(db, u"UPDATE invoices SET supply_amount=?, tax_amount=?, total_amount=? WHERE id=?"_s,
              {totals.supply, totals.tax, totals.total, id});
    return id;
}

} // namespace

QFuture<QList<Invoice>> DbHelper::getInvoices(const QString& direction, const QString& issueFilter,
                                              const QString& dateFrom, const QString& dateTo)
{
    return DbWorker::run([=](QSqlDatabase& db) {
        // The LEFT JOIN keeps invoices without a partner, or with a deleted one, in the list;
        // their name and business number are NULL.
        QString sql = u"SELECT i.*, p.name AS partner_name, p.business_no AS business_no"
                      " FROM invoices i LEFT JOIN partners p ON i.partner_id = p.id"
                      " WHERE i.direction=?"_s;
        QVariantList args{direction};
        // This choice stands for the three types listed, not for the absence of a filter: an
        // invoice with some other issue_type is left out.
        if (issueFilter == u"전체"_s) {
            sql += u" AND i.issue_type IN (?, ?, ?)"_s;
            args << u"종이"_s << u"전자"_s << u"미발행"_s;
        } else {
            sql += u" AND i.issue_type=?"_s;
            args << issueFilter;
        }
        sql += u" AND i.invoice_date>=? AND i.invoice_date<=? ORDER BY i.invoice_date DESC, i.id DESC"_s;
        args << dateFrom << dateTo;
        return Sql::selectAs<Invoice>(db, sql, args);
    });
}

QFuture<qint64> DbHelper::insertInvoice(const Invoice& invoice, const QList<InvoiceItem>& items)
{
    return DbWorker::run([invoice, items](QSqlDatabase& db) {
        return Sql::transaction(db, [&] { return storeInvoice(db, invoice, items); });
    });
}

QFuture<void> DbHelper::issueInvoice(qint64 id, const QString& issueType, const QString& approvalNo)
{
    return DbWorker::run([=](QSqlDatabase& db) {
        QString txStatus;
        // A paper invoice has one status whatever the approval number. Otherwise the number
        // decides: empty gives 임시, and "123" gives 완료.
        if (issueType == u"종이"_s)
            txStatus = u"종이발행"_s;
        else
            txStatus = approvalNo.isEmpty() ? u"임시"_s : u"완료"_s;
        Sql::exec(db, u"UPDATE invoices SET issue_type=?, tx_status=?, approval_no=?, updated_at=? WHERE id=?"_s,
                  {issueType, txStatus, approvalNo, nowIso(), id});
    });
}

// Leaves the original as it is and adds a mirror invoice. An original of 100000 plus 10000 tax,
// 110000 in total, gets one of -100000, -10000 and -110000, so the two cancel out.
QFuture<void> DbHelper::modifyIssue(const Invoice& invoice, const QString& reason)
{
    return DbWorker::run([invoice, reason](QSqlDatabase& db) {
        // The id is needed to find the stored items, so the check comes before the transaction
        // opens.
        if (!invoice.id)
            throw AppError(u"저장되지 않은 세금계산서는 수정할 수 없습니다"_s);
        Sql::transaction(db, [&] {
            // Every negation is made before the first write, so an amount without a negative counterpart
            // refuses the whole correction.
            QList<InvoiceItem> negativeItems;
            for (const InvoiceItem& item : itemsOf(db, *invoice.id))
                negativeItems.append(InvoiceMath::negated(item));
            // Starts from a blank invoice and copies chosen fields, so the original's id is not
            // carried over.
            Invoice negative;
            // The correction carries today's date, so it falls into the current period and not
            // that of the original.
            negative.invoice_date = today();
            negative.type = invoice.type;
            negative.direction = invoice.direction;
            negative.partner_id = invoice.partner_id;
            negative.bill_type = invoice.bill_type;
            negative.supply_amount = InvoiceMath::refuseOverflow(InvoiceMath::negate(invoice.supply_amount));
            negative.tax_amount = InvoiceMath::refuseOverflow(InvoiceMath::negate(invoice.tax_amount));
            negative.total_amount = InvoiceMath::refuseOverflow(InvoiceMath::negate(invoice.total_amount));
            // Reason "단가 오류" and memo "3월분" give "[수정:단가 오류] 3월분".
            negative.memo = u"[수정:"_s + reason + u"] "_s + invoice.memo;
            // The correction still has to be issued. Until then getSummary, which counts 종이 and 전자
            // only, does not subtract it.
            negative.issue_type = u"미발행"_s;
            negative.tx_status = u""_s;
            negative.approval_no = u""_s;
            // Inserted directly and not through storeInvoice: the amounts are the negated ones of
            // the invoice passed in, not sums of the items.
            const qint64 newId = Sql::insert(db, u"invoices"_s, negative.toMap());
            for (const InvoiceItem& item : std::as_const(negativeItems))
                insertItemRow(db, newId, item.item_name, item.quantity, item.unit_price, item.supply_amount,
                              item.tax_amount);
        });
    });
}

QFuture<void> DbHelper::classifyPurchase(qint64 id, const QString& issueType)
{
    return DbWorker::run([=](QSqlDatabase& db) {
        // tx_status and approval_no stay as they are, unlike in issueInvoice.
        Sql::exec(db, u"UPDATE invoices SET issue_type=?, updated_at=? WHERE id=?"_s, {issueType, nowIso(), id});
    });
}

QFuture<void> DbHelper::deleteInvoice(qint64 id)
{
    return DbWorker::run([id](QSqlDatabase& db) {
        Sql::transaction(db, [&] {
            // Foreign keys are not enforced, so the items go explicitly and first.
            Sql::exec(db, u"DELETE FROM invoice_items WHERE invoice_id=?"_s, {id});
            Sql::deleteById(db, u"invoices"_s, id);
        });
    });
}

QFuture<QList<InvoiceItem>> DbHelper::getItems(qint64 invoiceId)
{
    return DbWorker::run([invoiceId](QSqlDatabase& db) { return itemsOf(db, invoiceId); });
}

QFuture<QList<SummaryRow>> DbHelper::getSummary(const QString& direction, const QString& year,
                                                const QString& periodStart, const QString& periodEnd,
                                                const QString& kind)
{
    return DbWorker::run([=](QSqlDatabase& db) {
        QString sql = u"SELECT p.name AS name, p.business_no AS business_no, COUNT(*) AS cnt,"
                      " SUM(i.supply_amount) AS supply_total, SUM(i.tax_amount) AS tax_total,"
                      " SUM(i.total_amount) AS grand_total"
                      " FROM invoices i LEFT JOIN partners p ON i.partner_id = p.id"
                      " WHERE i.direction=?"_s;
        QVariantList args{direction};
        // This kind selects exempt invoices; each other value of kind selects the taxed and
        // zero-rated ones together.
        if (kind == u"계산서"_s) {
            sql += u" AND i.type=?"_s;
            args << u"면세"_s;
        } else {
            sql += u" AND i.type IN (?, ?)"_s;
            args << u"과세"_s << u"영세"_s;
        }
        // Grouping by id and not by name keeps two partners of the same name apart. Invoices
        // without a partner share one row whose name is NULL, which SQLite sorts first.
        sql += u" AND i.issue_type IN (?, ?) AND i.invoice_date>=? AND i.invoice_date<=?"
               " GROUP BY i.partner_id ORDER BY p.name ASC"_s;
        // Year "2024" with "01-01" and "03-31" gives 2024-01-01 to 2024-03-31, both inclusive. One
        // year serves both ends, so a period cannot cross into the next.
        args << u"종이"_s << u"전자"_s << QString(year + u"-"_s + periodStart) << QString(year + u"-"_s + periodEnd);
        return Sql::selectAs<SummaryRow>(db, sql, args);
    });
}

QFuture<QList<Partner>> DbHelper::getPartners()
{
    return DbWorker::run(
        [](QSqlDatabase& db) { return Sql::selectAs<Partner>(db, u"SELECT * FROM partners ORDER BY name ASC"_s); });
}

QFuture<qint64> DbHelper::insertPartner(const Partner& partner)
{
    return DbWorker::run([partner](QSqlDatabase& db) { return Sql::insert(db, u"partners"_s, partner.toMap()); });
}

QFuture<void> DbHelper::updatePartner(const Partner& partner)
{
    return DbWorker::run([partner](QSqlDatabase& db) {
        Sql::update(db, u"partners"_s, partner.toMap(), u"id=?"_s, {optionalValue(partner.id)});
    });
}

QFuture<void> DbHelper::deletePartner(qint64 id)
{
    // Invoices keep the partner_id of a deleted partner. They stay in the lists without a name,
    // and the summary still groups them under that id.
    return DbWorker::run([id](QSqlDatabase& db) { Sql::deleteById(db, u"partners"_s, id); });
}
