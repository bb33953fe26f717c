/*
 * Shows one partner's ledger for a period on one tab and the receivables as of a date on the
 * other, and prints the ledger. After the widgets are built, firstLoad fills the partner picker,
 * then starts the ledger load and the receivables load. A change of partner or period runs
 * loadLedger again, which on success records the partner and period its rows were read for.
 * Printing uses that record and the rows in the model, not the controls, so the paper matches the
 * table. The coroutines watch the screen through a QPointer, as it may be destroyed while they
 * wait.
 */
#include "ui/partners/partner_ledger_screen.h"

#include "core/errors.h"
#include "core/matching.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/common/print_document.h"
#include "ui/partners/ledger_receipt_table_model.h"
#include "ui/partners/ledger_table_model.h"
#include "ui/partners/receivable_table_model.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/filter_combo_box.h"
#include "widgets/period_filter.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString PartnerLedgerScreen::ruleText =
    u"잔액 규칙: 청구 매출은 합계만큼 늘고 입금표는 합계만큼 줄어듭니다. 영수 매출은 발행 때 받은 것이라 청구액과 "
    "입금액에 함께 적고, 매입은 참고로만 보입니다."_s;

namespace {
// A partner with a business number reads like "ABC (000-00-00000)"; without one the name stands
// alone, with no empty brackets.
QString partnerLabel(const Partner& p)
{
    return p.business_no.isEmpty() ? p.name : p.name + u" ("_s + p.business_no + u")"_s;
}

// Relative widths of the printed columns, in the table's order.
const QList<double> printedWidths{1.3, 0.9, 2.4, 1.5, 1.3, 1.5, 0.9, 0.9, 1.5, 1.5, 1.6};
} // namespace

// The models are made before the body runs because the page builders hand them to their tables.
// Their parent is the screen, so they live as long as it does.
PartnerLedgerScreen::PartnerLedgerScreen(QWidget* parent)
    : QWidget(parent), m_ledgerModel(new LedgerTableModel(this)), m_receivableModel(new ReceivableTableModel(this)),
      m_unassignedModel(new LedgerReceiptTableModel(this))
{
    setObjectName(u"partnerLedgerScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"거래처원장"_s, u"고객관리 > 거래처원장"_s, this);
    layout->addWidget(header);

    m_tabs = makeTabBar({u"거래처원장"_s, u"미수금 현황"_s}, this);
    m_tabs->setObjectName(u"ledgerTabBar"_s);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(24, 8, 24, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);

    m_pages = new QStackedWidget(this);
    // The pages must be added in the order of the tabs, because showTab uses one number for both
    // the tab bar and the stack.
    m_pages->addWidget(buildLedgerPage());
    m_pages->addWidget(buildReceivablesPage());
    layout->addWidget(m_pages, 1);

    m_print = makeButton(u"인쇄"_s, u"outlined"_s, header);
    m_print->setObjectName(u"printLedgerButton"_s);
    m_print->setAutoDefault(false);
    header->addTrailingWidget(m_print);
    // Stays off until loadLedger has shown a partner's rows; before that there is nothing to
    // print.
    m_print->setEnabled(false);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    // The export buttons take the tables, which exist only after the page builders above have run.
    m_ledgerExcel = ExcelExport::addButton(header, m_ledgerTable, u"거래처원장"_s);
    m_ledgerExcel->setObjectName(u"ledgerExcelExportButton"_s);
    m_receivableExcel = ExcelExport::addButton(header, m_receivableTable, u"미수금현황"_s);
    m_receivableExcel->setObjectName(u"receivablesExcelExportButton"_s);
    connect(m_tabs, &QTabBar::currentChanged, this, &PartnerLedgerScreen::showTab);
    // Sets the first page and the visible header buttons by hand, since no change of tab has
    // called showTab yet.
    showTab(LedgerTab);

    // Comes last because the loads use the picker, filter, labels and buttons made above.
    startFirstLoad(this, [this] { firstLoad(); });
}

QWidget* PartnerLedgerScreen::buildLedgerPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The partner gets a band of its own: beside the dates it would squeeze them at 1024 pixels with the panel open.
    auto* partnerBand = new QFrame(page);
    partnerBand->setObjectName(u"ledgerPartnerBand"_s);
    partnerBand->setProperty("role", u"filterBand"_s);
    auto* partnerRow = new QHBoxLayout(partnerBand);
    partnerRow->setContentsMargins(24, 10, 24, 0);
    partnerRow->setSpacing(8);
    m_partner = new FilterComboBox(partnerBand);
    m_partner->setObjectName(u"ledgerPartnerComboBox"_s);
    m_partner->setAccessibleName(u"거래처"_s);
    m_partner->setMinimumWidth(240);
    // The entry for no partner takes index 0, so the partner at position i in m_partners sits at
    // index i + 1. The matcher, currentPartner and openLedgerOf all count on this shift.
    m_partner->addItem(u"거래처 선택"_s, QVariant());
    m_partner->setMatcher([this](int index, const QString& text) {
        // The entry for no partner matches only while nothing is typed. For the others, index 3
        // tests m_partners at 2, and value() gives a default Partner instead of failing if the
        // list is shorter.
        if (index == 0)
            return text.isEmpty();
        return Matching::partnerMatches(m_partners.value(index - 1), text);
    });
    auto* partnerCaption = new QLabel(u"거래처"_s, partnerBand);
    partnerCaption->setBuddy(m_partner);
    partnerRow->addWidget(partnerCaption);
    partnerRow->addWidget(m_partner, 1);
    partnerRow->addStretch(0);
    connect(m_partner, &QComboBox::currentIndexChanged, this, [this] {
        // A long choice shows from its start, the name first.
        if (m_partner->lineEdit())
            m_partner->lineEdit()->setCursorPosition(0);
        loadLedger();
    });
    layout->addWidget(partnerBand);

    // The period starts on 1 January of the current year.
    m_filter = new PeriodFilter(fmtDate(QDate(QDate::currentDate().year(), 1, 1)), today(), page);
    connect(m_filter, &PeriodFilter::reloadRequested, this, [this] { loadLedger(); });
    layout->addWidget(m_filter);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 16);
    body->setSpacing(8);
    auto* card = new Card(page, 0);
    m_ledgerTable = card->addTable(u"ledgerDataTable"_s, m_ledgerModel);
    body->addWidget(card, 1);

    auto* rule = new QLabel(ruleText, page);
    rule->setObjectName(u"ledgerRuleLabel"_s);
    rule->setWordWrap(true);
    rule->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(Theme::color(Theme::Role::BlueGrey).name()));
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    bottom->addWidget(rule, 1);
    m_unassignedButton = makeButton(u"거래처 미지정 입금 0건"_s, u"text"_s, page);
    m_unassignedButton->setObjectName(u"unassignedReceiptsButton"_s);
    m_unassignedButton->setEnabled(false);
    connect(m_unassignedButton, &QPushButton::clicked, this, [this] { showUnassigned(); });
    bottom->addWidget(m_unassignedButton, 0, Qt::AlignTop);
    body->addLayout(bottom);
    layout->addLayout(body, 1);
    return page;
}

QWidget* PartnerLedgerScreen::buildReceivablesPage()
{
    auto* page = new QWidget(this);
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(24, 12, 24, 16);
    body->setSpacing(8);
    m_asOfLabel = new QLabel(page);
    m_asOfLabel->setObjectName(u"asOfLabel"_s);
    m_asOfLabel->setStyleSheet(u"color: %1;"_s.arg(Theme::color(Theme::Role::TextMuted).name()));
    body->addWidget(m_asOfLabel);
    auto* card = new Card(page, 0);
    m_receivableTable = card->addTable(u"receivableDataTable"_s, m_receivableModel);
    body->addWidget(card, 1);
    // The total row stands for no single partner, so it opens nothing, and a null record is passed
    // over as well. Both connections below hold their own copy of this lambda.
    auto open = [this](int row) {
        const Ledger::Receivable* r = m_receivableModel->receivableAt(row);
        if (r && !r->isTotal)
            openLedgerOf(r->partnerId);
    };
    connect(m_receivableTable, &DataTable::actionTriggered, this, [open](int row, int) { open(row); });
    // A click anywhere on the row opens it; the button cell does so through its action.
    connect(m_receivableTable, &QAbstractItemView::clicked, this, [open](const QModelIndex& index) {
        if (index.column() != ReceivableTableModel::Actions)
            open(index.row());
    });
    return page;
}

void PartnerLedgerScreen::showTab(int tab)
{
    // Needed when code, not the user, picks the tab. The nested call finds the index already equal
    // and does not recurse again; the outer call then repeats the same settings without effect.
    if (m_tabs->currentIndex() != tab)
        m_tabs->setCurrentIndex(tab); // comes back here through currentChanged
    m_pages->setCurrentIndex(tab);
    m_ledgerExcel->setVisible(tab == LedgerTab);
    m_print->setVisible(tab == LedgerTab);
    m_receivableExcel->setVisible(tab == ReceivablesTab);
}

std::optional<Partner> PartnerLedgerScreen::currentPartner() const
{
    // Index -1, nothing selected, and index 0 both mean no partner. With three partners the valid
    // indexes are 1 to 3, read from positions 0 to 2.
    const int index = m_partner->currentIndex();
    if (index <= 0 || index > m_partners.size())
        return std::nullopt;
    return m_partners.at(index - 1);
}

// Looks the partner up by id in the loaded list; an id that is not there leaves tab and selection
// as they are.
void PartnerLedgerScreen::openLedgerOf(qint64 partnerId)
{
    for (int i = 0; i < m_partners.size(); ++i) {
        if (m_partners.at(i).id != partnerId)
            continue;
        showTab(LedgerTab);
        // Setting the index it already has would emit no signal, so the ledger is reloaded
        // directly in that case.
        if (m_partner->currentIndex() == i + 1)
            loadLedger();
        else
            m_partner->setCurrentIndex(i + 1); // loads through currentIndexChanged
        m_ledgerTable->setFocus();
        return;
    }
}

QCoro::Task<> PartnerLedgerScreen::firstLoad()
{
    // Becomes null when the screen is destroyed. It must be tested after a wait and before a
    // member is touched, because the coroutine may resume after the screen is gone.
    QPointer<PartnerLedgerScreen> self(this);
    try {
        auto partners = co_await DbHelper::getPartners();
        const auto company = co_await DbHelper::getCompanyInfo();
        if (!self)
            co_return;
        // Members change only after both reads have succeeded, so a failed company read also
        // leaves the partner list empty.
        m_partners = std::move(partners);
        m_companyName = company ? company->company_name : QString();
        // Keeps index changes during the filling from starting loads of their own. The blocker
        // ends with the try block, before the single load below.
        const QSignalBlocker block(m_partner);
        // The items follow the order of m_partners, as the index lookup requires. A partner
        // without an id gets 0 as item data, but this class finds partners by index and not by
        // that data.
        for (const Partner& p : std::as_const(m_partners))
            m_partner->addItem(partnerLabel(p), QVariant::fromValue(p.id.value_or(0)));
    } catch (const AppError&) {
        // The picker offers no partners; the receivables still load.
    }
    if (!self)
        co_return;
    // Not awaited, so the ledger and the receivables are read side by side. The loaded signal
    // therefore follows the end of the receivables read, even a failed one, and does not promise
    // that the ledger has arrived; ledgerLoaded tells that.
    loadLedger();
    co_await loadReceivables();
    if (self)
        emit loaded();
}

QCoro::Task<> PartnerLedgerScreen::loadLedger()
{
    QPointer<PartnerLedgerScreen> self(this);
    // Partner and period are copied before the wait, because the user may change the controls
    // while the read is running.
    const std::optional<Partner> partner = currentPartner();
    const QString from = m_filter->from(), to = m_filter->to();
    try {
        // The read is made without a partner too, as it also brings the unassigned receipts, which
        // are counted and listed either way.
        Ledger::PartnerLedger ledger =
            co_await DbHelper::getPartnerLedger(partner ? partner->id : std::nullopt, from, to);
        if (!self)
            co_return;
        // Loads may overlap; the last to finish is shown, with the period and partner it was read for.
        m_shownFrom = from;
        m_shownTo = to;
        m_shownPartner = partner;
        m_ledgerModel->setEntries(partner ? std::move(ledger.entries) : QList<Ledger::Entry>());
        m_unassignedModel->setReceipts(std::move(ledger.unassigned));
        // Counted from the model, since the list in ledger has just been moved out.
        const qsizetype unassigned = m_unassignedModel->receipts().size();
        m_unassignedButton->setText(u"거래처 미지정 입금 %1건"_s.arg(unassigned));
        m_unassignedButton->setEnabled(unassigned > 0);
        m_print->setEnabled(partner.has_value());
        emit ledgerLoaded();
    } catch (const AppError&) {
        // The table keeps its previous rows.
    }
}

QCoro::Task<> PartnerLedgerScreen::loadReceivables()
{
    QPointer<PartnerLedgerScreen> self(this);
    // Copied so that the label names the date the rows were read for, even if m_asOf changes
    // during the wait.
    const QDate asOf = m_asOf;
    try {
        const QList<Ledger::Receivable> rows = co_await DbHelper::getReceivables(asOf);
        if (!self)
            co_return;
        m_asOfLabel->setText(u"기준일 "_s + fmtDate(asOf) + u" · 경과일은 가장 오래된 미수 청구 계산서부터 셉니다"_s);
        m_receivableModel->setReceivables(rows);
        emit receivablesLoaded();
    } catch (const AppError&) {
        // The table keeps its previous rows.
    }
}

// Lists the receipts of the last finished ledger load. The dialog deletes itself when closed, so a
// caller must not keep the returned pointer beyond that.
QDialog* PartnerLedgerScreen::showUnassigned()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"unassignedReceiptsDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"거래처 미지정 입금"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* note = new QLabel(u"사업자번호나 상호가 어느 거래처와도 맞지 않는 입금표입니다. 입금표의 거래처 정보를 "
                            "거래처관리의 상호·사업자번호와 맞추면 원장에 들어갑니다."_s,
                            dialog);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* table = new DataTable(dialog);
    table->setObjectName(u"unassignedDataTable"_s);
    // The model is shared with the screen, not copied: it outlives the dialog, and a ledger load
    // that ends while the dialog is open changes the rows shown here.
    table->setModel(m_unassignedModel);
    layout->addWidget(table, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* close = buttons->addButton(u"닫기"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"closeButton"_s);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 400);
    // Returns at once, unlike exec(), so the focus can be set and the open dialog handed back to
    // the caller.
    dialog->open();
    table->setFocus();
    return dialog;
}

// Gathers the printed sheet from the shown rows and the partner and period recorded with them. A
// choice made in the controls but not loaded yet does not get into it.
LedgerPdf::Sheet PartnerLedgerScreen::pdfSheet() const
{
    LedgerPdf::Sheet sheet;
    sheet.companyName = m_companyName;
    if (m_shownPartner) {
        sheet.partnerName = m_shownPartner->name;
        sheet.partnerBizNo = m_shownPartner->business_no;
    }
    sheet.from = m_shownFrom;
    sheet.to = m_shownTo;
    // Headings, alignment flags, widths and cells are matched by position, so each is built in the
    // order of the column enum.
    for (int column = 0; column < LedgerTableModel::ColumnCount; ++column) {
        sheet.headings.append(LedgerTableModel::headingText(column));
        sheet.rightAligned.append(LedgerTableModel::isAmountColumn(column));
    }
    // Holds eleven widths for the eleven columns. They add up to 15.3, so the description with 2.4
    // gets about 16 percent; a new column needs a width of its own.
    sheet.widths = printedWidths;
    for (const Ledger::Entry& entry : m_ledgerModel->entries()) {
        QStringList cells;
        for (int column = 0; column < LedgerTableModel::ColumnCount; ++column)
            cells.append(LedgerTableModel::cellText(entry, column));
        sheet.rows.append(cells);
        // One flag is added for each row, in step with rows, to mark the opening and closing
        // lines.
        sheet.emphasised.append(entry.kind == Ledger::EntryKind::Opening || entry.kind == Ledger::EntryKind::Closing);
    }
    return sheet;
}

// Writes the PDF file first and then opens the print dialog. If writing throws an AppError, the
// dialog is skipped and the error is shown.
QCoro::Task<> PartnerLedgerScreen::print()
{
    QPointer<PartnerLedgerScreen> self(this);
    if (!m_shownPartner)
        co_return;
    // Taken once before the wait, so the file and the printed pages hold the same rows even if a
    // load replaces the table while the print dialog is open.
    const LedgerPdf::Sheet sheet = pdfSheet();
    try {
        const QString path = LedgerPdf::write(sheet);
        Snackbar::showSuccess(this, u"PDF 파일을 저장했습니다: "_s + QDir::toNativeSeparators(path));
        // Named, not temporaries: GCC 12 destroys temporaries of a co_await expression twice.
        const QString job = LedgerPdf::jobName(sheet);
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF());
        // Captures the sheet by copy, so painting needs neither the screen nor its models.
        const std::function<void(QPrinter*)> paint = [sheet](QPrinter* printer) { LedgerPdf::printOn(printer, sheet); };
        const QPointer<QWidget> parent(this);
        co_await DocumentPrint::printWithDialog(job, layout, paint, parent);
    } catch (const AppError& e) {
        // The error may come after the print dialog has been waited for, when the screen that
        // would carry the message can already be gone.
        if (self)
            Snackbar::showFailure(this, u"인쇄 오류: "_s + e.displayText());
    }
}
