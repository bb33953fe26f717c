#pragma once

#include "core/models.h"
#include "ui/inventory/movement_table_model.h"
#include "widgets/confirm_dialog.h"

#include <optional>

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Switch;

// Collects a new warehouse or the changes to one.
class WarehouseFormDialog : public FormDialog {
    Q_OBJECT
public:
    explicit WarehouseFormDialog(std::optional<Warehouse> editing = {}, QWidget* parent = nullptr);

    // Every text trimmed, the switch as the active flag, the edited warehouse's id kept.
    Warehouse buildWarehouse() const;
    // "창고명을 입력하세요" under a name of nothing but blanks.
    bool validate();

signals:
    void submitted(const Warehouse& warehouse);

private:
    std::optional<Warehouse> m_editing;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QLineEdit* m_location;
    QLineEdit* m_manager;
    QLineEdit* m_phone;
    QLineEdit* m_note;
    Switch* m_active;
};

// Collects a new stock item or the changes to one.
class ItemFormDialog : public FormDialog {
    Q_OBJECT
public:
    explicit ItemFormDialog(std::optional<InventoryItem> editing = {}, QWidget* parent = nullptr);

    // Texts trimmed, an empty unit as "개", numbers 0 where a field is empty.
    InventoryItem buildItem() const;
    // "품목명 필수" under a name of nothing but blanks.
    bool validate();

signals:
    void submitted(const InventoryItem& item);

private:
    std::optional<InventoryItem> m_editing;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QLineEdit* m_category;
    QLineEdit* m_unit;
    QLineEdit* m_cost;
    QLineEdit* m_sell;
    QLineEdit* m_safety;
    QLineEdit* m_note;
    Switch* m_active;
};

// The texts that tell a receipt dialog from an issue dialog.
struct MovementDialogTexts {
    QString title; // also the confirming button
    bool confirmRed = false;
    QString dateLabel;
    QString partyLabel;
};

// Records one receipt or issue; the warehouses and items are the screen's loaded active ones (never empty).
class MovementDialog : public FormDialog {
    Q_OBJECT
public:
    MovementDialog(const MovementDialogTexts& texts, const QList<Warehouse>& warehouses,
                   const QList<InventoryItem>& items, QWidget* parent = nullptr);

    // Number empty (the data store numbers it), texts trimmed.
    StockMovement buildMovement() const;
    // "날짜 필수" for an empty date, "수량 > 0" for a quantity under 1.
    bool validate();

signals:
    void submitted(const StockMovement& movement);

private:
    DateBox* m_date;
    QLabel* m_dateError;
    QComboBox* m_warehouse;
    QComboBox* m_item;
    QLineEdit* m_quantity;
    QLabel* m_quantityError;
    QLineEdit* m_unitPrice;
    QLineEdit* m_party;
    QLineEdit* m_note;
};

// Records one transfer; needs at least two active warehouses and one active item.
class TransferDialog : public FormDialog {
    Q_OBJECT
public:
    TransferDialog(const QList<Warehouse>& warehouses, const QList<InventoryItem>& items, QWidget* parent = nullptr);

    InventoryTransfer buildTransfer() const;
    bool validate();
    // The confirming button: the same warehouse on both sides is refused before the form is validated.
    void submit();

signals:
    void submitted(const InventoryTransfer& transfer);

private:
    DateBox* m_date;
    QLabel* m_dateError;
    QComboBox* m_from;
    QComboBox* m_to;
    QComboBox* m_item;
    QLineEdit* m_quantity;
    QLabel* m_quantityError;
    QLineEdit* m_note;
};
