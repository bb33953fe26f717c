#pragma once

#include <QString>

// 사업자등록번호: ten digits written 000-00-00000, the last one a check digit over the other nine.
namespace BusinessNumber {
// The warning shown under a field (and after a created partner) when a number fails the check.
QString warningText();
// The digits of the text, in order, everything else dropped.
QString digits(const QString& text);
// "000-00-00000" when the text is ten digits with at most hyphens and blanks between them; otherwise the text
// unchanged.
QString format(const QString& text);
// Ten digits, only hyphens and blanks besides, and the last digit matches the check digit of the other nine.
bool isValid(const QString& text);
// A number was typed (not only blanks) and it is not valid: the warning is due.
bool needsWarning(const QString& text);
} // namespace BusinessNumber
