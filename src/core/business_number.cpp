#include "core/business_number.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {
// Digits separated only by hyphens and blanks, or nothing at all when another character appears.
QString plainDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (c != u'-' && !c.isSpace())
            return {};
    }
    return digits;
}
} // namespace

QString BusinessNumber::warningText()
{
    return u"사업자등록번호 검증번호가 맞지 않습니다. 다시 확인하세요."_s;
}

QString BusinessNumber::digits(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString BusinessNumber::format(const QString& text)
{
    const QString d = plainDigits(text);
    if (d.size() != 10)
        return text;
    return d.left(3) + u'-' + d.mid(3, 2) + u'-' + d.mid(5);
}

bool BusinessNumber::isValid(const QString& text)
{
    const QString d = plainDigits(text);
    if (d.size() != 10)
        return false;
    static constexpr std::array<int, 9> weights{1, 3, 7, 1, 3, 7, 1, 3, 5};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += d.at(i).digitValue() * weights[size_t(i)];
    // The ninth digit also counts with the tens of its weighted value.
    sum += d.at(8).digitValue() * 5 / 10;
    return (10 - sum % 10) % 10 == d.at(9).digitValue();
}

bool BusinessNumber::needsWarning(const QString& text)
{
    return !text.trimmed().isEmpty() && !isValid(text);
}
