#include "widgets/dialog_parts.h"

#include "widgets/screen_header.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace DialogParts {

QVBoxLayout* layoutFor(QDialog* dialog, int spacing)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* addTitle(QVBoxLayout* layout, const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(u"dialogTitleLabel"_s);
    QFont font = label->font();
    font.setPixelSize(17);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", u"fieldLabel"_s);
    return label;
}

QWidget* labelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* caption = fieldLabel(label, box);
    caption->setBuddy(field);
    column->addWidget(caption);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

Buttons addButtons(QVBoxLayout* layout, QWidget* parent, const QString& confirmText, const QString& confirmName,
                   const QString& confirmKind)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    Buttons buttons{makeButton(u"취소"_s, u"text"_s, parent), makeButton(confirmText, confirmKind, parent)};
    buttons.cancel->setObjectName(u"cancelButton"_s);
    buttons.confirm->setObjectName(confirmName);
    buttons.cancel->setAutoDefault(false);
    buttons.confirm->setAutoDefault(false);
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.confirm);
    layout->addSpacing(6);
    layout->addLayout(row);
    return buttons;
}

namespace {
const char* const busyDisabled = "busyDisabled";

void setBusyBelow(QWidget* parent, QWidget* cancel, bool busy)
{
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == cancel || child->isWindow())
            continue;
        if (cancel && child->isAncestorOf(cancel)) {
            setBusyBelow(child, cancel, busy);
        } else if (busy && child->isEnabled()) {
            child->setProperty(busyDisabled, true);
            child->setEnabled(false);
        } else if (!busy && child->property(busyDisabled).toBool()) {
            child->setProperty(busyDisabled, {});
            child->setEnabled(true);
        }
    }
}
} // namespace

void setBusy(QDialog* dialog, bool busy)
{
    if (isBusy(dialog) == busy)
        return;
    setBusyBelow(dialog, dialog->findChild<QPushButton*>(u"cancelButton"_s), busy);
    dialog->setProperty("busy", busy);
}

bool isBusy(const QDialog* dialog)
{
    return dialog->property("busy").toBool();
}

} // namespace DialogParts
