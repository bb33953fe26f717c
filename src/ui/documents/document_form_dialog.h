#pragma once

#include "core/models.h"
#include "widgets/confirm_dialog.h"

#include <QCoroTask>
#include <optional>

class DateBox;
class LineItemGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class SuggestionField;
class Switch;

// Writes a new business document of one type: customer, date, item lines and totals. The dialog only collects
// and checks the input; the screen that opened it stores the document on saveRequested through runDialogWrite.
class DocumentFormDialog : public FormDialog {
    Q_OBJECT
public:
    DocumentFormDialog(const QString& docType, const std::optional<CompanyInfo>& company, QWidget* parent = nullptr);

    QString docType() const { return m_docType; }
    int rowCount() const;
    void addRow();
    void removeRow(int index);
    bool isVatIncluded() const;
    void setVatIncluded(bool on);
    // The supplier box, or nullptr without a company profile.
    QWidget* supplierBox() const { return m_supplierBox; }
    QString supplierAddress() const;
    SuggestionField* customerField() const { return m_customerName; }
    DateBox* dateBox() const { return m_date; }

    struct Totals {
        qint64 supply = 0;
        qint64 tax = 0;
        qint64 grand = 0;
        bool fits = true; // false when a line or a sum does not fit in 64 bits
    };
    Totals totals() const;

    // Shows "필수 입력" under an empty customer name (blanks pass); true when the form may be stored.
    bool validate();
    // The document "저장" stores, without its number: texts trimmed, amounts from the lines.
    Document buildDocument() const;
    QList<DocumentItem> buildItems() const;

    // The screen's store is running (the dialog is busy).
    bool isSaving() const;

signals:
    // "저장" with a valid form whose amounts fit.
    void saveRequested();

private:
    QWidget* buildSupplierBox(QWidget* parent);
    QWidget* buildCustomerLine(QWidget* parent);
    QWidget* buildDocumentLine(QWidget* parent);
    QWidget* buildTotals(QWidget* parent);
    QList<QWidget*> enterOrder() const;
    void render();
    void trySave();
    QCoro::Task<> loadSuggestions();
    void applySuggestionSources();
    void chooseInventoryItem(SuggestionField* field, qint64 itemId);
    void choosePartner(qint64 partnerId);

    QString m_docType;
    std::optional<CompanyInfo> m_company;
    QList<Partner> m_partners;
    QList<InventoryItem> m_inventory;

    QWidget* m_supplierBox = nullptr;
    SuggestionField* m_customerName = nullptr;
    QLabel* m_customerError = nullptr;
    QLineEdit* m_customerBizNo = nullptr;
    QLineEdit* m_customerContact = nullptr;
    QLineEdit* m_customerAddress = nullptr;
    DateBox* m_date = nullptr;
    Switch* m_vat = nullptr;
    LineItemGrid* m_lines = nullptr;
    QLabel* m_supplyTotal = nullptr;
    QLabel* m_taxTotal = nullptr;
    QLabel* m_grandTotal = nullptr;
    QLineEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
};
