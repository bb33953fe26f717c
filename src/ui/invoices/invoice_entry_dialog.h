#pragma once

#include "core/models.h"
#include "widgets/confirm_dialog.h"

class FilterComboBox;
class LineItemGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Collects a new tax invoice with its lines, to be stored as not yet issued by the screen that opened it.
// The purchase variant has no item suggestions and no totals line. Enter moves to the next input; Enter in the
// last line's price adds a line.
class InvoiceEntryDialog : public FormDialog {
    Q_OBJECT
public:
    enum class Variant { Full, Purchase };

    InvoiceEntryDialog(const QString& direction, Variant variant, const QList<Partner>& partners,
                       const QList<InventoryItem>& inventoryItems, QWidget* parent = nullptr);

    int rowCount() const;
    void addRow();
    void removeRow(int index);
    // What "저장" would store, as the user sees it now. buildItems throws AppError when a line's supply does not
    // fit in 64 bits.
    Invoice buildInvoice() const;
    QList<InvoiceItem> buildItems() const;
    QString totalsText() const;
    // Refuses, with a red notice, lines or totals that do not fit in 64 bits; true when the input can be stored.
    bool validate();

signals:
    // "저장" with valid input: the screen stores the invoice and closes the dialog (see runDialogWrite).
    void submitted(const Invoice& invoice, const QList<InvoiceItem>& items);

private:
    QWidget* buildHeaderFields();
    QLineEdit* makeNameField();
    QLineEdit* makeNumberField(const QString& text);
    void render();
    void submit();
    QList<QWidget*> enterOrder() const;

    QString m_direction;
    Variant m_variant;
    QList<Partner> m_partners;
    QList<InventoryItem> m_inventoryItems;
    QComboBox* m_type = nullptr;
    QComboBox* m_billType = nullptr;
    FilterComboBox* m_partner = nullptr;
    QLineEdit* m_memo = nullptr;
    LineItemGrid* m_lines = nullptr;
    QLabel* m_totals = nullptr;
    QPushButton* m_save = nullptr;
};
