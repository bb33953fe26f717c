/*
 * Builds the filter band: a wrapping row that holds the two date boxes as one item, followed by
 * the search button. Picked dates and button presses both end in reloadRequested(), which carries
 * no dates; from() and to() return the boxes' current texts.
 */
#include "widgets/period_filter.h"

#include "widgets/date_box.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

PeriodFilter::PeriodFilter(const QString& from, const QString& to, QWidget* parent) : QFrame(parent)
{
    setObjectName(u"periodFilter"_s);
    setProperty("role", u"filterBand"_s);
    m_row = new FlowLayout(this, 8);
    m_row->setContentsMargins(24, 10, 24, 10);

    // Invoices are kept from 2020 on; the picker offers nothing outside these bounds.
    const QDate first(2020, 1, 1);
    const QDate last(2030, 1, 1);
    m_from = new DateBox(from, this);
    m_from->setObjectName(u"fromDateBox"_s);
    m_from->setRange(first, last);
    m_to = new DateBox(to, this);
    m_to->setObjectName(u"toDateBox"_s);
    m_to->setRange(first, last);
    m_search = makeButton(u"조회"_s, u"filled"_s, this);
    m_search->setObjectName(u"searchButton"_s);

    // The two dates wrap together.
    auto* range = new QWidget(this);
    auto* dates = new QHBoxLayout(range);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(8);
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(u"~"_s, range));
    dates->addWidget(m_to);
    m_row->addWidget(range);
    m_row->addWidget(m_search);

    // The flag is read at each pick, so setReloadOnPick() takes effect at any time; the search
    // button ignores it.
    const auto picked = [this] {
        if (m_reloadOnPick)
            emit reloadRequested();
    };
    connect(m_from, &DateBox::datePicked, this, picked);
    connect(m_to, &DateBox::datePicked, this, picked);
    connect(m_search, &QPushButton::clicked, this, &PeriodFilter::reloadRequested);
}

void PeriodFilter::addLeading(QWidget* widget)
{
    // The count is the next free place before the dates: the first widget goes to 0, the second to
    // 1, so they keep the order of the calls.
    m_row->insertWidget(m_leadingCount++, widget);
}

void PeriodFilter::addBeforeSearch(QWidget* widget)
{
    // Looked up each time because earlier insertions move the button: with one leading widget it
    // is at 2, and the new widget takes that place.
    m_row->insertWidget(m_row->indexOf(m_search), widget);
}

QString PeriodFilter::from() const
{
    return m_from->text();
}

QString PeriodFilter::to() const
{
    return m_to->text();
}
