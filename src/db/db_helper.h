#pragma once

#include "core/ledger.h"
#include "core/models.h"

#include <QFuture>
#include <optional>

// The one data-access object. Every operation runs on the single database worker thread, one
// request after another in the order they were made, and delivers its result as a QFuture.
// Database failures arrive as DbError, failures of the row mapping as AppError.
class DbHelper {
public:
    // --- connection ---
    // Path of the database file under the documents folder.
    static QString databasePath();

    // Opens the connection now (start-up); resolves once it is open.
    static QFuture<void> open();
    // Closes the connection; the next operation opens the file again. Used by tests.
    static QFuture<void> close();
    // Proves that the SQLite driver loads: opens and closes an in-memory database.
    static QFuture<void> checkEngine();
    // Lets every task already given to the worker finish, then closes the connection and ends the worker's
    // thread. False when that takes longer than timeoutMs; the work then goes on without being waited for.
    static bool finishPendingWork(int timeoutMs);

    // --- tax invoices and partners ---
    static QFuture<QList<Invoice>> getInvoices(const QString& direction, const QString& issueFilter,
                                               const QString& dateFrom, const QString& dateTo);
    static QFuture<qint64> insertInvoice(const Invoice& invoice, const QList<InvoiceItem>& items);
    static QFuture<void> issueInvoice(qint64 id, const QString& issueType, const QString& approvalNo);
    static QFuture<void> modifyIssue(const Invoice& invoice, const QString& reason);
    static QFuture<void> classifyPurchase(qint64 id, const QString& issueType);
    static QFuture<void> deleteInvoice(qint64 id);
    static QFuture<QList<InvoiceItem>> getItems(qint64 invoiceId);
    static QFuture<QList<SummaryRow>> getSummary(const QString& direction, const QString& year,
                                                 const QString& periodStart, const QString& periodEnd,
                                                 const QString& kind);
    static QFuture<QList<Partner>> getPartners();
    static QFuture<qint64> insertPartner(const Partner& partner);
    static QFuture<void> updatePartner(const Partner& partner);
    static QFuture<void> deletePartner(qint64 id);

    // --- partner ledger ---
    // One partner's ledger for the period (inclusive), with the period's 입금표 that belong to no partner. Without a
    // partner only those receipts are read.
    static QFuture<Ledger::PartnerLedger> getPartnerLedger(std::optional<qint64> partnerId, const QString& from,
                                                           const QString& to);
    // Every partner whose balance is not zero, by name, aged on asOf.
    static QFuture<QList<Ledger::Receivable>> getReceivables(const QDate& asOf);

    // --- documents ---
    static QFuture<QList<Document>> getDocuments(const QString& docType);
    static QFuture<std::optional<Document>> getDocumentByNo(const QString& docNo);
    static QFuture<QList<DocumentItem>> getDocumentItems(qint64 docId);
    static QFuture<qint64> insertDocument(const Document& document, const QList<DocumentItem>& items);
    static QFuture<QString> nextDocNo(const QString& docType);
    // Draws the next number and stores the document with it in one step, so that two creators
    // working at once never store one number twice. The result carries the new id and number.
    static QFuture<Document> insertNumberedDocument(const Document& document, const QList<DocumentItem>& items);
    static QFuture<void> updateDocumentStatus(qint64 id);
    static QFuture<void> deleteDocument(qint64 id);

    // --- inventory ---
    static QFuture<QList<Warehouse>> getWarehouses(bool activeOnly = false);
    static QFuture<qint64> insertWarehouse(const Warehouse& warehouse);
    static QFuture<void> updateWarehouse(const Warehouse& warehouse);
    static QFuture<void> deleteWarehouse(qint64 id);
    static QFuture<QList<InventoryItem>> getInventoryItems(bool activeOnly = false);
    static QFuture<qint64> insertInventoryItem(const InventoryItem& item);
    static QFuture<void> updateInventoryItem(const InventoryItem& item);
    static QFuture<void> deleteInventoryItem(qint64 id);
    static QFuture<QList<InventoryInbound>> getInbounds(std::optional<qint64> warehouseId, const QString& dateFrom,
                                                        const QString& dateTo);
    static QFuture<QList<InventoryOutbound>> getOutbounds(std::optional<qint64> warehouseId, const QString& dateFrom,
                                                          const QString& dateTo);
    static QFuture<QList<InventoryTransfer>> getTransfers(const QString& dateFrom, const QString& dateTo);
    static QFuture<qint64> insertInbound(const InventoryInbound& inbound);
    static QFuture<qint64> insertOutbound(const InventoryOutbound& outbound);
    static QFuture<qint64> insertTransfer(const InventoryTransfer& transfer);
    static QFuture<void> deleteInbound(qint64 id);
    static QFuture<void> deleteOutbound(qint64 id);
    static QFuture<void> deleteTransfer(qint64 id);
    static QFuture<QList<StockRow>> getStockStatus(std::optional<qint64> warehouseId = std::nullopt);
    // Sums the stock totals ahead of the first stock status, on an idle worker.
    static QFuture<void> prepareStockStatus();

    // --- settings (single-row tables) ---
    static QFuture<std::optional<CompanyInfo>> getCompanyInfo();
    static QFuture<void> saveCompanyInfo(const CompanyInfo& info);
    static QFuture<std::optional<AiSettings>> getAiSettings();
    static QFuture<void> saveAiSettings(const AiSettings& settings);
    static QFuture<std::optional<MessengerSettings>> getMessengerSettings();
    static QFuture<void> saveMessengerSettings(const MessengerSettings& settings);
    // Stores what the messenger settings screen edits; the channel relay's and PlayMCP's fields keep their stored
    // values, read in the same task, so a token a service renewed meanwhile is never written over.
    static QFuture<void> saveMessengerScreenSettings(const MessengerSettings& settings);
};
