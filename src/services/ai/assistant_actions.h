#pragma once

#include "core/assistant_command.h"
#include "core/models.h"

#include <QCoroTask>
#include <optional>

// What the assistant's commands store, written once for the chat panel and every messenger bot.
namespace AssistantActions {

struct CreatedDocument {
    Document document; // as stored, with its id and number
    QList<DocumentItem> lines;
    qint64 supply = 0;
    qint64 tax = 0;
    qint64 total = 0;
};

// A new document of the command's type for its customer and items, dated today, numbered and stored in one
// step. Throws AppError or DbError.
QCoro::Task<CreatedDocument> createDocument(Assistant::Command command);

struct RegisteredInvoice {
    Document source;
    qint64 invoiceId = 0;
};

// A new, not yet issued tax invoice from the stored document numbered docNo; none when there is no such
// document, and then nothing is stored. A customer no partner matches becomes a new partner. Throws AppError
// or DbError.
QCoro::Task<std::optional<RegisteredInvoice>> registerInvoice(QString docNo, QString direction);

// A new document of targetType carrying the source's customer, date, note and lines, numbered and stored in
// one step. The source stays as it is.
QCoro::Task<Document> convertDocument(Document source, QList<DocumentItem> lines, QString targetType);

} // namespace AssistantActions
