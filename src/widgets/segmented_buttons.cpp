/*
 * Shows a row of joined, checkable buttons, at most one of them checked, and reports the user's
 * choice by index. That index is both the button's id in m_group and its position in m_labels.
 */
#include "widgets/segmented_buttons.h"

#include "widgets/screen_header.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

SegmentedButtons::SegmentedButtons(const QStringList& labels, int current, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_labels(labels)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = makeButton(labels.at(i), u"segment"_s, this);
        button->setObjectName(u"segment%1Button"_s.arg(i));
        button->setCheckable(true);
        button->setChecked(i == current);
        m_group->addButton(button, i);
        row->addWidget(button);
    }
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the button that is already checked also arrives here; the comparison keeps it
        // from being reported as a change.
        if (id != m_lastEmitted) {
            m_lastEmitted = id;
            emit currentChanged(id);
        }
    });
    m_lastEmitted = current;
}

int SegmentedButtons::current() const
{
    return m_group->checkedId();
}

QString SegmentedButtons::currentText() const
{
    // With no button checked the id is -1, and value() then gives an empty string.
    return m_labels.value(current());
}

void SegmentedButtons::setCurrent(int index)
{
    // Checking a button from code does not raise idClicked, so currentChanged() is not emitted
    // here.
    if (auto* button = m_group->button(index))
        button->setChecked(true);
    m_lastEmitted = index;
}
