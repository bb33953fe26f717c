#pragma once

class QBoxLayout;
class QLabel;
class QLineEdit;

// The orange line under a business-number field: shown while the field holds a number that fails the check,
// hidden when it is empty or valid. It never blocks saving. Ten digits typed are shown as 000-00-00000 when the
// field is left. The label is named after the field ("businessNoLineEdit" -> "businessNoLineEditWarningLabel").
QLabel* addBusinessNoWarning(QLineEdit* field, QBoxLayout* column);
