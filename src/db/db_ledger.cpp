// The partner ledger and the receivables: the rows are read here, the arithmetic is Ledger's.
#include "core/ledger.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/sql.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both queries here run as a single worker task: they read partners, receipts and invoices, let
// Ledger::assignReceipts pair receipts with partners, and hand the sorted-out rows to
// Ledger::build or Ledger::age. An owner is a position in the partner list, not an id, and a
// negative one means no partner matched. The list used for the assignment must therefore stay
// unchanged while its owners are looked up. One query serves a single partner's ledger, the other
// the open balances of the whole list.
QList<Ledger::PartnerKey> partnerKeys(QSqlDatabase& db)
{
    // The order decides which of two partners sharing a number or a name a receipt goes to: the partners list's.
    QList<Ledger::PartnerKey> out;
    Sql::Cursor cursor(db, u"SELECT id, name, business_no FROM partners ORDER BY name, id"_s);
    while (cursor.next())
        out.append({cursor.integer(0), cursor.text(1), cursor.text(2)});
    return out;
}

// Every 입금표 dated up to `to` (all of them for an empty `to`), oldest first.
QList<Ledger::Receipt> receiptsUpTo(QSqlDatabase& db, const QString& to)
{
    QString sql = u"SELECT id, doc_date, doc_no, customer_name, customer_biz_no, supply_amount, tax_amount,"
                  " total_amount, note FROM documents WHERE doc_type=?"_s;
    QVariantList args{u"입금표"_s};
    // The condition and its argument are added together, because the number of placeholders must
    // equal the number of arguments.
    if (!to.isEmpty()) {
        sql += u" AND doc_date<=?"_s;
        args << to;
    }
    // The id settles the order of receipts that share a date, so repeated reads give the same
    // sequence.
    sql += u" ORDER BY doc_date, id"_s;
    QList<Ledger::Receipt> out;
    Sql::Cursor cursor(db, sql, args);
    while (cursor.next()) {
        // The fields are filled by position, so a change to the SELECT list has to be repeated
        // here.
        out.append({cursor.integer(0), cursor.text(1), cursor.text(2), cursor.text(3), cursor.text(4),
                    cursor.integer(5), cursor.integer(6), cursor.integer(7), cursor.text(8)});
    }
    return out;
}

} // namespace

// Without a partner the result holds only the unassigned receipts of the period. With one, rows
// older than `from` are loaded as well and passed to Ledger::build together with both dates.
QFuture<Ledger::PartnerLedger> DbHelper::getPartnerLedger(std::optional<qint64> partnerId, const QString& from,
                                                          const QString& to)
{
    // Captured by value: the task runs later on the worker thread, when the caller's strings may
    // be gone.
    return DbWorker::run([=](QSqlDatabase& db) {
        QList<Ledger::InvoiceLine> invoices;
        if (partnerId) {
            Sql::Cursor cursor(db,
                               u"SELECT id, invoice_date, direction, bill_type, issue_type, supply_amount,"
                               " tax_amount, total_amount, memo FROM invoices WHERE partner_id=? AND invoice_date<=?"
                               " ORDER BY invoice_date, id"_s,
                               {*partnerId, to});
            while (cursor.next()) {
                invoices.append({cursor.integer(0), cursor.text(1), cursor.text(2), cursor.text(3), cursor.text(4),
                                 cursor.integer(5), cursor.integer(6), cursor.integer(7), cursor.text(8)});
            }
        }
        // The whole partner list takes part even for one partner's ledger, since a receipt may fit
        // several partners and only one gets it.
        const QList<Ledger::PartnerKey> partners = partnerKeys(db);
        const QList<Ledger::Receipt> receipts = receiptsUpTo(db, to);
        const QList<int> owners = Ledger::assignReceipts(partners, receipts);
        QList<Ledger::Receipt> own, unassigned;
        for (qsizetype i = 0; i < receipts.size(); ++i) {
            const int owner = owners.at(i);
            // An empty partnerId equals no id, so `own` stays empty then. For a period starting
            // 2024-03-01, an owned receipt of 2024-02-20 is kept, while an ownerless one of that
            // day is dropped.
            if (owner >= 0 && partners.at(owner).id == partnerId)
                own.append(receipts.at(i));
            else if (owner < 0 && receipts.at(i).date >= from)
                unassigned.append(receipts.at(i));
        }
        Ledger::PartnerLedger ledger;
        if (partnerId)
            ledger = Ledger::build(invoices, own, from, to);
        // Set after build, whose result replaces the whole ledger.
        ledger.unassigned = std::move(unassigned);
        return ledger;
    });
}

// The asOf date does not limit the rows read; it only goes to Ledger::age. Rows come out in the
// order of the partner list.
QFuture<QList<Ledger::Receivable>> DbHelper::getReceivables(const QDate& asOf)
{
    return DbWorker::run([asOf](QSqlDatabase& db) {
        const QList<Ledger::PartnerKey> partners = partnerKeys(db);
        QHash<qint64, int> indexOfId;
        for (int i = 0; i < partners.size(); ++i)
            indexOfId.insert(partners.at(i).id, i);

        // Only billed sales move a balance that can stay open; 영수 invoices settle themselves.
        QList<QList<Ledger::InvoiceLine>> invoices(partners.size());
        {
            // The enclosing block ends this cursor, and with it its statement, before the receipts
            // are read.
            Sql::Cursor cursor(db,
                               u"SELECT partner_id, id, invoice_date, total_amount, memo FROM invoices"
                               " WHERE direction=? AND bill_type=? AND partner_id IS NOT NULL"_s,
                               {u"매출"_s, u"청구"_s});
            while (cursor.next()) {
                const int owner = indexOfId.value(cursor.integer(0), -1);
                if (owner < 0)
                    continue; // a deleted partner's invoices belong to nobody listed
                // Only the fields selected above are filled. Direction and bill type are known
                // from the WHERE clause, so they are not read back.
                Ledger::InvoiceLine line;
                line.id = cursor.integer(1);
                line.date = cursor.text(2);
                line.direction = u"매출"_s;
                line.billType = u"청구"_s;
                line.total = cursor.integer(3);
                line.memo = cursor.text(4);
                invoices[owner].append(std::move(line));
            }
        }
        QList<QList<Ledger::Receipt>> receipts(partners.size());
        const QList<Ledger::Receipt> all = receiptsUpTo(db, {});
        const QList<int> owners = Ledger::assignReceipts(partners, all);
        for (qsizetype i = 0; i < all.size(); ++i) {
            // Receipts without an owner are left out here; getPartnerLedger is where they are
            // reported.
            if (owners.at(i) >= 0)
                receipts[owners.at(i)].append(all.at(i));
        }

        QList<Ledger::Receivable> rows;
        for (int i = 0; i < partners.size(); ++i) {
            if (invoices.at(i).isEmpty() && receipts.at(i).isEmpty())
                continue;
            Ledger::Aging aging = Ledger::age(invoices.at(i), receipts.at(i), asOf);
            // Only a balance of exactly 0 hides a partner: a negative one, or one without a value,
            // does not equal 0 and stays listed.
            if (aging.balance == std::optional<qint64>(0))
                continue;
            rows.append({partners.at(i).id, partners.at(i).name, partners.at(i).businessNo, std::move(aging), false});
        }
        return rows;
    });
}
