#pragma once

#include "core/models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// What a partner owes: the running balance of one partner's invoices and deposit receipts (입금표), and the age of
// what is still unpaid. A sales invoice billed "청구" adds its total; a receipt subtracts its total; a sales invoice
// marked "영수" was paid when issued, so it adds and subtracts at once; purchases are listed and move nothing.
// A correction is stored as a negative copy of the invoice it cancels, so it simply adds its negative total.
// Every sum is checked: nullopt stands for a sum that did not fit in 64 bits ("범위 초과").
namespace Ledger {

// One tax invoice of the partner, as the ledger reads it.
struct InvoiceLine {
    qint64 id = 0;
    QString date;
    QString direction; // "매출" or "매입"
    QString billType;  // "영수" or "청구"
    QString issueType; // "미발행", "종이", "전자"
    qint64 supply = 0, tax = 0, total = 0;
    QString memo;
};

// One 입금표 with the customer it was made out to.
struct Receipt {
    qint64 id = 0;
    QString date;
    QString docNo;
    QString customerName;
    QString customerBizNo;
    qint64 supply = 0, tax = 0, total = 0;
    QString note;
};

// The partner fields that matching needs.
struct PartnerKey {
    qint64 id = 0;
    QString name;
    QString businessNo;
};

// How a receipt belongs to a partner: by the digits of both business numbers when both have one, otherwise by the
// trimmed names.
enum class Match { None, ByName, ByNumber };
Match match(const PartnerKey& partner, const Receipt& receipt);

// For each receipt, the index of the partner it belongs to, or -1. A receipt belongs to one partner only: the first
// (in the given order) whose number matches, else the first whose name matches, so no payment counts twice.
QList<int> assignReceipts(const QList<PartnerKey>& partners, const QList<Receipt>& receipts);

enum class EntryKind { Opening, Invoice, Receipt, Closing };

// One row of a partner's ledger. charge is what the row adds to the balance, payment what it takes away; a row
// without one has hasCharge / hasPayment false. A present flag with a nullopt value is a sum that did not fit.
struct Entry {
    EntryKind kind = EntryKind::Invoice;
    qint64 id = 0; // invoice or document id; 0 for the opening and closing rows
    QString date;
    QString direction; // "매출", "매입"; empty for the other kinds
    QString description;
    qint64 supply = 0, tax = 0, total = 0;
    QString billType, issueType;
    bool hasCharge = false, hasPayment = false;
    std::optional<qint64> charge, payment;
    std::optional<qint64> balance;
};

// The text of the 구분 column: "전기이월", "매출", "매입", "입금", "합계".
QString kindText(const Entry& entry);

struct PartnerLedger {
    std::optional<qint64> opening = 0;
    // The opening row, the period's rows oldest first, then the closing row with the period's sums.
    QList<Entry> entries;
    std::optional<qint64> closing = 0;
    // The 입금표 of the period that belong to no partner ("거래처 미지정 입금"), oldest first.
    QList<Receipt> unassigned;
};

// The ledger of one partner for the period from..to (inclusive, "yyyy-MM-dd"): everything dated before from is
// carried into the opening row, anything after to is left out. Rows of one date list invoices before receipts, each
// in id order.
PartnerLedger build(const QList<InvoiceLine>& invoices, const QList<Receipt>& receipts, const QString& from,
                    const QString& to);

// The four age bands of an unpaid amount: 0–30, 31–60, 61–90 and over 90 days.
constexpr int bandCount = 4;
int bandOf(qint64 ageDays);
QString bandHeading(int band);

struct Aging {
    std::optional<qint64> balance = 0;
    // The oldest 청구 invoice still (partly) unpaid after paying oldest first; empty when none is.
    QString oldestUnpaidDate;
    qint64 ageDays = 0;
    std::array<std::optional<qint64>, bandCount> bands{0, 0, 0, 0};
};

// Ages a partner's balance on asOf: receipts (and corrections that match no invoice) pay the 청구 sales invoices
// oldest first; what is left of each is counted in the band of its age. A correction cancels the invoice it was
// made from (the latest earlier 청구 sales invoice with the opposite total and the memo it was made from).
Aging age(const QList<InvoiceLine>& invoices, const QList<Receipt>& receipts, const QDate& asOf);

// One line of the receivables list.
struct Receivable {
    qint64 partnerId = 0;
    QString name;
    QString businessNo;
    Aging aging;
    bool isTotal = false; // the closing line of sums
};

// The totals line over the receivables: balance and bands summed, checked.
Receivable totalOf(const QList<Receivable>& rows);

} // namespace Ledger
