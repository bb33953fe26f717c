/*
 * Turns receipt records into table cells, answering each role from the record at the asked row.
 * Display text and raw value share one switch and part ways only at the total, where display gets
 * the formatted text and raw gets the number itself. Alignment comes from the column alone, and a
 * role not handled here gets an empty QVariant.
 */
#include "ui/partners/ledger_receipt_table_model.h"

#include "core/utils.h"
#include "widgets/theme.h"

using namespace Qt::Literals::StringLiterals;

LedgerReceiptTableModel::LedgerReceiptTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent)
{
    setPlaceholder(u"거래처 미지정 입금이 없습니다."_s);
}

QVariant LedgerReceiptTableModel::recordData(int row, int column, int role) const
{
    const Ledger::Receipt& r = record(row);
    switch (role) {
    case Qt::DisplayRole:
    case RawValueRole:
        switch (column) {
        case Date:
            return r.date;
        case DocNo:
            return r.docNo;
        case CustomerName:
            // The raw role shares this branch, so a receipt without a customer name yields the
            // dash as its raw value too, not an empty text. The business number below works the
            // same way.
            return r.customerName.isEmpty() ? u"-"_s : r.customerName;
        case CustomerBizNo:
            return r.customerBizNo.isEmpty() ? u"-"_s : r.customerBizNo;
        case Total:
            return role == RawValueRole ? QVariant(r.total) : QVariant(fmtNum(r.total));
        case Note:
            return r.note;
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::ForegroundRole:
        return column == CustomerBizNo ? QVariant(Theme::color(Theme::Role::Secondary)) : QVariant();
    default:
        return {};
    }
}

QString LedgerReceiptTableModel::heading(int column) const
{
    switch (column) {
    case Date:
        return u"일자"_s;
    case DocNo:
        return u"문서번호"_s;
    case CustomerName:
        return u"거래처명"_s;
    case CustomerBizNo:
        return u"사업자번호"_s;
    case Total:
        return u"합계"_s;
    case Note:
        return u"비고"_s;
    default:
        return {};
    }
}
