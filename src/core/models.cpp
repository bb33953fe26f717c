/*
 * Converts between database rows and the plain records. Going in, a fromMap wraps the Row in a
 * RowReader, which checks each value's kind, puts a fallback in place of a missing or NULL value
 * and throws AppError for a wrong kind or a missing required value. Going out, a toMap builds a
 * column-to-value map without the id, and without names that were only joined in for display.
 * Receipts and issues go through one shared pair of templates, and the company record through one
 * shared column list, so that their two directions stay in step. The remaining functions supply
 * default addresses and models and merge messenger settings.
 */
#include "core/models.h"

#include "core/endpoints.h"
#include "core/row_reader.h"
#include "core/utils.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records that do not keep the row's id still insist that it is an integer or NULL.
void checkDroppedId(const RowReader& r)
{
    (void)r.optionalInteger(u"id"_s);
}
} // namespace

// Only name is required: a missing or NULL name throws AppError, while the other text columns fall
// back to an empty string. An empty name that is stored as text passes.
Partner Partner::fromMap(const Row& row)
{
    const RowReader r(row);
    Partner p;
    p.id = r.optionalInteger(u"id"_s);
    p.name = r.requiredText(u"name"_s);
    p.business_no = r.text(u"business_no"_s);
    p.rep_name = r.text(u"rep_name"_s);
    p.address = r.text(u"address"_s);
    p.email = r.text(u"email"_s);
    p.phone = r.text(u"phone"_s);
    p.fax = r.text(u"fax"_s);
    return p;
}

// The id is left out, so a caller that updates an existing row has to name that row separately.
QVariantMap Partner::toMap() const
{
    return {{u"name"_s, name},
            {u"business_no"_s, business_no},
            {u"rep_name"_s, rep_name},
            {u"address"_s, address},
            {u"email"_s, email},
            {u"phone"_s, phone},
            {u"fax"_s, fax}};
}

// Only invoice_date is required. The amounts are taken as stored: nothing here checks that
// total_amount equals supply_amount plus tax_amount.
Invoice Invoice::fromMap(const Row& row)
{
    const RowReader r(row);
    Invoice i;
    i.id = r.optionalInteger(u"id"_s);
    i.invoice_date = r.requiredText(u"invoice_date"_s);
    // The fallback replaces only a missing or NULL value. A type stored as "" stays "", while NULL
    // reads as "과세"; the same goes for the other columns with a fallback.
    i.type = r.text(u"type"_s, u"과세"_s);
    i.direction = r.text(u"direction"_s, u"매출"_s);
    i.partner_id = r.optionalInteger(u"partner_id"_s);
    i.supply_amount = r.integer(u"supply_amount"_s);
    i.tax_amount = r.integer(u"tax_amount"_s);
    i.total_amount = r.integer(u"total_amount"_s);
    i.memo = r.text(u"memo"_s);
    i.bill_type = r.text(u"bill_type"_s, u"영수"_s);
    i.issue_type = r.text(u"issue_type"_s, u"미발행"_s);
    i.tx_status = r.text(u"tx_status"_s);
    i.approval_no = r.text(u"approval_no"_s);
    // Kept optional, so that a row read without the joined partner columns, or with NULL in them,
    // differs from a partner whose value is an empty string.
    i.partner_name = r.optionalText(u"partner_name"_s);
    i.business_no = r.optionalText(u"business_no"_s);
    return i;
}

QVariantMap Invoice::toMap() const
{
    // Read once, so that both stamps of a row are identical.
    const QString now = nowIso();
    // The joined partner_name and business_no are left out because they belong to the partners
    // table. An invoice without a partner writes NULL for partner_id, not 0. Since created_at is
    // in the map too, using the whole map for an update would overwrite the creation time.
    return {{u"invoice_date"_s, invoice_date},
            {u"type"_s, type},
            {u"direction"_s, direction},
            {u"partner_id"_s, optionalValue(partner_id)},
            {u"supply_amount"_s, supply_amount},
            {u"tax_amount"_s, tax_amount},
            {u"total_amount"_s, total_amount},
            {u"memo"_s, memo},
            {u"bill_type"_s, bill_type},
            {u"issue_type"_s, issue_type},
            {u"tx_status"_s, tx_status},
            {u"approval_no"_s, approval_no},
            {u"created_at"_s, now},
            {u"updated_at"_s, now}};
}

// A line has to belong to an invoice: a missing or NULL invoice_id throws AppError instead of
// reading as 0.
InvoiceItem InvoiceItem::fromMap(const Row& row)
{
    const RowReader r(row);
    // The record has no id field, yet a row whose id holds text, for example, is still refused
    // with AppError.
    checkDroppedId(r);
    InvoiceItem it;
    it.invoice_id = r.requiredInteger(u"invoice_id"_s);
    it.item_name = r.text(u"item_name"_s);
    // A missing or NULL quantity counts as 1, but a stored 0 stays 0.
    it.quantity = r.integer(u"quantity"_s, 1);
    it.unit_price = r.integer(u"unit_price"_s);
    it.supply_amount = r.integer(u"supply_amount"_s);
    it.tax_amount = r.integer(u"tax_amount"_s);
    return it;
}

// No column is required here, so a row with none of these names gives a Document without an id,
// with empty texts, zero amounts and the status "작성". A value of the wrong kind still throws.
Document Document::fromMap(const Row& row)
{
    const RowReader r(row);
    Document d;
    d.id = r.optionalInteger(u"id"_s);
    d.doc_type = r.text(u"doc_type"_s);
    d.doc_no = r.text(u"doc_no"_s);
    d.doc_date = r.text(u"doc_date"_s);
    d.customer_name = r.text(u"customer_name"_s);
    d.customer_biz_no = r.text(u"customer_biz_no"_s);
    d.customer_address = r.text(u"customer_address"_s);
    d.customer_contact = r.text(u"customer_contact"_s);
    d.supply_amount = r.integer(u"supply_amount"_s);
    d.tax_amount = r.integer(u"tax_amount"_s);
    d.total_amount = r.integer(u"total_amount"_s);
    d.note = r.text(u"note"_s);
    d.status = r.text(u"status"_s, u"작성"_s);
    return d;
}

// Unlike Invoice::toMap, this adds no timestamps, so the map depends on the fields alone.
QVariantMap Document::toMap() const
{
    return {{u"doc_type"_s, doc_type},
            {u"doc_no"_s, doc_no},
            {u"doc_date"_s, doc_date},
            {u"customer_name"_s, customer_name},
            {u"customer_biz_no"_s, customer_biz_no},
            {u"customer_address"_s, customer_address},
            {u"customer_contact"_s, customer_contact},
            {u"supply_amount"_s, supply_amount},
            {u"tax_amount"_s, tax_amount},
            {u"total_amount"_s, total_amount},
            {u"note"_s, note},
            {u"status"_s, status}};
}

// Everything but the id is carried over, including doc_no and status. The document's lines are
// separate DocumentItem records tied by doc_id and are not touched.
Document Document::copyWith(qint64 newId) const
{
    Document d = *this;
    d.id = newId;
    return d;
}

// Follows the same rules as InvoiceItem::fromMap, with doc_id as the required parent: the id is
// checked and dropped, and a missing quantity becomes 1.
DocumentItem DocumentItem::fromMap(const Row& row)
{
    const RowReader r(row);
    checkDroppedId(r);
    DocumentItem it;
    it.doc_id = r.requiredInteger(u"doc_id"_s);
    it.item_name = r.text(u"item_name"_s);
    it.quantity = r.integer(u"quantity"_s, 1);
    it.unit_price = r.integer(u"unit_price"_s);
    it.supply_amount = r.integer(u"supply_amount"_s);
    it.tax_amount = r.integer(u"tax_amount"_s);
    return it;
}

namespace {
// The fifteen company columns, in table order, with their fields.
template <typename Company, typename Fn> void forEachCompanyField(Company& c, Fn&& fn)
{
    // Company is deduced as CompanyInfo when reading and as const CompanyInfo when writing, so fn
    // gets a writable or a read-only field from the same list. A column added here is read and
    // written at once; one left out is lost in both directions.
    fn(u"company_name"_s, c.company_name);
    fn(u"rep_name"_s, c.rep_name);
    fn(u"business_no"_s, c.business_no);
    fn(u"biz_type"_s, c.biz_type);
    fn(u"biz_item"_s, c.biz_item);
    fn(u"address"_s, c.address);
    fn(u"current_address"_s, c.current_address);
    fn(u"phone"_s, c.phone);
    fn(u"fax"_s, c.fax);
    fn(u"email"_s, c.email);
    fn(u"logo_path"_s, c.logo_path);
    fn(u"seal_path"_s, c.seal_path);
    fn(u"biz_start_date"_s, c.biz_start_date);
    fn(u"fiscal_start"_s, c.fiscal_start);
    fn(u"fiscal_end"_s, c.fiscal_end);
}
} // namespace

// All fifteen columns are optional, so a row that lacks them yields empty strings, not an error.
CompanyInfo CompanyInfo::fromMap(const Row& row)
{
    const RowReader r(row);
    checkDroppedId(r);
    CompanyInfo c;
    // Asking in table order suits Row::indexOf, which resumes after the last hit: if the row has
    // the same column order, each key is found at the first comparison.
    forEachCompanyField(c, [&](const QString& key, QString& field) { field = r.text(key); });
    return c;
}

QVariantMap CompanyInfo::toMap() const
{
    QVariantMap m;
    // The member function is const, so the lambda has to take the field as a const reference.
    forEachCompanyField(*this, [&](const QString& key, const QString& field) { m.insert(key, field); });
    return m;
}

// The unit falls back to "개" when it is missing or NULL; missing prices and safety stock become 0.
InventoryItem InventoryItem::fromMap(const Row& row)
{
    const RowReader r(row);
    InventoryItem it;
    it.id = r.optionalInteger(u"id"_s);
    it.code = r.text(u"code"_s);
    it.name = r.text(u"name"_s);
    it.category = r.text(u"category"_s);
    it.unit = r.text(u"unit"_s, u"개"_s);
    it.cost_price = r.integer(u"cost_price"_s);
    it.sell_price = r.integer(u"sell_price"_s);
    it.safety_stock = r.integer(u"safety_stock"_s);
    it.note = r.text(u"note"_s);
    // A missing or NULL is_active reads as false, so a query that leaves this column out makes the
    // item look inactive.
    it.is_active = r.flag(u"is_active"_s);
    return it;
}

QVariantMap InventoryItem::toMap() const
{
    // is_active goes out as the integer 1 or 0, the form that RowReader::flag reads back as true
    // or false.
    return {{u"code"_s, code},
            {u"name"_s, name},
            {u"category"_s, category},
            {u"unit"_s, unit},
            {u"cost_price"_s, cost_price},
            {u"sell_price"_s, sell_price},
            {u"safety_stock"_s, safety_stock},
            {u"note"_s, note},
            {u"is_active"_s, is_active ? 1 : 0}};
}

// No column is required, not even the name. As with items, is_active is false unless the row says
// otherwise.
Warehouse Warehouse::fromMap(const Row& row)
{
    const RowReader r(row);
    Warehouse w;
    w.id = r.optionalInteger(u"id"_s);
    w.name = r.text(u"name"_s);
    w.location = r.text(u"location"_s);
    w.manager = r.text(u"manager"_s);
    w.phone = r.text(u"phone"_s);
    w.note = r.text(u"note"_s);
    w.is_active = r.flag(u"is_active"_s);
    return w;
}

QVariantMap Warehouse::toMap() const
{
    return {{u"name"_s, name},   {u"location"_s, location}, {u"manager"_s, manager},
            {u"phone"_s, phone}, {u"note"_s, note},         {u"is_active"_s, is_active ? 1 : 0}};
}

// Receipts and issues share their shape; only three column names differ.
namespace {
// Holds the column names for the movement's number, its date and the other party, in the order in
// which the templates below take the matching fields.
struct MovementNames {
    QString no, date, party;
};
const MovementNames inboundNames{u"inbound_no"_s, u"inbound_date"_s, u"supplier"_s};
const MovementNames outboundNames{u"outbound_no"_s, u"outbound_date"_s, u"customer"_s};

// Reads either kind of movement. The member pointers say which field of Movement receives each of
// the three differing columns. All three have the same type, so the compiler won't notice if two
// are swapped: their order must match MovementNames.
template <typename Movement>
Movement readMovement(const Row& row, const MovementNames& names, QString Movement::*no, QString Movement::*date,
                      QString Movement::*party)
{
    const RowReader r(row);
    Movement m;
    m.id = r.optionalInteger(u"id"_s);
    m.*no = r.text(names.no);
    m.*date = r.text(names.date);
    // A missing warehouse_id or item_id becomes 0 here instead of throwing, unlike the parent ids
    // of invoice and document lines.
    m.warehouse_id = r.integer(u"warehouse_id"_s);
    m.warehouse_name = r.text(u"warehouse_name"_s);
    m.item_id = r.integer(u"item_id"_s);
    m.item_name = r.text(u"item_name"_s);
    m.item_unit = r.text(u"item_unit"_s, u"개"_s);
    m.quantity = r.integer(u"quantity"_s);
    m.unit_price = r.integer(u"unit_price"_s);
    m.*party = r.text(names.party);
    m.note = r.text(u"note"_s);
    m.created_at = r.text(u"created_at"_s);
    return m;
}

// The counterpart of readMovement. The three differing values come as plain arguments, again in
// the order number, date, party. The warehouse name, item name and item unit are read but not
// written; the ids alone stand for them in the map.
template <typename Movement>
QVariantMap writeMovement(const Movement& m, const MovementNames& names, const QString& no, const QString& date,
                          const QString& party)
{
    return {{names.no, no},
            {names.date, date},
            {u"warehouse_id"_s, m.warehouse_id},
            {u"item_id"_s, m.item_id},
            {u"quantity"_s, m.quantity},
            {u"unit_price"_s, m.unit_price},
            {names.party, party},
            {u"note"_s, m.note},
            {u"created_at"_s, m.created_at}};
}
} // namespace

InventoryInbound InventoryInbound::fromMap(const Row& row)
{
    // For a receipt the party is the supplier. Each pointer has to pair with the name at the same
    // place in inboundNames, so "supplier" ends up in InventoryInbound::supplier.
    return readMovement<InventoryInbound>(row, inboundNames, &InventoryInbound::inbound_no,
                                          &InventoryInbound::inbound_date, &InventoryInbound::supplier);
}

QVariantMap InventoryInbound::toMap() const
{
    return writeMovement(*this, inboundNames, inbound_no, inbound_date, supplier);
}

InventoryOutbound InventoryOutbound::fromMap(const Row& row)
{
    // For an issue the party is the customer, and the pointers follow the order of outboundNames.
    return readMovement<InventoryOutbound>(row, outboundNames, &InventoryOutbound::outbound_no,
                                           &InventoryOutbound::outbound_date, &InventoryOutbound::customer);
}

QVariantMap InventoryOutbound::toMap() const
{
    return writeMovement(*this, outboundNames, outbound_no, outbound_date, customer);
}

// Read on its own and not through readMovement, because a transfer has two warehouses and neither
// a unit price nor a party.
InventoryTransfer InventoryTransfer::fromMap(const Row& row)
{
    const RowReader r(row);
    InventoryTransfer t;
    t.id = r.optionalInteger(u"id"_s);
    t.transfer_no = r.text(u"transfer_no"_s);
    t.transfer_date = r.text(u"transfer_date"_s);
    t.from_warehouse_id = r.integer(u"from_warehouse_id"_s);
    t.from_warehouse_name = r.text(u"from_warehouse_name"_s);
    t.to_warehouse_id = r.integer(u"to_warehouse_id"_s);
    t.to_warehouse_name = r.text(u"to_warehouse_name"_s);
    t.item_id = r.integer(u"item_id"_s);
    t.item_name = r.text(u"item_name"_s);
    t.item_unit = r.text(u"item_unit"_s, u"개"_s);
    t.quantity = r.integer(u"quantity"_s);
    t.note = r.text(u"note"_s);
    t.created_at = r.text(u"created_at"_s);
    return t;
}

QVariantMap InventoryTransfer::toMap() const
{
    // Both warehouses go out as ids only; their names, the item's name and its unit are left out,
    // as in writeMovement. created_at is passed on as it stands, so the caller has to fill it
    // before a new row is written.
    return {{u"transfer_no"_s, transfer_no},
            {u"transfer_date"_s, transfer_date},
            {u"from_warehouse_id"_s, from_warehouse_id},
            {u"to_warehouse_id"_s, to_warehouse_id},
            {u"item_id"_s, item_id},
            {u"quantity"_s, quantity},
            {u"note"_s, note},
            {u"created_at"_s, created_at}};
}

SummaryRow SummaryRow::fromMap(const Row& row)
{
    const RowReader r(row);
    SummaryRow s;
    // A NULL or missing name shows as "(거래처 없음)", so the row keeps a visible label. A name stored
    // as "" is not replaced.
    s.name = r.text(u"name"_s, u"(거래처 없음)"_s);
    s.business_no = r.text(u"business_no"_s);
    s.cnt = r.integer(u"cnt"_s);
    s.supply_total = r.integer(u"supply_total"_s);
    s.tax_total = r.integer(u"tax_total"_s);
    s.grand_total = r.integer(u"grand_total"_s);
    return s;
}

// Empty base_url and model stay empty here. Code that wants the provider's own values has to ask
// defaultBaseUrl and defaultModel, so a blank setting can still be told from a chosen one.
AiSettings AiSettings::fromMap(const Row& row)
{
    const RowReader r(row);
    checkDroppedId(r);
    AiSettings a;
    a.provider = r.text(u"provider"_s, u"claude"_s);
    a.api_key = r.text(u"api_key"_s);
    a.base_url = r.text(u"base_url"_s);
    a.model = r.text(u"model"_s);
    return a;
}

QVariantMap AiSettings::toMap() const
{
    return {{u"provider"_s, provider}, {u"api_key"_s, api_key}, {u"base_url"_s, base_url}, {u"model"_s, model}};
}

// The comparison is exact and case-sensitive: "claude" finds its address, while "Claude" or an
// unknown provider gives an empty string, which the caller has to handle.
QString AiSettings::defaultBaseUrl(const QString& provider)
{
    if (provider == u"claude"_s)
        return Endpoints::anthropicApi();
    if (provider == u"openai"_s)
        return Endpoints::openAiApi();
    if (provider == u"ollama"_s)
        return Endpoints::ollamaApi();
    if (provider == u"gemini"_s)
        return Endpoints::geminiApi();
    return {};
}

// Knows the same four provider keys as defaultBaseUrl. A provider added to one has to be added to
// the other, or it gets an address without a model or the reverse.
QString AiSettings::defaultModel(const QString& provider)
{
    if (provider == u"claude"_s)
        return u"claude-sonnet-4-6"_s;
    if (provider == u"openai"_s)
        return u"gpt-4o-mini"_s;
    if (provider == u"ollama"_s)
        return u"llama3.2"_s;
    if (provider == u"gemini"_s)
        return u"gemini-flash-latest"_s;
    return {};
}

QString MessengerSettings::defaultRelayUrl()
{
    return Endpoints::relayUrl();
}

// toMap writes every one of these columns, so settings built from a form must take them over from
// the stored record before they are saved; otherwise the form's defaults would replace the stored
// tokens. The id and the Telegram, kakao_direct and kakao_php fields stay as they are in this
// object.
void MessengerSettings::keepServiceFieldsOf(const MessengerSettings& stored)
{
    kakao_relay_url = stored.kakao_relay_url;
    kakao_relay_token = stored.kakao_relay_token;
    kakao_enabled = stored.kakao_enabled;
    kakao_play_mcp_access_token = stored.kakao_play_mcp_access_token;
    kakao_play_mcp_refresh_token = stored.kakao_play_mcp_refresh_token;
    kakao_play_mcp_notify = stored.kakao_play_mcp_notify;
}

MessengerSettings MessengerSettings::fromMap(const Row& row)
{
    const RowReader r(row);
    MessengerSettings s;
    s.id = r.optionalInteger(u"id"_s);
    s.telegram_bot_token = r.text(u"telegram_bot_token"_s);
    s.telegram_chat_id = r.text(u"telegram_chat_id"_s);
    s.telegram_enabled = r.flag(u"telegram_enabled"_s);
    s.kakao_relay_url = r.text(u"kakao_relay_url"_s);
    // Tested after reading instead of being passed as a fallback, because a fallback covers only
    // NULL or a missing column, and here a stored "" has to give the default as well. A later
    // toMap then writes the default address out, not the blank.
    if (s.kakao_relay_url.isEmpty())
        s.kakao_relay_url = defaultRelayUrl();
    s.kakao_relay_token = r.text(u"kakao_relay_token"_s);
    s.kakao_enabled = r.flag(u"kakao_enabled"_s);
    s.kakao_play_mcp_access_token = r.text(u"kakao_play_mcp_access_token"_s);
    s.kakao_play_mcp_refresh_token = r.text(u"kakao_play_mcp_refresh_token"_s);
    s.kakao_play_mcp_notify = r.flag(u"kakao_play_mcp_notify"_s);
    s.kakao_direct_access_token = r.text(u"kakao_direct_access_token"_s);
    s.kakao_direct_refresh_token = r.text(u"kakao_direct_refresh_token"_s);
    s.kakao_direct_notify = r.flag(u"kakao_direct_notify"_s);
    s.kakao_direct_bot_enabled = r.flag(u"kakao_direct_bot_enabled"_s);
    // The fallback equals the field's initial value in the struct, so a new record and a row
    // without this column agree on 18080. The number isn't checked against the range of valid
    // ports.
    s.kakao_direct_port = r.integer(u"kakao_direct_port"_s, 18080);
    s.kakao_php_server_url = r.text(u"kakao_php_server_url"_s);
    s.kakao_php_api_key = r.text(u"kakao_php_api_key"_s);
    s.kakao_php_enabled = r.flag(u"kakao_php_enabled"_s);
    s.kakao_php_send_user_id = r.text(u"kakao_php_send_user_id"_s);
    return s;
}

// Covers every field except the id, so writing the whole map replaces all the messenger columns at
// once.
QVariantMap MessengerSettings::toMap() const
{
    // Turns the switches into integers, which RowReader::flag reads back: 1 is true and 0 is
    // false.
    auto flag = [](bool b) { return b ? 1 : 0; };
    return {{u"telegram_bot_token"_s, telegram_bot_token},
            {u"telegram_chat_id"_s, telegram_chat_id},
            {u"telegram_enabled"_s, flag(telegram_enabled)},
            {u"kakao_relay_url"_s, kakao_relay_url},
            {u"kakao_relay_token"_s, kakao_relay_token},
            {u"kakao_enabled"_s, flag(kakao_enabled)},
            {u"kakao_play_mcp_access_token"_s, kakao_play_mcp_access_token},
            {u"kakao_play_mcp_refresh_token"_s, kakao_play_mcp_refresh_token},
            {u"kakao_play_mcp_notify"_s, flag(kakao_play_mcp_notify)},
            {u"kakao_direct_access_token"_s, kakao_direct_access_token},
            {u"kakao_direct_refresh_token"_s, kakao_direct_refresh_token},
            {u"kakao_direct_notify"_s, flag(kakao_direct_notify)},
            {u"kakao_direct_bot_enabled"_s, flag(kakao_direct_bot_enabled)},
            {u"kakao_direct_port"_s, kakao_direct_port},
            {u"kakao_php_server_url"_s, kakao_php_server_url},
            {u"kakao_php_api_key"_s, kakao_php_api_key},
            {u"kakao_php_enabled"_s, flag(kakao_php_enabled)},
            {u"kakao_php_send_user_id"_s, kakao_php_send_user_id}};
}
