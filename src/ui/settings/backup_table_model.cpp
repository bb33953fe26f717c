/*
 * Answers a table's questions about backup records: text, raw values, alignment, fonts, colours
 * and the restore action. Cell questions go through recordData(), which picks by role first and by
 * column second; headings, widths and elision depend on the column alone. The time and size
 * formatters are static, so they can be used without a model.
 */
#include "ui/settings/backup_table_model.h"

#include "core/utils.h"
#include "widgets/theme.h"

#include <QFileInfo>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

BackupTableModel::BackupTableModel(QObject* parent) : RecordTableModel(ColumnCount, parent) {}

QString BackupTableModel::timeText(const QDateTime& takenAt)
{
    return takenAt.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString BackupTableModel::sizeText(qint64 bytes)
{
    // The fixed locale keeps English units and a decimal point on any system. The traditional
    // format divides by 1024, so 12595 bytes reads as 12.3 in kilobytes.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QVariant BackupTableModel::recordData(int row, int column, int role) const
{
    const BackupInfo& b = record(row);
    // A backup that could not be read shows "-" for its counts.
    const auto count = [](qint64 n) { return n < 0 ? u"-"_s : fmtNum(n); };
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case TakenAt:
            return timeText(b.takenAt);
        case FileName:
            return QFileInfo(b.path).fileName();
        case Size:
            return sizeText(b.size);
        case Invoices:
            return count(b.invoiceCount);
        case Documents:
            return count(b.documentCount);
        default:
            return {};
        }
    // Unformatted values: a count that could not be read stays negative here, where the display
    // role shows "-".
    case RawValueRole:
        switch (column) {
        case TakenAt:
            return b.takenAt;
        case FileName:
            return QFileInfo(b.path).fileName();
        case Size:
            return b.size;
        case Invoices:
            return b.invoiceCount;
        case Documents:
            return b.documentCount;
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case Qt::FontRole:
        return column == TakenAt ? QVariant(font(0, QFont::Bold)) : QVariant();
    case Qt::ForegroundRole:
        return column == FileName ? QVariant(Theme::color(Theme::Role::Secondary)) : QVariant();
    case ActionsRole:
        if (column != Actions)
            return {};
        return QVariant::fromValue(QList<CellAction>{{Restore, u"복원"_s, Theme::color(Theme::Role::Primary)}});
    default:
        return {};
    }
}

QString BackupTableModel::heading(int column) const
{
    // The order must match the Column enum, as the column number is the index. value() gives an
    // empty string outside the list.
    static const QStringList headings = {u"백업 일시"_s, u"파일"_s, u"크기"_s, u"세금계산서"_s, u"문서"_s, u"관리"_s};
    return headings.value(column);
}

Qt::Alignment BackupTableModel::alignment(int column) const
{
    return (column == Size || column == Invoices || column == Documents) ? right : left;
}

int BackupTableModel::stretch(int column) const
{
    return column == FileName ? 3 : column == Actions ? 0 : 2;
}

bool BackupTableModel::elides(int column) const
{
    return column == FileName;
}
