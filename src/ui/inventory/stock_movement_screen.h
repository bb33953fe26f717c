#pragma once

#include "ui/inventory/inventory_dialogs.h"
#include "ui/inventory/movement_table_model.h"
#include "widgets/theme.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class DataTable;
class PeriodFilter;
class QComboBox;
class QPushButton;
class QStackedWidget;
class SummaryCardRow;

// Everything that tells the receipt screen from the issue screen; the family is built once from this.
struct MovementKind {
    QString title, subtitle;
    QString addText, addSymbol;
    Theme::Role addColor;
    QString countCard;
    Theme::Role countColor, countTint, quantityColor, quantityTint, amountColor, amountTint;
    QString emptyText;
    QString numberHeading, dateHeading, partyHeading;
    MovementDialogTexts dialog;
    QString notice;
    QString deleteTitle, deleteQuestion; // the question follows the row's number
    std::function<QFuture<QList<StockMovement>>(std::optional<qint64>, const QString&, const QString&)> load;
    std::function<QFuture<qint64>(const StockMovement&)> insert;
    std::function<QFuture<void>(qint64)> remove;
    QString screenName; // names the exported sheet and file

    static const MovementKind& inbound();
    static const MovementKind& outbound();
};

// A list of receipts or issues of a date range and optionally one warehouse, with totals, recording and deleting.
class StockMovementScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockMovementScreen(const MovementKind& kind, QWidget* parent = nullptr);

    const MovementKind& kind() const { return m_kind; }
    MovementTableModel* model() const { return m_model; }
    DataTable* table() const { return m_table; }
    PeriodFilter* filter() const { return m_filter; }
    QComboBox* warehouseFilter() const { return m_warehouseFilter; }
    SummaryCardRow* cards() const { return m_cards; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<> load();
    // "입고 등록"/"출고 등록": the two preconditions, then the entry dialog (returned, or nullptr).
    MovementDialog* startRecording();

signals:
    void loaded();

private:
    void onAction(int row, int action);
    void fillWarehouseFilter(std::optional<qint64> selected);
    void showTotals();
    QCoro::Task<> record(QPointer<MovementDialog> dialog, StockMovement movement);
    QCoro::Task<> confirmAndDelete(StockMovement movement);

    const MovementKind& m_kind;
    MovementTableModel* m_model;
    DataTable* m_table;
    PeriodFilter* m_filter;
    QComboBox* m_warehouseFilter;
    SummaryCardRow* m_cards;
    QStackedWidget* m_stack;
    QList<Warehouse> m_warehouses;
    QList<InventoryItem> m_items;
    bool m_loading = true;
};
