#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Amount with "," between groups of three digits: 1234567 -> "1,234,567", -1500 -> "-1,500".
QString fmtNum(qint64 amount);
// A checked sum: its amount, or "범위 초과" when it did not fit in 64 bits.
QString fmtSum(const std::optional<qint64>& sum);
// "yyyy-MM-dd" of a local date-time.
QString fmtDate(const QDateTime& dateTime);
QString fmtDate(const QDate& date);
QString today();
// First day of the month of the given day (today by default).
QString monthStart(const QDate& day = QDate::currentDate());
// Today as eight digits, the date part of document and movement numbers.
QString todayCompact();
// The current local time as ISO-8601 text, the stamp of created_at and updated_at.
QString nowIso();
// Sequence part of a generated number: at least three digits.
QString padSequence(qint64 n);
