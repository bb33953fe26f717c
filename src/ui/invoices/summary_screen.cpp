/*
 * Shows sums per partner for a chosen year, period, direction and document kind. The four
 * drop-downs write straight into members, from which the caption, the title and the query range
 * are derived. Changing a choice updates the texts alone, while load() queries the database,
 * stores the rows and has renderRows() refresh the table and the total cards. The totals come from
 * the table model, so the cards and the last table line agree.
 */
#include "ui/invoices/summary_screen.h"

#include "core/errors.h"
#include "core/invoice_math.h"
#include "core/utils.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/invoices/summary_table_model.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/dialog_parts.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_header.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The four quarters cover the year without gaps. The ends are plain month-day texts that get the
// year put in front, which works in leap years too because no range begins or ends in February.
const QList<SummaryScreen::Period> SummaryScreen::periods = {
    {u"1기예정"_s, u"01-01"_s, u"03-31"_s},
    {u"1기확정"_s, u"04-01"_s, u"06-30"_s},
    {u"2기예정"_s, u"07-01"_s, u"09-30"_s},
    {u"2기확정"_s, u"10-01"_s, u"12-31"_s},
};

namespace {
// A labelled drop-down of the filter line.
QComboBox* addChoice(QLayout* row, const QString& label, const QStringList& options, const QString& current, int width,
                     const QString& objectName)
{
    auto* combo = new QComboBox(row->parentWidget());
    combo->setObjectName(objectName);
    combo->setFixedWidth(width);
    combo->addItems(options);
    // Selects the entry whose text matches; a text missing from the options would leave the first
    // entry selected while the member says otherwise.
    combo->setCurrentText(current);
    row->addWidget(DialogParts::labelled(label, combo, row->parentWidget()));
    return combo;
}
} // namespace

QStringList SummaryScreen::yearOptions(int currentYear)
{
    QStringList years;
    // For 2018 the list is 2018 and then 2020 to 2029, and 2031 would be appended after 2029, so
    // the order stays ascending; a year within the span adds nothing.
    if (currentYear < 2020)
        years << QString::number(currentYear);
    for (int y = 2020; y <= 2029; ++y)
        years << QString::number(y);
    if (currentYear > 2029)
        years << QString::number(currentYear);
    return years;
}

SummaryScreen::SummaryScreen(QWidget* parent)
    : QWidget(parent), m_year(QString::number(QDate::currentDate().year())), m_period(periods.first().name),
      m_direction(u"매출"_s), m_kind(u"세금계산서"_s)
{
    setObjectName(u"summaryScreen"_s);
    m_model = new SummaryTableModel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new ScreenHeader(u"합계표"_s, u"계산서 > 합계표"_s, this);
    layout->addWidget(header);

    auto* filter = new QFrame(this);
    filter->setObjectName(u"summaryFilterFrame"_s);
    filter->setStyleSheet(u"QFrame#summaryFilterFrame { background: %1; }"_s.arg(Theme::css(Theme::Role::FilterBand)));
    // The controls wrap onto a second line when the work area is narrow (AI panel open).
    auto* filterRow = new FlowLayout(filter, 12);
    filterRow->setContentsMargins(24, 10, 24, 12);

    QStringList periodNames;
    for (const Period& p : periods)
        periodNames << p.name;
    const QStringList years = yearOptions(QDate::currentDate().year());
    auto* yearBox = addChoice(filterRow, u"연도"_s, years, m_year, 90, u"yearComboBox"_s);
    auto* periodBox = addChoice(filterRow, u"기수"_s, periodNames, m_period, 110, u"periodComboBox"_s);
    auto* directionBox =
        addChoice(filterRow, u"구분"_s, {u"매출"_s, u"매입"_s}, m_direction, 90, u"directionComboBox"_s);
    auto* kindBox = addChoice(filterRow, u"서류"_s, {u"세금계산서"_s, u"계산서"_s}, m_kind, 130, u"kindComboBox"_s);
    // A choice re-renders caption and title at once; the rows wait for "조회".
    const auto choose = [this](QString* field) {
        // The returned lambda holds copies of this and of the member's address, so it does not
        // depend on the constructor's local choose.
        return [this, field](const QString& text) {
            *field = text;
            renderChoices();
        };
    };
    // Connected after the boxes received their initial values, so no renderChoices() runs while
    // m_caption and m_title are still null.
    connect(yearBox, &QComboBox::currentTextChanged, this, choose(&m_year));
    connect(periodBox, &QComboBox::currentTextChanged, this, choose(&m_period));
    connect(directionBox, &QComboBox::currentTextChanged, this, choose(&m_direction));
    connect(kindBox, &QComboBox::currentTextChanged, this, choose(&m_kind));

    auto* search = makeButton(u"조회"_s, u"filled"_s, filter);
    search->setObjectName(u"searchButton"_s);
    connect(search, &QPushButton::clicked, this, [this] { load(); });
    filterRow->addWidget(search);
    layout->addWidget(filter);

    auto* captionBand = new QFrame(this);
    captionBand->setObjectName(u"captionBandFrame"_s);
    captionBand->setStyleSheet(u"QFrame#captionBandFrame { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        Theme::css(Theme::Role::Window), Theme::css(Theme::Role::Divider)));
    auto* captionRow = new QHBoxLayout(captionBand);
    captionRow->setContentsMargins(24, 8, 24, 8);
    m_caption = new QLabel(captionBand);
    m_caption->setObjectName(u"periodCaptionLabel"_s);
    m_caption->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(Theme::css(Theme::Role::BlueGrey)));
    m_caption->setWordWrap(true);
    captionRow->addWidget(m_caption);
    layout->addWidget(captionBand);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(12);
    m_cards = new SummaryCardRow(this);
    body->addWidget(m_cards);

    auto* card = new Card(this, 0);
    card->setObjectName(u"summaryTableCard"_s);
    m_title = new QLabel(card);
    m_title->setObjectName(u"tableTitleLabel"_s);
    // The line under the title belongs to the label so it spans the card's width.
    m_title->setStyleSheet(
        u"font-size: 13px; font-weight: bold; padding: 14px 16px; border: none;"
        " border-bottom: 1px solid %1; background: transparent;"_s.arg(Theme::css(Theme::Role::Divider)));
    card->addWidget(m_title);
    m_table = card->addTable(u"summaryDataTable"_s, m_model);
    // Needs both the header and the finished table, so it comes after addTable().
    ExcelExport::addButton(header, m_table, u"합계표"_s);
    body->addWidget(card, 1);
    layout->addLayout(body, 1);

    // Fills the labels and renders the still empty rows, so the screen has its texts before the
    // first load answers.
    renderChoices();
    renderRows();
    startFirstLoad(this, [this] { load(); });
}

const SummaryScreen::Period& SummaryScreen::currentPeriod() const
{
    for (const Period& p : periods) {
        if (p.name == m_period)
            return p;
    }
    // m_period is taken from the same list, so this is a fallback that keeps the returned
    // reference valid.
    return periods.first();
}

QString SummaryScreen::rangeFrom() const
{
    // Year 2025 with the third period gives "2025-07-01" here and "2025-09-30" in rangeTo().
    return m_year + u"-"_s + currentPeriod().from;
}

QString SummaryScreen::rangeTo() const
{
    return m_year + u"-"_s + currentPeriod().to;
}

QString SummaryScreen::captionText() const
{
    return u"조회 기간: "_s + rangeFrom() + u" ~ "_s + rangeTo() + u"  |  "_s + m_direction + u"처별 "_s + m_kind +
           u" 합계표  (발행 완료 건 — 종이·전자)"_s;
}

QString SummaryScreen::titleText() const
{
    return m_year + u"년 "_s + m_period + u"  "_s + m_direction + u"처별 "_s + m_kind + u" 합계표"_s;
}

QCoro::Task<> SummaryScreen::load()
{
    QPointer<SummaryScreen> self(this);
    const Period period = currentPeriod();
    try {
        auto rows = co_await DbHelper::getSummary(m_direction, m_year, period.from, period.to, m_kind);
        // The screen may have been destroyed during the wait, and its members with it.
        if (!self)
            co_return;
        m_rows = std::move(rows);
        renderRows();
        // Emitted after renderRows(), so a listener finds the table up to date; a failed load
        // emits nothing.
        emit loaded();
    } catch (const AppError&) {
        // The rows of the last successful load stay.
    }
}

void SummaryScreen::renderChoices()
{
    m_caption->setText(captionText());
    m_title->setText(titleText());
}

void SummaryScreen::renderRows()
{
    const QList<SummaryRow> rows = m_rows;
    // With rows, one more line carries the totals; without, the table shows its placeholder.
    m_model->setRows(rows);
    // Must follow setRows(), which recomputes the totals this reference points to.
    const SummaryTableModel::Totals& totals = m_model->totals();

    // The cards are rebuilt from scratch; without clearing, a further load would add another four.
    m_cards->clear();
    // Without rows the cards are hidden rather than showing zeros.
    m_cards->setVisible(!rows.isEmpty());
    if (rows.isEmpty())
        return;
    const QColor black = Theme::color(Theme::Role::Black);
    m_cards->addCard(u"총 건수"_s, QString::number(totals.count) + u"건"_s, black, 15);
    // The three amounts are optional, being empty when a sum does not fit in 64 bits, so fmtSum()
    // gets the optional itself and not a number.
    m_cards->addCard(u"공급가액 합계"_s, fmtSum(totals.supply), black, 15);
    m_cards->addCard(u"세액 합계"_s, fmtSum(totals.tax), black, 15);
    m_cards->addCard(u"합계금액"_s, fmtSum(totals.grand), Theme::color(Theme::Role::Primary), 15);
}
