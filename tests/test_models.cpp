/*
 * Checks how the records in core/models.h are read from database rows and written back, and that
 * the public service addresses can be overridden through the environment. The row tests are
 * tables: fromMap_data names a kind and a row, readAs builds that record and flattens it into a
 * map, and fromMap compares the expected part of that map as text or demands an AppError. The
 * addresses come from one table, allEndpoints, which also drives the clearing in initTestCase.
 * Environment variables are state shared by the whole process, so they are cleared before the
 * first test, and a test that sets one unsets it at its end.
 */
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/models.h"
#include "core/row_reader.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Shared by the address table and the messenger tests. It must stay above allEndpoints: both are
// built at start-up in the order they are written, and the relay entry copies this string.
const QString relayDefault = u"https://relay.quorvan.kr"_s;

// Every external address with the variable that overrides it ("" where none does) and its public default.
struct Endpoint {
    // Labels the row in the test output, so a failing address can be told from the others.
    const char* name;
    // A function rather than a stored address, because endpoints() calls it again after each
    // change of the environment and expects a different answer.
    QString (*read)();
    // Must point to a string even where there is no override: the tests look at the first
    // character, so a null pointer here would be dereferenced.
    const char* variable;
    // The answer expected while the variable is unset or blank.
    QString fallback;
};
// A new entry needs no further test code: the clearing in initTestCase and the rows of
// endpoints_data both walk this array.
const Endpoint allEndpoints[] = {
    {"telegram", Endpoints::telegramApi, "QUORVAN_TELEGRAM_API", u"https://api.telegram.org"_s},
    {"gemini", Endpoints::geminiApi, "QUORVAN_GEMINI_API", u"https://generativelanguage.googleapis.com"_s},
    {"kakao api", Endpoints::kakaoApi, "QUORVAN_KAKAO_API", u"https://kapi.kakao.com"_s},
    {"kakao auth", Endpoints::kakaoAuth, "QUORVAN_KAKAO_AUTH", u"https://kauth.kakao.com"_s},
    {"kakao home", Endpoints::kakaoHome, "", u"https://developers.kakao.com"_s},
    // Scheme and host only: the services append "/mcp" and the token renewal path themselves.
    {"playmcp", Endpoints::playMcpUrl, "QUORVAN_PLAYMCP_URL", u"https://playmcp.kakao.com"_s},
    {"relay", Endpoints::relayUrl, "QUORVAN_RELAY_URL", relayDefault},
    {"anthropic", Endpoints::anthropicApi, "", u"https://api.anthropic.com"_s},
    {"openai", Endpoints::openAiApi, "", u"https://api.openai.com"_s},
    {"ollama", Endpoints::ollamaApi, "", u"http://localhost:11434"_s},
};

// Puts the id back after toMap, which leaves it out. With no id the key stays missing, so a row
// that expects one fails on the missing key instead of comparing with an empty value.
void putId(QVariantMap& m, const std::optional<qint64>& id)
{
    if (id)
        m.insert(u"id"_s, *id);
}

// The same for joined columns: the key appears when the record holds a value, even an empty one,
// which keeps "absent" apart from "empty".
void putOptional(QVariantMap& m, const QString& key, const std::optional<QString>& value)
{
    if (value)
        m.insert(key, *value);
}

// Every field of the record built from the row, as one map (absent optionals left out).
QVariantMap readAs(const QString& kind, const QVariantMap& row)
{
    // Each branch starts from toMap where the record has one that serves, then adds what toMap
    // leaves out, so that the expected maps can name those fields too.
    QVariantMap m;
    if (kind == u"Partner"_s) {
        const auto r = Partner::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
    } else if (kind == u"Invoice"_s) {
        const auto r = Invoice::fromMap(row);
        m = r.toMap();
        // toMap fills both time stamps even for an invoice that was given none, so they say
        // nothing about what fromMap read.
        m.remove(u"created_at"_s);
        m.remove(u"updated_at"_s);
        putId(m, r.id);
        putOptional(m, u"partner_name"_s, r.partner_name);
        putOptional(m, u"business_no"_s, r.business_no);
    } else if (kind == u"InvoiceItem"_s) {
        const auto r = InvoiceItem::fromMap(row);
        // Built field by field. The id is not among them, so a bad id in a row shows up here as an
        // exception and in no other way.
        m = {{u"invoice_id"_s, r.invoice_id}, {u"item_name"_s, r.item_name},         {u"quantity"_s, r.quantity},
             {u"unit_price"_s, r.unit_price}, {u"supply_amount"_s, r.supply_amount}, {u"tax_amount"_s, r.tax_amount}};
    } else if (kind == u"Document"_s) {
        const auto r = Document::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
    } else if (kind == u"DocumentItem"_s) {
        const auto r = DocumentItem::fromMap(row);
        m = {{u"doc_id"_s, r.doc_id},         {u"item_name"_s, r.item_name},         {u"quantity"_s, r.quantity},
             {u"unit_price"_s, r.unit_price}, {u"supply_amount"_s, r.supply_amount}, {u"tax_amount"_s, r.tax_amount}};
    } else if (kind == u"CompanyInfo"_s) {
        // No id is added for this kind. Its rows check that an integer id is accepted and that
        // text in its place throws.
        m = CompanyInfo::fromMap(row).toMap();
    } else if (kind == u"InventoryItem"_s) {
        const auto r = InventoryItem::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
    } else if (kind == u"Warehouse"_s) {
        const auto r = Warehouse::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
    } else if (kind == u"InventoryInbound"_s) {
        const auto r = InventoryInbound::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
        // Joined columns are not part of toMap. Here they are plain strings with fallbacks, not
        // optionals, so they are inserted without a test.
        m.insert(u"warehouse_name"_s, r.warehouse_name);
        m.insert(u"item_name"_s, r.item_name);
        m.insert(u"item_unit"_s, r.item_unit);
    } else if (kind == u"InventoryTransfer"_s) {
        const auto r = InventoryTransfer::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
        m.insert(u"from_warehouse_name"_s, r.from_warehouse_name);
        m.insert(u"item_unit"_s, r.item_unit);
    } else if (kind == u"SummaryRow"_s) {
        const auto r = SummaryRow::fromMap(row);
        m = {{u"name"_s, r.name},
             {u"business_no"_s, r.business_no},
             {u"cnt"_s, r.cnt},
             {u"supply_total"_s, r.supply_total},
             {u"tax_total"_s, r.tax_total},
             {u"grand_total"_s, r.grand_total}};
    } else if (kind == u"AiSettings"_s) {
        m = AiSettings::fromMap(row).toMap();
    } else if (kind == u"MessengerSettings"_s) {
        const auto r = MessengerSettings::fromMap(row);
        m = r.toMap();
        putId(m, r.id);
    } else {
        // Ends the run at once. A mistyped kind therefore cannot pass for the AppError that a
        // failing row waits for.
        qFatal("unknown record kind");
    }
    return m;
}
} // namespace

class TestModels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The defaults are checked as they stand, wherever the shell running the tests points the addresses.
        for (const Endpoint& e : allEndpoints) {
            // Entries without an override have an empty name, and there is nothing to unset for
            // them.
            if (*e.variable)
                qunsetenv(e.variable);
        }
    }

    void fromMap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariantMap>("expected"); // a subset of the fields
        QTest::addColumn<bool>("fails");
        // A key holding NULL and a missing key are different inputs. The rows below use both: a
        // partner's required name must reject either, while optional texts fall back to their
        // defaults.
        const QVariant null = nullValue();

        QTest::newRow("partner needs a name") << u"Partner"_s << QVariantMap{} << QVariantMap{} << true;
        QTest::newRow("partner NULL name") << u"Partner"_s << QVariantMap{{u"name"_s, null}} << QVariantMap{} << true;
        QTest::newRow("partner defaults")
            << u"Partner"_s << QVariantMap{{u"name"_s, u"네오"_s}}
            << QVariantMap{{u"name"_s, u"네오"_s}, {u"fax"_s, u""_s}, {u"business_no"_s, u""_s}} << false;
        // Types are not converted on reading: the text "7" is refused as an id although it looks
        // like a number. The amount "100" further down is refused in the same way.
        QTest::newRow("partner wrong kind id")
            << u"Partner"_s << QVariantMap{{u"id"_s, u"7"_s}, {u"name"_s, u"a"_s}} << QVariantMap{} << true;

        QTest::newRow("invoice needs a date") << u"Invoice"_s << QVariantMap{} << QVariantMap{} << true;
        // The first three texts are NULL, while direction, supply_amount and tx_status are missing
        // altogether; both ways must lead to the default.
        QTest::newRow("invoice NULL texts read defaults")
            << u"Invoice"_s
            << QVariantMap{{u"invoice_date"_s, u"2025-01-02"_s},
                           {u"type"_s, null},
                           {u"bill_type"_s, null},
                           {u"issue_type"_s, null},
                           {u"partner_id"_s, null},
                           {u"partner_name"_s, null}}
            << QVariantMap{{u"type"_s, u"과세"_s},      {u"bill_type"_s, u"영수"_s}, {u"issue_type"_s, u"미발행"_s},
                           {u"direction"_s, u"매출"_s}, {u"supply_amount"_s, 0},     {u"tx_status"_s, u""_s}}
            << false;
        QTest::newRow("invoice amount as text fails")
            << u"Invoice"_s << QVariantMap{{u"invoice_date"_s, u"2025-01-02"_s}, {u"supply_amount"_s, u"100"_s}}
            << QVariantMap{} << true;
        QTest::newRow("invoice joined names")
            << u"Invoice"_s
            << QVariantMap{{u"invoice_date"_s, u"2025-01-02"_s},
                           {u"partner_id"_s, 3},
                           {u"partner_name"_s, u"가"_s},
                           {u"business_no"_s, u"123"_s}}
            << QVariantMap{{u"partner_id"_s, 3}, {u"partner_name"_s, u"가"_s}, {u"business_no"_s, u"123"_s}} << false;

        QTest::newRow("invoice item needs invoice_id")
            << u"InvoiceItem"_s << QVariantMap{{u"item_name"_s, u"a"_s}} << QVariantMap{} << true;
        // The default quantity is 1 and not 0, unlike the default price. The id 9 is there to show
        // that a proper integer is accepted.
        QTest::newRow("invoice item defaults")
            << u"InvoiceItem"_s << QVariantMap{{u"invoice_id"_s, 4}, {u"id"_s, 9}}
            << QVariantMap{{u"quantity"_s, 1}, {u"unit_price"_s, 0}, {u"item_name"_s, u""_s}} << false;
        QTest::newRow("invoice item text id fails")
            << u"InvoiceItem"_s << QVariantMap{{u"invoice_id"_s, 4}, {u"id"_s, u"x"_s}} << QVariantMap{} << true;

        QTest::newRow("document defaults")
            << u"Document"_s << QVariantMap{}
            << QVariantMap{{u"status"_s, u"작성"_s}, {u"doc_type"_s, u""_s}, {u"total_amount"_s, 0}} << false;
        QTest::newRow("document item needs doc_id") << u"DocumentItem"_s << QVariantMap{} << QVariantMap{} << true;
        QTest::newRow("company info drops integer id")
            << u"CompanyInfo"_s << QVariantMap{{u"id"_s, 1}, {u"company_name"_s, u"쿼반"_s}}
            << QVariantMap{{u"company_name"_s, u"쿼반"_s}, {u"fiscal_end"_s, u""_s}} << false;
        QTest::newRow("company info text in id fails")
            << u"CompanyInfo"_s << QVariantMap{{u"id"_s, u"one"_s}} << QVariantMap{} << true;

        QTest::newRow("inventory item defaults")
            << u"InventoryItem"_s << QVariantMap{}
            << QVariantMap{{u"unit"_s, u"개"_s}, {u"is_active"_s, 0}, {u"safety_stock"_s, 0}} << false;
        QTest::newRow("warehouse active flag 1")
            << u"Warehouse"_s << QVariantMap{{u"is_active"_s, 1}} << QVariantMap{{u"is_active"_s, 1}} << false;
        // The flag is compared with 1, not with zero: 2 and NULL both read as inactive.
        QTest::newRow("warehouse flag 2 is inactive")
            << u"Warehouse"_s << QVariantMap{{u"is_active"_s, 2}} << QVariantMap{{u"is_active"_s, 0}} << false;
        QTest::newRow("warehouse flag NULL is inactive")
            << u"Warehouse"_s << QVariantMap{{u"is_active"_s, null}} << QVariantMap{{u"is_active"_s, 0}} << false;
        QTest::newRow("inbound joined fallbacks")
            << u"InventoryInbound"_s << QVariantMap{{u"warehouse_name"_s, null}, {u"item_unit"_s, null}}
            << QVariantMap{{u"warehouse_name"_s, u""_s}, {u"item_unit"_s, u"개"_s}, {u"warehouse_id"_s, 0}} << false;
        QTest::newRow("transfer joined fallbacks")
            << u"InventoryTransfer"_s << QVariantMap{}
            << QVariantMap{{u"from_warehouse_name"_s, u""_s}, {u"item_unit"_s, u"개"_s}} << false;
        // The placeholder belongs to the name alone; a missing business number reads as an empty
        // text.
        QTest::newRow("summary NULL name")
            << u"SummaryRow"_s << QVariantMap{{u"name"_s, null}, {u"cnt"_s, 2}}
            << QVariantMap{{u"name"_s, u"(거래처 없음)"_s}, {u"cnt"_s, 2}, {u"business_no"_s, u""_s}} << false;
        QTest::newRow("ai settings defaults")
            << u"AiSettings"_s << QVariantMap{} << QVariantMap{{u"provider"_s, u"claude"_s}, {u"model"_s, u""_s}}
            << false;
        // An empty stored address counts as not set and gives way to the relay default, and a NULL
        // port reads as 18080.
        QTest::newRow("messenger empty relay url")
            << u"MessengerSettings"_s << QVariantMap{{u"kakao_relay_url"_s, u""_s}, {u"kakao_direct_port"_s, null}}
            << QVariantMap{{u"kakao_relay_url"_s, relayDefault},
                           {u"kakao_direct_port"_s, 18080},
                           {u"telegram_enabled"_s, 0}}
            << false;
        // Flags are more lenient than ids and amounts: 3 and the text "1" do not throw, they read
        // as off. The integer 1 is what turns a flag on.
        QTest::newRow("messenger flags")
            << u"MessengerSettings"_s
            << QVariantMap{{u"telegram_enabled"_s, 1}, {u"kakao_php_enabled"_s, 3}, {u"kakao_direct_notify"_s, u"1"_s}}
            << QVariantMap{{u"telegram_enabled"_s, 1}, {u"kakao_php_enabled"_s, 0}, {u"kakao_direct_notify"_s, 0}}
            << false;
        // Whole doubles are taken as integers, so 12.0 becomes 12, while 12.5 in the next row
        // throws rather than being rounded.
        QTest::newRow("whole-number double reads as integer")
            << u"MessengerSettings"_s << QVariantMap{{u"id"_s, 12.0}} << QVariantMap{{u"id"_s, 12}} << false;
        QTest::newRow("fractional double fails")
            << u"MessengerSettings"_s << QVariantMap{{u"id"_s, 12.5}} << QVariantMap{} << true;
    }
    void fromMap()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, row);
        QFETCH(QVariantMap, expected);
        QFETCH(bool, fails);
        if (fails) {
            // Passes for an AppError; no exception, or one of an unrelated type, fails the row.
            QVERIFY_THROWS_EXCEPTION(AppError, readAs(kind, row));
            return;
        }
        const QVariantMap actual = readAs(kind, row);
        // Walks the expected map, not the actual one, so fields that a row does not mention are
        // left unchecked.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Needed before the comparison: value() on a missing key gives an empty text, which
            // would equal an expected empty text and hide the missing field.
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            // Compared as text, so an int written in the table matches a wider integer in the
            // record. A bool would read "true" and fail a row that expects 1.
            QCOMPARE(actual.value(it.key()).toString(), it.value().toString());
        }
    }

    // Both a NULL partner_id and the keys left out must give empty optionals, not 0 or an empty
    // text, which would look like real values.
    void absentJoinedNamesStayAbsent()
    {
        const Invoice i = Invoice::fromMap({{u"invoice_date"_s, u"2025-01-02"_s}, {u"partner_id"_s, nullValue()}});
        QVERIFY(!i.partner_id);
        QVERIFY(!i.partner_name);
        QVERIFY(!i.business_no);
        QVERIFY(!i.id);
    }

    void toMapWritesOnlyOwnColumns()
    {
        Partner p;
        p.id = 7;
        p.name = u"네오"_s;
        const QVariantMap pm = p.toMap();
        // The column count is fixed on purpose: a column added to or dropped from toMap has to be
        // matched here.
        QCOMPARE(pm.size(), 7);
        QVERIFY(!pm.contains(u"id"_s));

        Invoice inv;
        inv.id = 3;
        inv.invoice_date = u"2025-01-01"_s;
        inv.partner_name = u"joined"_s;
        const QVariantMap im = inv.toMap();
        QVERIFY(!im.contains(u"id"_s));
        QVERIFY(!im.contains(u"partner_name"_s));
        QVERIFY(!im.contains(u"business_no"_s));
        // An unset partner must be written as NULL and must not turn into the id 0.
        QVERIFY(im.value(u"partner_id"_s).isNull());
        QVERIFY(!im.value(u"created_at"_s).toString().isEmpty());
        // The two stamps of one write have to be identical, down to the last character.
        QCOMPARE(im.value(u"created_at"_s), im.value(u"updated_at"_s));

        InventoryInbound in;
        in.warehouse_name = u"joined"_s;
        QVERIFY(!in.toMap().contains(u"warehouse_name"_s));
        QVERIFY(!in.toMap().contains(u"item_unit"_s));

        MessengerSettings ms;
        ms.id = 5;
        QCOMPARE(ms.toMap().size(), 18);
        QVERIFY(!ms.toMap().contains(u"id"_s));
        QVERIFY(!ms.toMap().contains(u"kakao_api_key"_s));
        // This holds while the relay variable is unset, since the default comes from the
        // environment.
        QCOMPARE(ms.kakao_relay_url, relayDefault);
        QCOMPARE(CompanyInfo{}.toMap().size(), 15);
    }

    void copyWithKeepsFields()
    {
        Document d;
        d.doc_no = u"EST-20250101-001"_s;
        d.total_amount = 55;
        // The copy takes the new id and keeps the other fields; the source must still have no id
        // afterwards.
        const Document c = d.copyWith(42);
        QCOMPARE(c.id, std::optional<qint64>(42));
        QCOMPARE(c.doc_no, d.doc_no);
        QCOMPARE(c.total_amount, 55);
        QVERIFY(!d.id);
    }

    void aiDefaults_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("model");
        QTest::newRow("claude") << u"claude"_s << u"https://api.anthropic.com"_s << u"claude-sonnet-4-6"_s;
        QTest::newRow("openai") << u"openai"_s << u"https://api.openai.com"_s << u"gpt-4o-mini"_s;
        QTest::newRow("ollama") << u"ollama"_s << u"http://localhost:11434"_s << u"llama3.2"_s;
        QTest::newRow("gemini") << u"gemini"_s << u"https://generativelanguage.googleapis.com"_s
                                << u"gemini-flash-latest"_s;
        // A custom provider and an unknown one behave alike: both get empty defaults, not those of
        // another provider.
        QTest::newRow("custom") << u"custom"_s << QString() << QString();
        QTest::newRow("unknown") << u"other"_s << QString() << QString();
    }
    void aiDefaults()
    {
        QFETCH(QString, provider);
        QFETCH(QString, baseUrl);
        QFETCH(QString, model);
        QCOMPARE(AiSettings::defaultBaseUrl(provider), baseUrl);
        QCOMPARE(AiSettings::defaultModel(provider), model);
    }

    void endpoints_data()
    {
        QTest::addColumn<int>("index");
        // The row carries an index into allEndpoints, so the table's contents need not be repeated
        // as columns.
        for (int i = 0; i < int(std::size(allEndpoints)); ++i)
            QTest::newRow(allEndpoints[i].name) << i;
    }
    void endpoints()
    {
        QFETCH(int, index);
        const Endpoint& e = allEndpoints[index];
        QCOMPARE(e.read(), e.fallback);
        // Addresses without an override are done once the default has been checked.
        if (!*e.variable)
            return;
        // The blanks around the address must be trimmed, as the next comparison expects it without
        // them.
        qputenv(e.variable, " http://127.0.0.1:8765 ");
        QCOMPARE(e.read(), u"http://127.0.0.1:8765"_s);
        qputenv(e.variable, "  "); // blank counts as unset
        QCOMPARE(e.read(), e.fallback);
        // Other tests read the same variables and count on the defaults.
        qunsetenv(e.variable);
    }

    // The records take their defaults from the overridable addresses, not from copies of them.
    void recordsFollowOverrides()
    {
        qputenv("QUORVAN_GEMINI_API", "http://127.0.0.1:9999");
        QCOMPARE(AiSettings::defaultBaseUrl(u"gemini"_s), u"http://127.0.0.1:9999"_s);
        qunsetenv("QUORVAN_GEMINI_API");
        qputenv("QUORVAN_RELAY_URL", "http://127.0.0.1:1234");
        // The record is constructed while the variable is set, so this fails if the default was
        // worked out once at start-up. The next check takes the other way in, an empty address
        // read from a row.
        QCOMPARE(MessengerSettings{}.kakao_relay_url, u"http://127.0.0.1:1234"_s);
        QCOMPARE(MessengerSettings::fromMap({{u"kakao_relay_url"_s, u""_s}}).kakao_relay_url,
                 u"http://127.0.0.1:1234"_s);
        qunsetenv("QUORVAN_RELAY_URL");
    }
};

// No widget is used, so the tests run without a display. The include after it supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
