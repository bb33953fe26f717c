#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Worker side only: included by the db/ sources, never above them.
namespace Numbering {

// Where one kind of number is stored. Names come from the program only, never from input.
struct NumberColumn {
    QString table;
    QString column;
};

// The number for a new row: `prefix` (with its "-"), `day` as yyyyMMdd, "-", then `counted` + 1 padded to three
// digits. When a row of the table already holds exactly that number, one past the highest sequence stored under
// the same prefix and day instead, so no number is ever given out twice. Call it inside the transaction that
// stores the row. Throws AppError when the sequence would not fit.
QString draw(QSqlDatabase& db, const NumberColumn& where, const QString& prefix, const QDate& day, qint64 counted);

} // namespace Numbering
