/*
 * Builds the next number for a prefix and day, first by trying the caller's count plus one and, if
 * that number is already stored, by scanning the column for the highest sequence in use. The scan
 * therefore costs nothing in the usual case.
 */
#include "db/numbering.h"

#include "core/errors.h"
#include "core/utils.h"
#include "db/sql.h"

#include <QtNumeric>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
qint64 nextSequence(qint64 sequence)
{
    qint64 next = 0;
    if (qAddOverflow(sequence, qint64(1), &next))
        throw AppError(u"더 이상 번호를 만들 수 없습니다"_s);
    return next;
}

// Highest sequence among the numbers that start with head and continue with digits only, compared as numbers.
qint64 highestSequence(QSqlDatabase& db, const Numbering::NumberColumn& where, const QString& head)
{
    // substr compares the head literally, whereas LIKE would treat % and _ in it as wildcards.
    QSqlQuery query = Sql::exec(db, u"SELECT %2 FROM %1 WHERE substr(%2, 1, ?)=?"_s.arg(where.table, where.column),
                                {qint64(head.size()), head});
    qint64 highest = 0;
    while (query.next()) {
        // With the head "A-20240305-", "A-20240305-007" yields 7, while "A-20240305-007-1" is
        // skipped.
        const QString tail = query.value(0).toString().mid(head.size());
        const bool digitsOnly =
            !tail.isEmpty() && std::all_of(tail.cbegin(), tail.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digitsOnly)
            continue;
        bool fits = false;
        const qint64 sequence = tail.toLongLong(&fits);
        if (!fits) // more digits than any sequence can hold: nothing above it can be numbered
            throw AppError(u"더 이상 번호를 만들 수 없습니다"_s);
        highest = std::max(highest, sequence);
    }
    return highest;
}
} // namespace

// With counted = 4 the candidate ends in 005. If that is taken and the highest stored sequence is
// 12, the result ends in 013.
QString Numbering::draw(QSqlDatabase& db, const NumberColumn& where, const QString& prefix, const QDate& day,
                        qint64 counted)
{
    const QString head = prefix + day.toString(u"yyyyMMdd"_s) + u"-"_s;
    const QString candidate = head + padSequence(nextSequence(counted));
    const bool taken =
        !Sql::selectOne(db, u"SELECT 1 AS taken FROM %1 WHERE %2=? LIMIT 1"_s.arg(where.table, where.column),
                        {candidate})
             .isEmpty();
    if (!taken)
        return candidate;
    return head + padSequence(nextSequence(highestSequence(db, where, head)));
}
