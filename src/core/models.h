/*
 * Declares the records that carry data between the database and the rest of the program. In those
 * with both directions, fromMap builds a record from a Row and toMap gives the columns to write; a
 * record without toMap is only read through this interface. Field initialisers give a newly made
 * record the same defaults that fromMap uses for missing columns, so the two have to be changed
 * together. The records are plain copyable values and hold no link to the row they came from.
 */
#pragma once

#include "core/row_reader.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// Plain value records, one per table, plus the computed rows. Fields carry their column names.

struct Partner {
    // Empty for a record that has no row id yet; toMap never writes it.
    std::optional<qint64> id;
    QString name;
    QString business_no, rep_name, address, email, phone, fax;

    static Partner fromMap(const Row& row);
    QVariantMap toMap() const;
};

// A default-constructed invoice already has its type, direction, bill type and issue type, but an
// empty date.
struct Invoice {
    std::optional<qint64> id;
    QString invoice_date;
    QString type = QStringLiteral("과세");
    QString direction = QStringLiteral("매출");
    // Empty means no partner, which toMap writes as NULL.
    std::optional<qint64> partner_id;
    // Whole numbers, so no rounding happens in the record; whoever sets them has to keep the three
    // consistent.
    qint64 supply_amount = 0, tax_amount = 0, total_amount = 0;
    QString memo;
    QString bill_type = QStringLiteral("영수");
    QString issue_type = QStringLiteral("미발행");
    QString tx_status;
    QString approval_no;
    std::optional<QString> partner_name; // joined from partners
    std::optional<QString> business_no;  // joined from partners

    static Invoice fromMap(const Row& row);
    // Also stamps created_at and updated_at with the current local time; used for inserting.
    QVariantMap toMap() const;
};

// Tied to its invoice by invoice_id alone. The initial 0 is only a placeholder, since fromMap
// insists on a value.
struct InvoiceItem {
    qint64 invoice_id = 0;
    QString item_name;
    qint64 quantity = 1;
    qint64 unit_price = 0, supply_amount = 0, tax_amount = 0;

    static InvoiceItem fromMap(const Row& row);
};

// The customer's details are held as text in the document itself, not as a partner id, so they
// don't follow later changes to a partner record.
struct Document {
    std::optional<qint64> id;
    QString doc_type, doc_no, doc_date;
    QString customer_name, customer_biz_no, customer_address, customer_contact;
    qint64 supply_amount = 0, tax_amount = 0, total_amount = 0;
    QString note;
    QString status = QStringLiteral("작성");

    static Document fromMap(const Row& row);
    QVariantMap toMap() const;
    // Returns a changed copy and leaves this object as it was.
    Document copyWith(qint64 newId) const;
};

struct DocumentItem {
    qint64 doc_id = 0;
    QString item_name;
    qint64 quantity = 1;
    qint64 unit_price = 0, supply_amount = 0, tax_amount = 0;

    static DocumentItem fromMap(const Row& row);
};

// Has no id field, so the caller has to know which row it is reading or writing.
struct CompanyInfo {
    QString company_name, rep_name, business_no, biz_type, biz_item, address, current_address, phone, fax, email,
        logo_path, seal_path, biz_start_date, fiscal_start, fiscal_end;

    static CompanyInfo fromMap(const Row& row);
    QVariantMap toMap() const;
};

struct InventoryItem {
    std::optional<qint64> id;
    QString code, name, category;
    QString unit = QStringLiteral("개");
    qint64 cost_price = 0, sell_price = 0, safety_stock = 0;
    QString note;
    // Starts as false, so code that creates an item has to switch it on for the item to count as
    // active.
    bool is_active = false;

    static InventoryItem fromMap(const Row& row);
    QVariantMap toMap() const;
};

struct Warehouse {
    std::optional<qint64> id;
    QString name, location, manager, phone, note;
    bool is_active = false;

    static Warehouse fromMap(const Row& row);
    QVariantMap toMap() const;
};

// Mirrors InventoryOutbound apart from the number, date and party fields. The shared templates
// rely on the other names being identical in both, so a rename has to be made in both structs.
struct InventoryInbound {
    std::optional<qint64> id;
    QString inbound_no, inbound_date;
    qint64 warehouse_id = 0;
    // Filled when the row supplies it, but not written back; warehouse_id is what gets stored.
    // item_name and item_unit work the same way.
    QString warehouse_name;
    qint64 item_id = 0;
    QString item_name;
    QString item_unit = QStringLiteral("개");
    qint64 quantity = 0, unit_price = 0;
    QString supplier, note;
    QString created_at;

    static InventoryInbound fromMap(const Row& row);
    QVariantMap toMap() const;
};

struct InventoryOutbound {
    std::optional<qint64> id;
    QString outbound_no, outbound_date;
    qint64 warehouse_id = 0;
    QString warehouse_name;
    qint64 item_id = 0;
    QString item_name;
    QString item_unit = QStringLiteral("개");
    qint64 quantity = 0, unit_price = 0;
    QString customer, note;
    QString created_at;

    static InventoryOutbound fromMap(const Row& row);
    QVariantMap toMap() const;
};

// One record covers both sides of the move: the quantity leaves the first warehouse and enters the
// second.
struct InventoryTransfer {
    std::optional<qint64> id;
    QString transfer_no, transfer_date;
    qint64 from_warehouse_id = 0;
    QString from_warehouse_name;
    qint64 to_warehouse_id = 0;
    QString to_warehouse_name;
    qint64 item_id = 0;
    QString item_name;
    QString item_unit = QStringLiteral("개");
    qint64 quantity = 0;
    QString note;
    QString created_at;

    static InventoryTransfer fromMap(const Row& row);
    QVariantMap toMap() const;
};

// A computed row with a count and totals, so it has no id and no toMap.
struct SummaryRow {
    QString name;
    QString business_no;
    qint64 cnt = 0, supply_total = 0, tax_total = 0, grand_total = 0;

    static SummaryRow fromMap(const Row& row);
};

// One warehouse/item pair of the computed stock status.
struct StockRow {
    QString warehouseName, itemName, code;
    QString unit = QStringLiteral("개");
    qint64 safetyStock = 0;
    qint64 inboundQty = 0, outboundQty = 0, transferInQty = 0, transferOutQty = 0;

    // Worked out on each call, so it can't go stale. With 10 received, 2 transferred in, 4 issued
    // and 3 transferred out, the result is 10 + 2 - 4 - 3 = 5. It is not held at zero: more going
    // out than coming in gives a negative stock.
    qint64 currentStock() const { return inboundQty + transferInQty - outboundQty - transferOutQty; }
};

struct AiSettings {
    QString provider = QStringLiteral("claude");
    QString api_key, base_url, model;

    static AiSettings fromMap(const Row& row);
    QVariantMap toMap() const;
    static QString defaultBaseUrl(const QString& provider);
    static QString defaultModel(const QString& provider);
};

struct MessengerSettings {
    std::optional<qint64> id;
    QString telegram_bot_token, telegram_chat_id;
    bool telegram_enabled = false;
    // Set at construction, so even a record that never passed through fromMap starts with the
    // default address.
    QString kakao_relay_url = defaultRelayUrl();
    QString kakao_relay_token;
    bool kakao_enabled = false;
    QString kakao_play_mcp_access_token, kakao_play_mcp_refresh_token;
    bool kakao_play_mcp_notify = false;
    QString kakao_direct_access_token, kakao_direct_refresh_token;
    bool kakao_direct_notify = false, kakao_direct_bot_enabled = false;
    qint64 kakao_direct_port = 18080;
    QString kakao_php_server_url, kakao_php_api_key;
    bool kakao_php_enabled = false;
    QString kakao_php_send_user_id;

    static QString defaultRelayUrl();
    // Takes the channel relay's and PlayMCP's fields, which the settings screen neither shows nor changes.
    void keepServiceFieldsOf(const MessengerSettings& stored);
    static MessengerSettings fromMap(const Row& row);
    QVariantMap toMap() const;
};
