#pragma once

#include "core/ledger.h"
#include "core/models.h"
#include "services/output/ledger_pdf.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

class DataTable;
class FilterComboBox;
class LedgerReceiptTableModel;
class LedgerTableModel;
class PeriodFilter;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class ReceivableTableModel;

// "거래처원장": one partner's invoices and 입금표 over a period with the running balance of what the partner owes,
// and, on the second tab, every partner who still owes or is owed, with the age of the unpaid amount.
class PartnerLedgerScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { LedgerTab, ReceivablesTab };
    static const QString ruleText;

    explicit PartnerLedgerScreen(QWidget* parent = nullptr);

    // The day ages are counted to; today unless set (tests set it before the first load).
    void setAsOf(const QDate& day) { m_asOf = day; }
    QDate asOf() const { return m_asOf; }

    LedgerTableModel* ledgerModel() const { return m_ledgerModel; }
    ReceivableTableModel* receivableModel() const { return m_receivableModel; }
    LedgerReceiptTableModel* unassignedModel() const { return m_unassignedModel; }
    DataTable* ledgerTable() const { return m_ledgerTable; }
    DataTable* receivableTable() const { return m_receivableTable; }
    FilterComboBox* partnerPicker() const { return m_partner; }
    PeriodFilter* periodFilter() const { return m_filter; }
    QTabBar* tabBar() const { return m_tabs; }
    // The chosen partner; none while "거래처 선택" is shown.
    std::optional<Partner> currentPartner() const;
    // The partner whose ledger the table shows.
    const std::optional<Partner>& shownPartner() const { return m_shownPartner; }
    // Chooses the partner (by id) and shows its ledger.
    void openLedgerOf(qint64 partnerId);
    // The printed ledger of what the table shows.
    LedgerPdf::Sheet pdfSheet() const;

    QCoro::Task<> loadLedger();
    QCoro::Task<> loadReceivables();
    // The list of 입금표 that belong to no partner.
    QDialog* showUnassigned();

signals:
    // The first reads (partners, receivables) have finished.
    void loaded();
    void ledgerLoaded();
    void receivablesLoaded();

private:
    QWidget* buildLedgerPage();
    QWidget* buildReceivablesPage();
    QCoro::Task<> firstLoad();
    QCoro::Task<> print();
    void showTab(int tab);

    QDate m_asOf = QDate::currentDate();
    QList<Partner> m_partners;
    QString m_companyName;
    // The period and partner of the rows shown, for the printed heading.
    QString m_shownFrom, m_shownTo;
    std::optional<Partner> m_shownPartner;

    LedgerTableModel* m_ledgerModel;
    ReceivableTableModel* m_receivableModel;
    LedgerReceiptTableModel* m_unassignedModel;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    FilterComboBox* m_partner = nullptr;
    PeriodFilter* m_filter = nullptr;
    DataTable* m_ledgerTable = nullptr;
    DataTable* m_receivableTable = nullptr;
    QLabel* m_asOfLabel = nullptr;
    QPushButton* m_unassignedButton = nullptr;
    QPushButton* m_ledgerExcel = nullptr;
    QPushButton* m_receivableExcel = nullptr;
    QPushButton* m_print = nullptr;
};
