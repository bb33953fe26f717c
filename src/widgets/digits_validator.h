#pragma once

#include <QValidator>

// A field that holds digits only: every other character typed or pasted is dropped, and an edit that would make a
// number too large for 64 bits is refused, so the text always reads as a whole number (or is empty).
class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
