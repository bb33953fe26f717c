/*
 * Builds the shared body of a list screen and switches it between three stacked pages: progress,
 * empty and list. The constructor queues the first load. load() waits for the subclass's fetch()
 * to fill the model, then showBody() picks the page from m_loading and the model's row count.
 * store() and confirmAndRemove() run a write and start load() again if it went through. The
 * coroutines hold a QPointer to the screen, which may be destroyed while they wait.
 */
#include "ui/common/master_list_screen.h"

#include "core/errors.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"
#include "widgets/state_pages.h"

#include <QCoroFuture>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Indexes into m_stack: the order here must match the order in which the constructor adds the
// pages.
enum Page { Loading, Empty, List };
}

MasterListScreen::MasterListScreen(const Texts& texts, DataTableModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(texts.objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(texts.title, texts.subtitle, this);
    auto* create = header->addButton(texts.createText, u"filled"_s, texts.createButtonName);
    connect(create, &QPushButton::clicked, this, [this] { openNewForm(); });
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(StatePages::progressPage(m_stack));
    auto* first = makeButton(texts.firstText, u"filled"_s);
    first->setObjectName(texts.firstButtonName);
    connect(first, &QPushButton::clicked, this, [this] { openNewForm(); });
    m_stack->addWidget(StatePages::emptyPage(texts.emptyGlyph, texts.emptyText, first, m_stack));
    auto* listPage = new QWidget(m_stack);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(listPage, 0);
    m_table = card->addTable(texts.tableName, m_model);
    ExcelExport::addButton(header, m_table, texts.screenName);
    connect(m_table, &DataTable::actionTriggered, this, [this](int row, int action) { onAction(row, action); });
    listLayout->addWidget(card, 1);
    m_stack->addWidget(listPage);
    layout->addWidget(m_stack, 1);

    // load() calls the pure virtual fetch(), so it must not run before the subclass is fully
    // constructed; queued, it starts from the event loop.
    startFirstLoad(this, [this] { load(); });
}

void MasterListScreen::showBody()
{
    // Loading goes before the row count, so a reload of a filled list shows the progress page too.
    m_stack->setCurrentIndex(m_loading ? Loading : m_model->rowCount() == 0 ? Empty : List);
}

QCoro::Task<> MasterListScreen::load()
{
    QPointer<MasterListScreen> self(this);
    m_loading = true;
    showBody();
    try {
        co_await fetch();
    } catch (const AppError&) {
        // Nothing is shown for a failed list load; the list keeps what it had.
    }
    // After the wait the screen may be gone, so no member is touched before this check.
    if (!self)
        co_return;
    m_loading = false;
    showBody();
    emit loaded();
}

QCoro::Task<> MasterListScreen::store(QPointer<QDialog> dialog, QFuture<void> write)
{
    QPointer<MasterListScreen> self(this);
    const bool stored = co_await runDialogWrite(this, dialog, write, u"저장하지 못했습니다."_s);
    // The reload is started but not awaited: this task ends while load() may still be reading.
    if (stored && self)
        load();
}

QCoro::Task<> MasterListScreen::confirmAndRemove(QString title, QString question, std::function<QFuture<void>()> remove)
{
    QPointer<MasterListScreen> self(this);
    const bool deleted = co_await runConfirmedDelete(this, std::move(title), std::move(question), std::move(remove));
    if (deleted && self)
        load();
}
