#pragma once

#include "core/models.h"
#include "widgets/record_table_model.h"

// A receipt or an issue as the family of movement screens handles it: the two records differ only in the names
// of their number, date and counterparty.
struct StockMovement {
    std::optional<qint64> id;
    QString number, date;
    qint64 warehouseId = 0, itemId = 0;
    QString warehouseName, itemName;
    QString unit = QStringLiteral("개");
    qint64 quantity = 0, unitPrice = 0;
    QString counterparty, note;

    static StockMovement from(const InventoryInbound& inbound);
    static StockMovement from(const InventoryOutbound& outbound);
    InventoryInbound toInbound() const;
    InventoryOutbound toOutbound() const;
};

// The rows of a receipt or issue list; the kind's headings name columns 1, 2 and 8.
class MovementTableModel : public RecordTableModel<StockMovement> {
    Q_OBJECT
public:
    enum Column { Number, Date, Warehouse, Item, Quantity, UnitPrice, Amount, Counterparty, Actions, ColumnCount };
    enum Action { Delete };

    MovementTableModel(const QString& numberHeading, const QString& dateHeading, const QString& partyHeading,
                       const QString& emptyText, QObject* parent = nullptr);

    void setMovements(QList<StockMovement> movements) { setRecords(std::move(movements)); }
    const QList<StockMovement>& movements() const { return records(); }
    const StockMovement* movementAt(int row) const { return recordAt(row); }

protected:
    QVariant recordData(int row, int column, int role) const override;
    QString heading(int column) const override;
    Qt::Alignment alignment(int column) const override;
    int stretch(int column) const override;
    bool elides(int column) const override;
    bool holdsActions(int column) const override { return column == Actions; }

private:
    QStringList m_headings;
};
