/*
 * Works out what a partner owes in two ways from the same invoices and receipts. build sorts them
 * into one dated list and carries a running balance through it; age sets the payments against the
 * oldest charges and sorts the remainder into bands. Neither checks whom a receipt belongs to, so
 * the lists must already be narrowed to one partner, a choice assignReceipts can make. A sum that
 * overflows becomes nullopt and stays so through the steps that depend on it.
 */
#include "core/ledger.h"

#include "core/business_number.h"
#include "core/invoice_math.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Ledger {

namespace {
const QString sales = u"매출"_s;
const QString billed = u"청구"_s;
const QString paidOnIssue = u"영수"_s;

// A missing operand gives a missing result, so a balance that once overflowed stays nullopt in
// every later row.
std::optional<qint64> plus(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    if (!a || !b)
        return std::nullopt;
    return InvoiceMath::add(*a, *b);
}

std::optional<qint64> minus(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    if (!a || !b)
        return std::nullopt;
    qint64 out = 0;
    if (qSubOverflow(*a, *b, &out))
        return std::nullopt;
    return out;
}

struct Effect {
    bool hasCharge = false, hasPayment = false;
    qint64 charge = 0, payment = 0;
};

Effect effectOf(const InvoiceLine& invoice)
{
    if (invoice.direction != sales)
        return {};
    if (invoice.billType == billed)
        return {true, false, invoice.total, 0};
    // A sale of 1,000 paid on issue counts 1,000 in both columns: the period's sums grow while the
    // balance ends where it was.
    if (invoice.billType == paidOnIssue)
        return {true, true, invoice.total, invoice.total};
    return {};
}

// "yyyy-MM-dd" read by hand: the receivables age every unpaid invoice, and QDate::fromString with a format is
// several times slower. Anything else gives an invalid date, which ages as 0 days.
QDate dayOf(const QString& text)
{
    // The length test comes first because the fixed positions read below exist only in a text of
    // ten characters.
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // QDate itself turns an impossible day such as 2024-02-31 into an invalid date.
    return QDate(year, month, day);
}

// The negative copy of a correction carries "[수정:" + reason + "] " + the memo of the invoice it cancels.
bool correctionOf(const InvoiceLine& correction, const InvoiceLine& original)
{
    if (!correction.memo.startsWith(u"[수정:"_s) || !correction.memo.endsWith(u"] "_s + original.memo))
        return false;
    // The first "] " must be the one that closes the prefix. For "[수정:a] [수정:b] x" it ends at
    // position 7, so the memo "[수정:b] x" (8 characters, 15 in all) matches, while "x" alone does
    // not, although the text also ends in "] x".
    const qsizetype close = correction.memo.indexOf(u"] "_s);
    return close >= 0 && close + 2 + original.memo.size() == correction.memo.size();
}
} // namespace

Match match(const PartnerKey& partner, const Receipt& receipt)
{
    const QString partnerDigits = BusinessNumber::digits(partner.businessNo);
    const QString receiptDigits = BusinessNumber::digits(receipt.customerBizNo);
    // When both sides have digits the numbers alone decide: different numbers are no match even if
    // the names agree.
    if (!partnerDigits.isEmpty() && !receiptDigits.isEmpty())
        return partnerDigits == receiptDigits ? Match::ByNumber : Match::None;
    const QString name = receipt.customerName.trimmed();
    return !name.isEmpty() && name == partner.name.trimmed() ? Match::ByName : Match::None;
}

QList<int> assignReceipts(const QList<PartnerKey>& partners, const QList<Receipt>& receipts)
{
    // First partner per number, per name, and per name among those without a number: one pass each way.
    QHash<QString, int> byNumber, byName, byNameWithoutNumber;
    // Looking up the old value with i as the default writes an existing index back, so the first
    // partner wins. If partners 0 and 2 share a number, the second insert stores 0 again.
    for (int i = 0; i < partners.size(); ++i) {
        const QString digits = BusinessNumber::digits(partners[i].businessNo);
        const QString name = partners[i].name.trimmed();
        if (!digits.isEmpty())
            byNumber.insert(digits, byNumber.value(digits, i));
        if (name.isEmpty())
            continue;
        byName.insert(name, byName.value(name, i));
        if (digits.isEmpty())
            byNameWithoutNumber.insert(name, byNameWithoutNumber.value(name, i));
    }
    QList<int> owners;
    owners.reserve(receipts.size());
    for (const Receipt& receipt : receipts) {
        const QString digits = BusinessNumber::digits(receipt.customerBizNo);
        const QString name = receipt.customerName.trimmed();
        int owner = -1;
        if (!digits.isEmpty()) {
            owner = byNumber.value(digits, -1);
            // A number no partner has may still go by name, but only to a partner without digits,
            // since match refuses two different numbers.
            if (owner < 0 && !name.isEmpty())
                owner = byNameWithoutNumber.value(name, -1);
        } else if (!name.isEmpty()) {
            // Without digits on the receipt, the name may also pick a partner that has a number.
            owner = byName.value(name, -1);
        }
        owners.append(owner);
    }
    return owners;
}

QString kindText(const Entry& entry)
{
    switch (entry.kind) {
    case EntryKind::Opening:
        return u"전기이월"_s;
    case EntryKind::Invoice:
        return entry.direction;
    case EntryKind::Receipt:
        return u"입금"_s;
    case EntryKind::Closing:
        return u"합계"_s;
    }
    return {};
}

PartnerLedger build(const QList<InvoiceLine>& invoices, const QList<Receipt>& receipts, const QString& from,
                    const QString& to)
{
    QList<Entry> rows;
    rows.reserve(invoices.size() + receipts.size());
    for (const InvoiceLine& invoice : invoices) {
        const Effect effect = effectOf(invoice);
        Entry e;
        e.kind = EntryKind::Invoice;
        e.id = invoice.id;
        e.date = invoice.date;
        e.direction = invoice.direction;
        e.description = invoice.memo;
        e.supply = invoice.supply;
        e.tax = invoice.tax;
        e.total = invoice.total;
        e.billType = invoice.billType;
        e.issueType = invoice.issueType;
        e.hasCharge = effect.hasCharge;
        e.hasPayment = effect.hasPayment;
        if (effect.hasCharge)
            e.charge = effect.charge;
        if (effect.hasPayment)
            e.payment = effect.payment;
        rows.append(std::move(e));
    }
    for (const Receipt& receipt : receipts) {
        Entry e;
        e.kind = EntryKind::Receipt;
        e.id = receipt.id;
        e.date = receipt.date;
        e.description = receipt.docNo;
        e.supply = receipt.supply;
        e.tax = receipt.tax;
        e.total = receipt.total;
        e.hasPayment = true;
        // A receipt with a negative total is a negative payment, so it raises the balance.
        e.payment = receipt.total;
        rows.append(std::move(e));
    }
    // Dates are compared as text, which follows the calendar only because "yyyy-MM-dd" puts the
    // year first. The kind comparison relies on Invoice being declared before Receipt in
    // EntryKind.
    std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.kind != b.kind)
            return a.kind < b.kind; // invoices before receipts
        return a.id < b.id;
    });

    PartnerLedger ledger;
    std::optional<qint64> balance = 0;
    std::optional<qint64> charges = 0, payments = 0;
    QList<Entry> period;
    for (Entry& e : rows) {
        // The rows are sorted by date, so nothing after this one can belong to the period either.
        if (e.date > to)
            break;
        if (e.hasCharge)
            balance = plus(balance, e.charge);
        if (e.hasPayment)
            balance = minus(balance, e.payment);
        if (e.date < from) {
            // Each earlier row overwrites the opening, so the balance after the last one before
            // the period remains.
            ledger.opening = balance;
            continue;
        }
        if (e.hasCharge)
            charges = plus(charges, e.charge);
        if (e.hasPayment)
            payments = plus(payments, e.payment);
        e.balance = balance;
        period.append(std::move(e));
    }
    Entry opening;
    opening.kind = EntryKind::Opening;
    opening.date = from;
    opening.balance = ledger.opening;
    Entry closing;
    closing.kind = EntryKind::Closing;
    closing.date = to;
    closing.hasCharge = closing.hasPayment = true;
    closing.charge = charges;
    closing.payment = payments;
    // The balance after the last row taken in. With an opening of 5,000, charges of 3,000 and
    // payments of 2,000 it is 6,000; in a period without rows it equals the opening.
    closing.balance = balance;
    ledger.closing = balance;
    ledger.entries.reserve(period.size() + 2);
    ledger.entries.append(std::move(opening));
    ledger.entries.append(std::move(period));
    ledger.entries.append(std::move(closing));
    return ledger;
}

// The upper edges are inclusive: 30 days is band 0, 31 is band 1, and 91 is the first day of band
// 3.
int bandOf(qint64 ageDays)
{
    if (ageDays <= 30)
        return 0;
    if (ageDays <= 60)
        return 1;
    if (ageDays <= 90)
        return 2;
    return 3;
}

QString bandHeading(int band)
{
    static const QString headings[bandCount] = {u"0~30일"_s, u"31~60일"_s, u"61~90일"_s, u"90일 초과"_s};
    return band >= 0 && band < bandCount ? headings[band] : QString();
}

Aging age(const QList<InvoiceLine>& invoices, const QList<Receipt>& receipts, const QDate& asOf)
{
    struct Charge {
        QString date;
        qint64 id;
        qint64 left;
        const InvoiceLine* line;
    };
    // These pointers, and those kept in the charges, point into the caller's list, which stays
    // unchanged during the call.
    QList<const InvoiceLine*> billedSales;
    for (const InvoiceLine& invoice : invoices) {
        if (invoice.direction == sales && invoice.billType == billed)
            billedSales.append(&invoice);
    }
    std::stable_sort(billedSales.begin(), billedSales.end(), [](const InvoiceLine* a, const InvoiceLine* b) {
        return a->date != b->date ? a->date < b->date : a->id < b->id;
    });

    Aging aging;
    InvoiceMath::AmountSum balance, credit;
    QList<Charge> charges;
    for (const InvoiceLine* invoice : std::as_const(billedSales)) {
        balance += invoice->total;
        if (invoice->total >= 0) {
            charges.append({invoice->date, invoice->id, invoice->total, invoice});
            continue;
        }
        // A correction takes its original out of the aging; one without an original pays like a receipt.
        auto original = std::find_if(charges.rbegin(), charges.rend(), [&](const Charge& c) {
            // The search runs from the newest charge back and sees only invoices sorted before the
            // correction. Requiring something left keeps a second identical correction from
            // cancelling the same invoice again.
            return c.line && c.left > 0 && c.line->total == -invoice->total && correctionOf(*invoice, *c.line);
        });
        if (original != charges.rend())
            original->left = 0;
        else
            credit += InvoiceMath::negate(invoice->total);
    }
    for (const Receipt& receipt : receipts) {
        balance += InvoiceMath::negate(receipt.total);
        if (receipt.total >= 0) {
            credit += receipt.total;
        } else if (const auto refund = InvoiceMath::negate(receipt.total)) {
            // Money handed back is owed again from its date, like a charge.
            Charge c{receipt.date, 0, *refund, nullptr};
            // The charges must stay in date order for paying oldest first; a refund goes after the
            // charges of its own date.
            const auto at = std::upper_bound(charges.begin(), charges.end(), c,
                                             [](const Charge& a, const Charge& b) { return a.date < b.date; });
            charges.insert(at, c);
        }
    }
    aging.balance = balance.value();
    // Without a known credit or balance the bands cannot be trusted to add up, so all become
    // nullopt and the oldest date stays empty.
    if (!credit.value() || !aging.balance) {
        aging.bands.fill(std::nullopt);
        return aging;
    }
    qint64 pay = *credit.value();
    std::array<InvoiceMath::AmountSum, bandCount> bands;
    for (Charge& c : charges) {
        // A credit of 1,500 against charges of 1,000 and 800 clears the first and leaves 300 of
        // the second. Credit beyond all charges enters no band and shows only in the balance.
        const qint64 paid = std::min(pay, c.left);
        c.left -= paid;
        pay -= paid;
        if (c.left <= 0)
            continue;
        // A charge dated after asOf would have a negative age and is counted as 0 days.
        const qint64 days = std::max<qint64>(0, dayOf(c.date).daysTo(asOf));
        // The charges run oldest first, so the first one with something left sets the date and
        // age.
        if (aging.oldestUnpaidDate.isEmpty()) {
            aging.oldestUnpaidDate = c.date;
            aging.ageDays = days;
        }
        bands[bandOf(days)] += c.left;
    }
    for (int b = 0; b < bandCount; ++b)
        aging.bands[b] = bands[b].value();
    return aging;
}

Receivable totalOf(const QList<Receivable>& rows)
{
    Receivable total;
    total.isTotal = true;
    total.name = u"합계"_s;
    InvoiceMath::AmountSum balance;
    std::array<InvoiceMath::AmountSum, bandCount> bands;
    for (const Receivable& row : rows) {
        // Skipping totals lines keeps a list that already has one from being counted twice.
        if (row.isTotal)
            continue;
        // One partner without a balance leaves the total without one; each band is summed
        // separately and can still have a value.
        balance += row.aging.balance;
        for (int b = 0; b < bandCount; ++b)
            bands[b] += row.aging.bands[b];
    }
    total.aging.balance = balance.value();
    for (int b = 0; b < bandCount; ++b)
        total.aging.bands[b] = bands[b].value();
    return total;
}

} // namespace Ledger
