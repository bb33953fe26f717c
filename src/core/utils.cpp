/*
 * Turns numbers, dates and the local clock into text; the dashed dates go through one fmtDate
 * overload, so their format is set in one place.
 */
#include "core/utils.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

QString fmtNum(qint64 amount)
{
    // Korean grouping ("#,###"), made once and shared; independent of the toolkit's default locale.
    static const QLocale korean = [] {
        QLocale locale(QLocale::Korean, QLocale::SouthKorea);
        // The default options keep the group separators, which OmitGroupSeparator would drop.
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        return locale;
    }();
    return korean.toString(amount);
}

QString fmtSum(const std::optional<qint64>& sum)
{
    return sum ? fmtNum(*sum) : u"범위 초과"_s;
}

QString fmtDate(const QDate& date)
{
    // An invalid date gives an empty string.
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
    // Pads with zeros and never cuts: 7 gives "007" and 1234 stays "1234".
    return QString::number(n).rightJustified(3, u'0');
}
