/*
 * Cleans the text in place; a refused edit leaves input and pos untouched.
 */
#include "widgets/digits_validator.h"

QValidator::State DigitsValidator::validate(QString& input, int& pos) const
{
    QString digits;
    digits.reserve(input.size());
    // Each character dropped before the cursor moves it one left: "12a3" with pos 3 becomes "123"
    // with 2.
    int cursor = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (i < pos)
            --cursor;
    }
    if (!digits.isEmpty()) {
        bool fits = false;
        (void)digits.toLongLong(&fits);
        if (!fits)
            return Invalid;
    }
    input = digits;
    pos = cursor;
    return Acceptable;
}
