/*
 * Adds a warning label to a column for a line edit and rechecks its visibility at every text
 * change. When editing finishes, the text is replaced by its formatted form.
 */
#include "widgets/business_no_warning.h"

#include "core/business_number.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

QLabel* addBusinessNoWarning(QLineEdit* field, QBoxLayout* column)
{
    auto* warning = new QLabel(BusinessNumber::warningText(), field->parentWidget());
    // Read once, so the field needs its object name before this call.
    warning->setObjectName(field->objectName() + u"WarningLabel"_s);
    warning->setProperty("role", u"fieldWarning"_s);
    warning->setWordWrap(true);
    // textChanged reports only later changes; text already present is checked here.
    warning->setVisible(BusinessNumber::needsWarning(field->text()));
    column->addWidget(warning);
    QObject::connect(field, &QLineEdit::textChanged, warning,
                     [warning](const QString& text) { warning->setVisible(BusinessNumber::needsWarning(text)); });
    QObject::connect(field, &QLineEdit::editingFinished, warning, [field] {
        const QString formatted = BusinessNumber::format(field->text());
        // setText() would reset the cursor and undo history even for equal text.
        if (formatted != field->text())
            field->setText(formatted);
    });
    return warning;
}
