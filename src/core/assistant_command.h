#pragma once

#include "core/models.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The commands the assistant answers with: one JSON object inside the model's reply, read the same way by the
// chat panel and every messenger bot.
namespace Assistant {

enum class Action { None, Navigate, Answer, CreateDoc, CreatePartner, PrintDoc, RegisterInvoice, Other };

// A command whose keys all had the expected types; absent and null keys hold their defaults.
struct Command {
    Action action = Action::None;
    QString actionName; // "action" as read; empty when absent

    // navigate
    int topIdx = 0;
    int sideIdx = 0;
    // answer; none when "text" is absent, and the whole reply stands in for it
    std::optional<QString> text;
    // create_doc; the items are read when the document is built, so a bad element fails that step only
    QString docType;
    QString customerName;
    QJsonArray items;
    // create_partner
    Partner partner;
    // print_doc and register_invoice
    QString docNo;
    QString targetDocType;
    QString direction;
};

struct Extraction {
    enum Outcome {
        NoCommand, // no "{" with a "}" after it
        Unusable,  // the braces do not hold one object, or a key has the wrong type
        Found,
    };
    Outcome outcome = NoCommand;
    Command command;
    QString error; // why the command is unusable
};

// Reads the span from the reply's first "{" to its last "}" as a JSON object and checks the keys of its action.
Extraction extractCommand(const QString& reply);

// The lines of a document built from "items": supply = quantity × unit price, tax a tenth rounded with halves
// away from zero. Throws AppError for an element that is not an object, a key of the wrong type, or an amount
// that does not fit.
QList<DocumentItem> documentLines(const QJsonArray& items);

// "문서번호 … 를 찾을 수 없습니다."
QString documentNotFoundMessage(const QString& docNo);

} // namespace Assistant
