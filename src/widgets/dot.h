#pragma once

#include <QWidget>

class QPropertyAnimation;

// An 8-pixel navy circle whose opacity pulses 0 -> 1 -> 0, 600 ms each way, after a start delay.
class Dot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    explicit Dot(int delayMs = 0, QWidget* parent = nullptr);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    bool isPulsing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startIfShown();

    qreal m_opacity = 0.0;
    QPropertyAnimation* m_animation;
};
