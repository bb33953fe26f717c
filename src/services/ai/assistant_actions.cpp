/*
 * Turns assistant commands into stored records through awaited DbHelper calls and keeps no state
 * of its own. Creating and converting a document both end in insertNumberedDocument, and the
 * caller gets back what the store returned. Registering an invoice reads the document first, then
 * its lines, then settles the partner, because the invoice written last carries the partner's id.
 */
#include "services/ai/assistant_actions.h"

#include "core/matching.h"
#include "core/utils.h"
#include "db/db_helper.h"

#include <QCoroFuture>

using namespace Qt::Literals::StringLiterals;

namespace AssistantActions {

QCoro::Task<CreatedDocument> createDocument(Assistant::Command command)
{
    Document document;
    document.doc_type = command.docType;
    document.doc_date = today();
    document.customer_name = command.customerName;
    const QList<DocumentItem> lines = Assistant::documentLines(command.items);

    // The store refuses sums that do not fit, so its totals are the reported ones.
    const Document stored = co_await DbHelper::insertNumberedDocument(document, lines);
    CreatedDocument created;
    created.document = stored;
    created.lines = lines;
    created.supply = stored.supply_amount;
    created.tax = stored.tax_amount;
    created.total = stored.total_amount;
    co_return created;
}

QCoro::Task<std::optional<RegisteredInvoice>> registerInvoice(QString docNo, QString direction)
{
    const std::optional<Document> found = co_await DbHelper::getDocumentByNo(docNo);
    if (!found)
        co_return std::nullopt;
    const Document source = *found;
    // The lines are looked up by id, so the document just read must carry one.
    const QList<DocumentItem> lines = co_await DbHelper::getDocumentItems(*source.id);

    // Stays empty for a document without a customer name; the partner list is then not read and no
    // partner is added.
    std::optional<qint64> partnerId;
    if (!source.customer_name.isEmpty()) {
        const QList<Partner> partners = co_await DbHelper::getPartners();
        if (const auto partner = Matching::customerPartner(partners, source.customer_name)) {
            partnerId = partner->id;
        } else {
            Partner created;
            created.name = source.customer_name;
            created.business_no = source.customer_biz_no;
            created.address = source.customer_address;
            created.phone = source.customer_contact;
            const qint64 newId = co_await DbHelper::insertPartner(created);
            partnerId = newId;
        }
    }

    Invoice invoice;
    invoice.invoice_date = source.doc_date;
    invoice.type = u"과세"_s;
    invoice.direction = direction;
    invoice.partner_id = partnerId;
    invoice.memo = source.note;
    invoice.bill_type = u"영수"_s;
    invoice.issue_type = u"미발행"_s;
    QList<InvoiceItem> items;
    items.reserve(lines.size());
    // Amounts are copied from the document lines, not recomputed from quantity and unit price, so
    // the invoice repeats the document's figures.
    for (const DocumentItem& line : lines) {
        InvoiceItem item;
        item.item_name = line.item_name;
        item.quantity = line.quantity;
        item.unit_price = line.unit_price;
        item.supply_amount = line.supply_amount;
        item.tax_amount = line.tax_amount;
        items.append(item);
    }
    const qint64 invoiceId = co_await DbHelper::insertInvoice(invoice, items);
    RegisteredInvoice registered;
    registered.source = source;
    registered.invoiceId = invoiceId;
    co_return registered;
}

QCoro::Task<Document> convertDocument(Document source, QList<DocumentItem> lines, QString targetType)
{
    Document converted = source;
    // The copy still holds the source's identity. Clearing the id and number makes it a new
    // record, and the status starts again at 작성 whatever the source had reached.
    converted.id.reset();
    converted.doc_type = targetType;
    converted.doc_no.clear();
    converted.status = u"작성"_s;
    const Document stored = co_await DbHelper::insertNumberedDocument(converted, lines);
    co_return stored;
}

} // namespace AssistantActions
