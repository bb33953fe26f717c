#pragma once

#include "core/models.h"
#include "widgets/confirm_dialog.h"

#include <QCoroTask>
#include <QPointer>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Writes a new tax invoice with its lines by hand and stores it as not yet issued.
// The purchase variant has no item suggestions and no totals line.
class InvoiceEntryDialog : public FormDialog {
    Q_OBJECT
public:
    enum class Variant { Full, Purchase };

    InvoiceEntryDialog(const QString& direction, Variant variant, const QList<Partner>& partners,
                       const QList<InventoryItem>& inventoryItems, QWidget* parent = nullptr);

    int rowCount() const { return int(m_rows.size()); }
    void addRow();
    void removeRow(int index);
    // What "저장" would store, as the user sees it now.
    Invoice buildInvoice() const;
    QList<InvoiceItem> buildItems() const;
    QString totalsText() const;

signals:
    // The invoice was stored; the dialog has closed.
    void saved(qint64 invoiceId);

private:
    struct Row {
        QLineEdit* name = nullptr;
        QLineEdit* qty = nullptr;
        QLineEdit* price = nullptr;
        QLabel* supply = nullptr;
        QLabel* tax = nullptr;
        QToolButton* remove = nullptr;
    };

    QWidget* buildHeaderFields();
    QWidget* buildItemTable();
    QLineEdit* makeNameField();
    QLineEdit* makeNumberField(const QString& text);
    void placeRows();
    void render();
    QCoro::Task<> save();

    QString m_direction;
    Variant m_variant;
    QList<Partner> m_partners;
    QList<InventoryItem> m_inventoryItems;
    QComboBox* m_type = nullptr;
    QComboBox* m_billType = nullptr;
    QComboBox* m_partner = nullptr;
    QLineEdit* m_memo = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<Row> m_rows;
    QLabel* m_totals = nullptr;
    QPushButton* m_save = nullptr;
};
