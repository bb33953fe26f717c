#pragma once

#include <QColor>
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

// Colours of the invoice type and issue type badges.
struct BadgeColors {
    QColor background;
    QColor text;
};
BadgeColors typeBadge(const QString& type);
BadgeColors issueBadge(const QString& issueType);
QColor issueTextColor(const QString& issueType);

namespace Colors {
inline const QColor primary{0x0D, 0x6E, 0xFD};
inline const QColor success{0x19, 0x87, 0x54};
inline const QColor secondary{0x6C, 0x75, 0x7D};
inline const QColor warning{0xFF, 0xC1, 0x07};
inline const QColor danger{0xDC, 0x35, 0x45};
inline const QColor background{0xF8, 0xF9, 0xFA};
inline const QColor navy{0x1B, 0x26, 0x3B};
inline const QColor navyLight{0x2C, 0x3E, 0x5C};
inline const QColor nearBlack{0, 0, 0, 222};
inline const QColor grey{0x6C, 0x75, 0x7D};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
inline const QColor border{0xDE, 0xE2, 0xE6};
} // namespace Colors
