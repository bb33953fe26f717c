/*
 * A looping animation writes the opacity property, and each write schedules a repaint that draws
 * the circle with it. The constructor only prepares the animation; a single timer shot later
 * decides whether it starts.
 */
#include "widgets/dot.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

Dot::Dot(int delayMs, QWidget* parent) : QWidget(parent), m_animation(new QPropertyAnimation(this, "opacity", this))
{
    setFixedSize(8, 8);
    m_animation->setDuration(1200);
    m_animation->setKeyValueAt(0.0, 0.0);
    m_animation->setKeyValueAt(0.5, 1.0);
    m_animation->setKeyValueAt(1.0, 0.0);
    // Endless; equal first and last values let each loop follow the previous one without a jump.
    m_animation->setLoopCount(-1);
    QTimer::singleShot(std::max(0, delayMs), this, &Dot::startIfShown);
}

void Dot::startIfShown()
{
    // A dot that is gone or hidden by then never starts pulsing.
    if (isVisible())
        m_animation->start();
}

bool Dot::isPulsing() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void Dot::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void Dot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(Theme::Role::Navy));
    p.drawEllipse(rect());
}
