#include "widgets/switch.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int trackWidth = 44;
constexpr int trackHeight = 24;
constexpr int knobMargin = 3;
} // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const
{
    return {trackWidth + 4, trackHeight + 4}; // room for the focus ring
}

QColor Switch::trackColor() const
{
    return Theme::color(isChecked() ? Theme::Role::Primary : Theme::Role::SwitchOff);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    // Centred in whatever room the layout gives.
    QRectF track(0, 0, trackWidth, trackHeight);
    track.moveCenter(QRectF(rect()).center());
    const qreal r = track.height() / 2;
    if (hasFocus()) {
        // A thin dark ring with a gap, seen on the blue track as on the grey one.
        painter.setPen(QPen(Theme::color(Theme::Role::FocusRing), 1));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), r + 1.5, r + 1.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, r, r);

    const qreal d = track.height() - 2 * knobMargin;
    const qreal x = isChecked() ? track.right() - knobMargin - d : track.left() + knobMargin;
    painter.setBrush(Theme::color(Theme::Role::OnColor));
    painter.drawEllipse(QRectF(x, track.top() + knobMargin, d, d));
}
