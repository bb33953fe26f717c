/*
 * Binds the shared movement screen to MovementKind::outbound(), which supplies texts, colours and
 * database calls.
 */
#pragma once

#include "ui/inventory/stock_movement_screen.h"

// "출고 관리": stock issues.
class OutboundScreen : public StockMovementScreen {
    Q_OBJECT
public:
    explicit OutboundScreen(QWidget* parent = nullptr) : StockMovementScreen(MovementKind::outbound(), parent) {}
};
