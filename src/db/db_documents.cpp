// Business documents with their items, and document numbering.
#include "core/invoice_math.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "db/db_worker.h"
#include "db/numbering.h"
#include "db/sql.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

QString docPrefix(const QString& docType)
{
    if (docType == u"견적서"_s)
        return u"EST"_s;
    if (docType == u"거래명세표"_s)
        return u"DLV"_s;
    if (docType == u"계산서"_s)
        return u"INV"_s;
    if (docType == u"입금표"_s)
        return u"RCP"_s;
    return u"DOC"_s;
}

// Today's count of the type's documents plus one, unless a stored document already holds that number.
QString drawDocNo(QSqlDatabase& db, const QString& docType)
{
    const QDate day = QDate::currentDate();
    const QVariantMap row = Sql::selectOne(
        db, u"SELECT COUNT(*) AS cnt FROM documents WHERE doc_type=? AND doc_date=?"_s, {docType, fmtDate(day)});
    const qint64 count = row.value(u"cnt"_s).toLongLong();
    return Numbering::draw(db, {u"documents"_s, u"doc_no"_s}, docPrefix(docType) + u"-"_s, day, count);
}

// Stores the document and its items; the stored amounts are the sums of the items.
Document storeDocument(QSqlDatabase& db, Document document, const QList<DocumentItem>& items)
{
    QVariantMap row = document.toMap();
    row.insert(u"created_at"_s, nowIso());
    const qint64 id = Sql::insert(db, u"documents"_s, row);
    InvoiceMath::AmountSum supplySum;
    InvoiceMath::AmountSum taxSum;
    for (const DocumentItem& item : items) {
        Sql::exec(db,
                  u"INSERT INTO document_items (doc_id, item_name, quantity, unit_price, supply_amount, tax_amount)"
                  " VALUES (?, ?, ?, ?, ?, ?)"_s,
                  {id, item.item_name.isNull() ? u""_s : item.item_name, item.quantity, item.unit_price,
                   item.supply_amount, item.tax_amount});
        supplySum += item.supply_amount;
        taxSum += item.tax_amount;
    }
    // A sum that does not fit refuses the whole document; the transaction takes the rows back.
    const qint64 supply = InvoiceMath::refuseOverflow(supplySum.value());
    const qint64 tax = InvoiceMath::refuseOverflow(taxSum.value());
    const qint64 total = InvoiceMath::refuseOverflow(InvoiceMath::add(supply, tax));
    Sql::exec(db, u"UPDATE documents SET supply_amount=?, tax_amount=?, total_amount=? WHERE id=?"_s,
              {supply, tax, total, id});
    document.supply_amount = supply;
    document.tax_amount = tax;
    document.total_amount = total;
    return document.copyWith(id);
}
} // namespace

QFuture<QList<Document>> DbHelper::getDocuments(const QString& docType)
{
    return DbWorker::run([docType](QSqlDatabase& db) {
        return Sql::selectAs<Document>(
            db, u"SELECT * FROM documents WHERE doc_type=? ORDER BY doc_date DESC, id DESC"_s, {docType});
    });
}

QFuture<std::optional<Document>> DbHelper::getDocumentByNo(const QString& docNo)
{
    return DbWorker::run([docNo](QSqlDatabase& db) -> std::optional<Document> {
        // Numbers can repeat; the oldest document with the number wins.
        const QVariantMap row =
            Sql::selectOne(db, u"SELECT * FROM documents WHERE doc_no=? ORDER BY id LIMIT 1"_s, {docNo});
        if (row.isEmpty())
            return std::nullopt;
        return Document::fromMap(row);
    });
}

QFuture<QList<DocumentItem>> DbHelper::getDocumentItems(qint64 docId)
{
    return DbWorker::run([docId](QSqlDatabase& db) {
        return Sql::selectAs<DocumentItem>(db, u"SELECT * FROM document_items WHERE doc_id=? ORDER BY id"_s, {docId});
    });
}

QFuture<qint64> DbHelper::insertDocument(const Document& document, const QList<DocumentItem>& items)
{
    return DbWorker::run([document, items](QSqlDatabase& db) {
        return Sql::transaction(db, [&] { return *storeDocument(db, document, items).id; });
    });
}

QFuture<QString> DbHelper::nextDocNo(const QString& docType)
{
    // Read under one snapshot, so the count and the look-ups of the rule see the same rows.
    return DbWorker::run([docType](QSqlDatabase& db) {
        return Sql::transactionWith(db, u"BEGIN"_s, [&] { return drawDocNo(db, docType); });
    });
}

QFuture<Document> DbHelper::insertNumberedDocument(const Document& document, const QList<DocumentItem>& items)
{
    return DbWorker::run([document, items](QSqlDatabase& db) {
        // One task and one write transaction: no other request, nor another process, can count in between.
        return Sql::transaction(db, [&] {
            Document numbered = document;
            numbered.doc_no = drawDocNo(db, document.doc_type);
            return storeDocument(db, numbered, items);
        });
    });
}

QFuture<void> DbHelper::updateDocumentStatus(qint64 id)
{
    return DbWorker::run([id](QSqlDatabase& db) {
        Sql::exec(db, u"UPDATE documents SET status=? WHERE id=?"_s, {u"발행"_s, id});
    });
}

QFuture<void> DbHelper::deleteDocument(qint64 id)
{
    return DbWorker::run([id](QSqlDatabase& db) {
        Sql::transaction(db, [&] {
            // Foreign keys are not enforced, so the items go explicitly and first.
            Sql::exec(db, u"DELETE FROM document_items WHERE doc_id=?"_s, {id});
            Sql::deleteById(db, u"documents"_s, id);
        });
    });
}
