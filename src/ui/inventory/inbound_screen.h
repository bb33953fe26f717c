/*
 * Fixes the shared stock movement screen to the inbound kind; the behaviour comes from the base
 * class.
 */
#pragma once

#include "ui/inventory/stock_movement_screen.h"

// "입고 관리": stock receipts.
class InboundScreen : public StockMovementScreen {
    Q_OBJECT
public:
    explicit InboundScreen(QWidget* parent = nullptr) : StockMovementScreen(MovementKind::inbound(), parent) {}
};
