/*
 * Finds a JSON command inside an assistant's free-text reply and turns it into typed data.
 * extractCommand cuts out the JSON, readCommand fills only the fields of the named action, and a
 * value of the wrong type comes back as an error text in the result, not as an exception. The
 * items of a document stay raw JSON at that stage; documentLines checks them separately, computes
 * their amounts and throws AppError on the first bad one.
 */
#include "core/assistant_command.h"

#include "core/document_math.h"
#include "core/errors.h"
#include "core/invoice_math.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Assistant {
namespace {

// A key with a value of another type than its action expects.
class WrongType {
public:
    // The offending key, quoted in the error text that extractCommand builds.
    QString key;
};

[[noreturn]] void wrongType(const QString& key)
{
    throw WrongType{key};
}

// An absent key and an explicit null both give the fallback, while an empty string is kept as it
// is. Numbers are not converted: a docNo of 12 without quotes throws WrongType.
QString text(const QJsonObject& object, const QString& key, const QString& fallback = {})
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        wrongType(key);
    return value.toString();
}

// Absent or null counts as 0. The result is not checked against the menu, so a negative or too
// large index passes through.
int whole(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    const double number = value.toDouble();
    // Menu positions are small; a whole number beyond int is as unusable as a fraction.
    if (!value.isDouble() || number != std::trunc(number) || number < INT_MIN || number > INT_MAX)
        wrongType(key);
    return int(number);
}

// A number cut toward zero; text, a list or a value beyond 64 bits is refused.
qint64 truncatedNumber(const QJsonObject& item, const QString& key, qint64 fallback, qsizetype position)
{
    const QJsonValue value = item.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // Cutting comes before the range test: 2.9 becomes 2 and -2.9 becomes -2. The range must hold
    // before the cast, since converting a double outside it to qint64 is undefined.
    const double number = std::trunc(value.toDouble());
    // 2^63 is exactly representable; everything below it and at or above -2^63 fits.
    if (!value.isDouble() || !(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
        throw AppError(u"품목 %1번째의 \"%2\" 값이 올바른 숫자가 아닙니다."_s.arg(position + 1).arg(key));
    return qint64(number);
}

// Names match exactly, including case. A missing name gives None and an unknown one gives Other,
// so the two cases stay distinguishable.
Action actionOf(const QString& name)
{
    static const QHash<QString, Action> actions = {
        {u"navigate"_s, Action::Navigate},    {u"answer"_s, Action::Answer},
        {u"create_doc"_s, Action::CreateDoc}, {u"create_partner"_s, Action::CreatePartner},
        {u"print_doc"_s, Action::PrintDoc},   {u"register_invoice"_s, Action::RegisterInvoice},
    };
    if (name.isEmpty())
        return Action::None;
    return actions.value(name, Action::Other);
}

// Reads the keys of the command's action; throws WrongType.
Command readCommand(const QJsonObject& object)
{
    // Keys that belong to another action are ignored, whatever their type, and their fields keep
    // their defaults.
    Command command;
    command.actionName = text(object, u"action"_s);
    command.action = actionOf(command.actionName);
    switch (command.action) {
    case Action::Navigate:
        command.topIdx = whole(object, u"topIdx"_s);
        command.sideIdx = whole(object, u"sideIdx"_s);
        break;
    case Action::Answer:
        // The test leaves the field untouched when the key is absent or null, where a plain
        // assignment would store text()'s empty fallback.
        if (const QJsonValue value = object.value(u"text"_s); !value.isUndefined() && !value.isNull())
            command.text = text(object, u"text"_s);
        break;
    case Action::CreateDoc: {
        command.docType = text(object, u"docType"_s, u"견적서"_s);
        command.customerName = text(object, u"customerName"_s);
        const QJsonValue items = object.value(u"items"_s);
        // Only the outer list is checked here; a malformed element surfaces later, in
        // documentLines.
        if (items.isArray())
            command.items = items.toArray();
        else if (!items.isUndefined() && !items.isNull())
            wrongType(u"items"_s);
        break;
    }
    case Action::CreatePartner:
        command.partner.name = text(object, u"name"_s);
        command.partner.business_no = text(object, u"businessNo"_s);
        command.partner.rep_name = text(object, u"repName"_s);
        command.partner.address = text(object, u"address"_s);
        command.partner.phone = text(object, u"phone"_s);
        command.partner.fax = text(object, u"fax"_s);
        command.partner.email = text(object, u"email"_s);
        break;
    case Action::PrintDoc:
        command.docNo = text(object, u"docNo"_s);
        command.targetDocType = text(object, u"targetDocType"_s);
        break;
    case Action::RegisterInvoice:
        command.docNo = text(object, u"docNo"_s);
        command.direction = text(object, u"direction"_s, u"매출"_s);
        break;
    // An unknown action is no error at this point: the command is still returned, with actionName
    // holding the name as it was written.
    case Action::None:
    case Action::Other:
        break;
    }
    return command;
}

} // namespace

Extraction extractCommand(const QString& reply)
{
    // The longest span from the first "{" to the last "}" after it, as a greedy search would find it.
    Extraction result;
    // In 'Sure: {"action":"answer"} Done.' the span is just the object. With two objects in one
    // reply it runs from the first through the second, and the parse below fails.
    const qsizetype start = reply.indexOf(u'{');
    const qsizetype end = reply.lastIndexOf(u'}');
    // No usable pair of braces: the result goes back with its initial outcome and no error text,
    // unlike a command that was found but is broken.
    if (start < 0 || end < start)
        return result;

    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(reply.mid(start, end - start + 1).toUtf8(), &parseError);
    // Set before the checks so that each early return below reports a failure; only a complete
    // read changes it to Found.
    result.outcome = Extraction::Unusable;
    if (parseError.error != QJsonParseError::NoError) {
        result.error = u"명령 JSON을 해석할 수 없습니다: "_s + parseError.errorString();
        return result;
    }
    if (!json.isObject()) {
        result.error = u"명령이 JSON 객체가 아닙니다."_s;
        return result;
    }
    try {
        // The assignment happens after readCommand returns, so a WrongType leaves no half-filled
        // command in the result.
        result.command = readCommand(json.object());
        result.outcome = Extraction::Found;
    } catch (const WrongType& wrong) {
        result.error = u"명령의 \"%1\" 값의 형식이 올바르지 않습니다."_s.arg(wrong.key);
    }
    return result;
}

// All or nothing: one bad element throws and no lines are returned. Positions in the messages
// count from 1. An empty array gives an empty list.
QList<DocumentItem> documentLines(const QJsonArray& items)
{
    QList<DocumentItem> lines;
    lines.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue element = items.at(i);
        if (!element.isObject())
            throw AppError(u"품목 %1번째가 객체가 아닙니다."_s.arg(i + 1));
        const QJsonObject item = element.toObject();
        DocumentItem line;
        const QJsonValue name = item.value(u"name"_s);
        if (name.isString())
            line.item_name = name.toString();
        else if (!name.isUndefined() && !name.isNull())
            throw AppError(u"품목 %1번째의 \"name\" 값이 글자가 아닙니다."_s.arg(i + 1));
        // A missing quantity counts as 1 and a missing price as 0. A qty of 2.7 with a price of
        // 1000.9 becomes 2 and 1000 before the amounts are computed.
        line.quantity = truncatedNumber(item, u"qty"_s, 1, i);
        line.unit_price = truncatedNumber(item, u"price"_s, 0, i);
        // An empty result is reported as an overflow, so it must be tested before the amounts are
        // read.
        const auto amounts = DocumentMath::line(line.quantity, line.unit_price, true);
        if (!amounts)
            throw AppError(InvoiceMath::overflowMessage());
        line.supply_amount = amounts->supply;
        line.tax_amount = amounts->tax;
        lines.append(line);
    }
    return lines;
}

QString documentNotFoundMessage(const QString& docNo)
{
    return u"문서번호 "_s + docNo + u" 를 찾을 수 없습니다."_s;
}

} // namespace Assistant
