/*
 * Builds placeholder pages whose content is centred by the layout, with colours taken from the
 * theme when the page is made. Each page is owned by the given parent and owns its child widgets.
 */
#include "widgets/state_pages.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace StatePages {
QWidget* progressPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* progress = new QProgressBar(page);
    progress->setObjectName(u"loadingProgressBar"_s);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    layout->addWidget(progress, 0, Qt::AlignCenter);
    return page;
}

QWidget* emptyPage(const QString& symbol, const QString& text, QPushButton* button, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    // Equal stretches here and at the end keep the group vertically centred.
    layout->addStretch(1);
    auto* icon = new QLabel(symbol, page);
    QFont f = icon->font();
    f.setPixelSize(48);
    icon->setFont(f);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(u"color: %1;"_s.arg(Theme::css(Theme::Role::SwitchOff)));
    auto* label = new QLabel(text, page);
    label->setObjectName(u"emptyTextLabel"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: %1;"_s.arg(Theme::css(Theme::Role::Secondary)));
    layout->addWidget(icon);
    layout->addWidget(label);
    if (button) {
        // The page takes over the caller's button and deletes it along with itself; a null button
        // leaves out the gap too.
        button->setParent(page);
        layout->addSpacing(8);
        layout->addWidget(button, 0, Qt::AlignCenter);
    }
    layout->addStretch(1);
    return page;
}
} // namespace StatePages
