// The cases of the document and movement numbering rule, shared by every kind of numbered row.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace TestSupport {

// One case. Its steps, in order:
//   "today", "yesterday", "other"  store one row through the product, dated today, yesterday or otherDate;
//                                  its number must end in the next sequence of `expected`
//   "seed N"                       N rows dated today numbered 001..N under today's date, written directly
//   "seed-other N"                 N rows dated otherDate numbered 001..N under that date, written directly
//   "copy 003"                     one more row dated today holding today's number 003, written directly
//   "delete 002"                   deletes through the product the oldest row holding today's number 002
struct NumberingCase {
    const char* name;
    QStringList steps;
    QStringList expected;
};

inline const QString otherDate = QStringLiteral("2024-01-05");

// The cases every kind of numbered row answers alike.
QList<NumberingCase> numberingCases();

// One kind of numbered row, as the cases drive it.
struct NumberedKind {
    QString table;
    QString numberColumn;
    QString prefix; // with its "-": "DLV-", "IN-"
    // Stores one row through the product; gives its id.
    std::function<qint64(const QString& date)> insert;
    std::function<void(qint64 id)> remove;
    // Writes rows of one date holding the given numbers, the way an earlier version stored them.
    std::function<void(const QString& date, const QStringList& numbers)> seed;
    // The number the next insert draws, where the product offers a look-up; called before every insert.
    std::function<QString()> preview = {};
};

// Runs the steps against a table holding no number of the kind's prefix. Besides each drawn number it checks that the
// rows written directly keep their numbers and that no drawn number is held by two rows.
void runNumberingCase(const NumberedKind& kind, const QStringList& steps, const QStringList& expected);

} // namespace TestSupport
