/*
 * Shows a screen header above a centred notice that the screen is still being prepared.
 */
#include "screens/placeholder_screen.h"

#include "widgets/screen_header.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& breadcrumb, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"placeholderScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenHeader(title, breadcrumb, this));
    auto* note = new QLabel(u"준비 중인 화면입니다."_s, this);
    note->setAlignment(Qt::AlignCenter);
    // The colour is looked up once, at construction, and written into the style text.
    note->setStyleSheet(u"color: %1; font-size: 14px;"_s.arg(Theme::css(Theme::Role::Secondary)));
    // The stretch gives the notice the height below the header, so it is centred there.
    layout->addWidget(note, 1);
}
