#pragma once

#include <QAbstractButton>

// A painted on/off toggle: a rounded track with a white knob, primary blue when on.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Colour of the track in the current state.
    QColor trackColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
