/*
 * Shows stock per warehouse with summary cards, a warehouse filter and a chip for items below
 * their safety stock. The first load, the refresh button and a warehouse choice all go through
 * load(), which fetches the data and stores it in the model. showBody() then derives everything
 * visible from m_loading, the warehouses and the model, so it has to run after any of them
 * changes. The chip skips load() and refilters the rows already in the model.
 */
#include "ui/inventory/inventory_status_screen.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/inventory/inventory_common.h"
#include "ui/inventory/stock_table_model.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_header.h"
#include "widgets/state_pages.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using Role = Theme::Role;

namespace {
// Indexes into m_stack; the constructor must add the pages in this order.
enum Page { Loading, Empty, List };
}

InventoryStatusScreen::InventoryStatusScreen(QWidget* parent) : QWidget(parent), m_model(new StockTableModel(this))
{
    setObjectName(u"inventoryStatusScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(u"재고 현황"_s, u"창고별 실시간 재고를 확인합니다."_s, this);
    auto* refresh = header->addButton(u"새로고침"_s, u"outlined"_s, u"refreshButton"_s);
    refresh->setText(u"⟳  새로고침"_s);
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    layout->addWidget(header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(12);
    m_cards = new SummaryCardRow(this);
    // The order of these three calls fixes the card indexes 0, 1 and 2 that showBody() writes to.
    Inventory::addTintedCard(m_cards, u"총 품목수"_s, Role::Primary, Role::PrimaryTint);
    Inventory::addTintedCard(m_cards, u"창고수"_s, Role::Success, Role::SuccessTint);
    Inventory::addTintedCard(m_cards, u"안전재고 미달"_s, Role::Danger, Role::DangerTint);
    m_cards->hide();
    body->addWidget(m_cards);

    // Wraps when the screen is narrow (the assistant open at the smallest window), rather than overlapping.
    auto* filters = new QWidget(this);
    auto* filterRow = new FlowLayout(filters, 10);
    filterRow->setContentsMargins(0, 0, 0, 0);
    m_warehouseFilter = new QComboBox(this);
    m_warehouseFilter->setObjectName(u"warehouseFilterComboBox"_s);
    m_warehouseFilter->setMinimumWidth(160);
    fillWarehouseFilter();
    // activated is emitted for the user's choices alone, so rebuilding the list in
    // fillWarehouseFilter() does not start another load.
    connect(m_warehouseFilter, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_warehouseFilter->itemData(index);
        // The "전체 창고" entry carries no data, so its invalid variant becomes an empty selection,
        // meaning all warehouses.
        m_selected = id.isValid() ? std::optional(id.toLongLong()) : std::nullopt;
        load();
    });
    filterRow->addWidget(m_warehouseFilter);

    m_lowOnly = new QPushButton(u"안전재고 미달만"_s, this);
    m_lowOnly->setObjectName(u"lowOnlyChip"_s);
    m_lowOnly->setCheckable(true);
    m_lowOnly->setCursor(Qt::PointingHandCursor);
    // The focus border is 1px thicker and the padding 1px smaller, which keeps the chip's size: 1
    // + 14 and 2 + 13 both make 15px at the sides, 1 + 5 and 2 + 4 both make 6px above and below.
    m_lowOnly->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 5px 14px; }"
        "QPushButton:checked { background: %4; color: %5; border-color: %5; }"
        "QPushButton:focus { border: 2px solid %6; padding: 4px 13px; }"_s.arg(
            Theme::css(Role::Surface), Theme::css(Role::TextMuted), Theme::css(Role::InputBorder),
            Theme::css(Role::DangerTint), Theme::css(Role::Danger), Theme::css(Role::Primary)));
    connect(m_lowOnly, &QPushButton::toggled, this, [this](bool on) {
        m_lowOnly->setText(on ? u"✓ 안전재고 미달만"_s : u"안전재고 미달만"_s);
        // Filters the loaded rows; no reload.
        m_model->setLowOnly(on);
        showBody();
    });
    filterRow->addWidget(m_lowOnly);

    m_lowBadge = new QLabel(this);
    m_lowBadge->setObjectName(u"lowStockBadgeLabel"_s);
    m_lowBadge->setStyleSheet(
        u"QLabel { color: %1; border: 1px solid %1; border-radius: 4px; padding: 3px 8px; }"_s.arg(
            Theme::css(Role::Danger)));
    m_lowBadge->hide();
    filterRow->addWidget(m_lowBadge);
    body->addWidget(filters);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(StatePages::progressPage(m_stack));
    QWidget* empty = StatePages::emptyPage(u"▦"_s, QString(), nullptr, m_stack);
    // Found by object name, and showBody() writes to it without a null check, so the empty page
    // must keep a label of this name.
    m_emptyText = empty->findChild<QLabel*>(u"emptyTextLabel"_s);
    m_stack->addWidget(empty);
    auto* card = new Card(m_stack, 0);
    m_table = card->addTable(u"stockDataTable"_s, m_model);
    ExcelExport::addButton(header, m_table, u"재고현황"_s);
    m_stack->addWidget(card);
    body->addWidget(m_stack, 1);
    layout->addLayout(body, 1);

    // Left to the end because load() calls showBody() before its first wait, and that touches the
    // cards, the badge and the stack.
    startFirstLoad(this, [this] { load(); });
}

void InventoryStatusScreen::fillWarehouseFilter()
{
    // Clearing drops the current entry, so the loop picks it again by id from m_selected.
    m_warehouseFilter->clear();
    m_warehouseFilter->addItem(u"전체 창고"_s);
    for (const Warehouse& w : std::as_const(m_warehouses)) {
        m_warehouseFilter->addItem(w.name, w.id.value_or(0));
        // Without the first test, a warehouse with no id would compare equal to an empty
        // selection.
        if (m_selected && w.id == m_selected)
            m_warehouseFilter->setCurrentIndex(m_warehouseFilter->count() - 1);
    }
}

QCoro::Task<> InventoryStatusScreen::load()
{
    QPointer<InventoryStatusScreen> self(this);
    // Taken before the first wait, so a choice made while the warehouses are loading does not
    // change what this run queries.
    const std::optional<qint64> selected = m_selected;
    m_loading = true;
    showBody();
    try {
        // Both results are held in locals until both have arrived; a failure of either leaves the
        // old warehouses and rows together.
        auto warehouses = co_await DbHelper::getWarehouses(true);
        // The sums over the whole history run on the database worker; the window stays responsive.
        auto rows = co_await DbHelper::getStockStatus(selected);
        // The screen may have been destroyed during the waits, in which case no member may be
        // touched any more.
        if (!self)
            co_return;
        m_warehouses = std::move(warehouses);
        fillWarehouseFilter();
        m_model->setRows(std::move(rows));
    } catch (const AppError&) {
        // On failure the code falls through: the loading page gives way to the previous data, and
        // loaded() is still emitted.
        if (!self)
            co_return;
    }
    // Must be cleared before showBody(), which reads it to choose the page.
    m_loading = false;
    showBody();
    emit loaded();
}

void InventoryStatusScreen::showBody()
{
    m_cards->setVisible(!m_loading);
    // Counts the rows before the chip's filter, whereas rowCount() further down counts those left
    // after it.
    const int loaded = int(m_model->loadedRows().size());
    m_cards->card(0)->setValue(QString::number(loaded) + u"건"_s);
    m_cards->card(1)->setValue(QString::number(m_warehouses.size()) + u"개"_s);
    m_cards->card(2)->setValue(QString::number(m_model->lowCount()) + u"건"_s);
    m_lowBadge->setText(u"⚠ "_s + QString::number(m_model->lowCount()) + u"개 품목 안전재고 미달"_s);
    m_lowBadge->setVisible(!m_loading && m_model->lowCount() > 0);
    // With 5 rows loaded, none of them low, and the chip on, rowCount() is 0 but loaded is 5, so
    // the empty page says that no item is short rather than that there is no history.
    m_emptyText->setText(loaded == 0 ? u"입출고 내역이 없습니다."_s : u"안전재고 미달 품목이 없습니다."_s);
    m_stack->setCurrentIndex(m_loading ? Loading : m_model->rowCount() == 0 ? Empty : List);
}
