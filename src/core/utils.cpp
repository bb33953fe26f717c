#include "core/utils.h"

using namespace Qt::Literals::StringLiterals;

QString fmtNum(qint64 amount)
{
    // Grouping by hand: one rule for every screen, independent of the toolkit locale.
    const bool negative = amount < 0;
    // Work on the unsigned magnitude so that the smallest qint64 does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

QString fmtDate(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QString fmtDate(const QDateTime& dateTime)
{
    return fmtDate(dateTime.date());
}

QString today()
{
    return fmtDate(QDate::currentDate());
}

QString monthStart(const QDate& day)
{
    return fmtDate(QDate(day.year(), day.month(), 1));
}

QString todayCompact()
{
    return QDate::currentDate().toString(u"yyyyMMdd"_s);
}

QString nowIso()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

QString padSequence(qint64 n)
{
    return QString::number(n).rightJustified(3, u'0');
}
