/*
 * Shows the documents of one type on a stack of three pages and runs the actions on them. load()
 * fetches the rows, hands them to the model and picks the page; a row's icon arrives in
 * onAction(), which starts the matching coroutine, and the create button starts openForm(), whose
 * dialog leads to store(). Storing, issuing and deleting end in another load(), so the table is
 * refreshed from the database and not patched in place. Each coroutine guards itself with a
 * QPointer, because the screen can be destroyed while a database call is pending.
 */
#include "ui/documents/documents_screen.h"

#include "core/errors.h"
#include "db/db_helper.h"
#include "ui/common/excel_export.h"
#include "ui/common/first_load.h"
#include "ui/common/print_document.h"
#include "ui/documents/document_detail_dialog.h"
#include "ui/documents/document_form_dialog.h"
#include "ui/documents/document_table_model.h"
#include "widgets/card.h"
#include "widgets/data_table.h"
#include "widgets/dialog_write.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// The values are stack indexes, so the constructor must add the pages in this order.
enum Page { LoadingPage, EmptyPage, TablePage };
}

DocumentsScreen::DocumentsScreen(const QString& docType, QWidget* parent)
    : QWidget(parent), m_docType(docType), m_model(new DocumentTableModel(this))
{
    setObjectName(u"documentsScreen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ScreenHeader(docType, docType + u" 목록을 조회합니다."_s, this);
    auto* create = header->addButton(docType + u" 작성"_s, u"filled"_s, u"createDocumentButton"_s);
    connect(create, &QPushButton::clicked, this, [this] { openForm(); });
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    auto* loadingPage = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* progress = new QProgressBar(loadingPage);
    progress->setObjectName(u"loadingProgressBar"_s);
    // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator without a
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    m_stack->addWidget(loadingPage);

    auto* emptyPage = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch(1);
    auto* icon = new QLabel(emptyPage);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    auto* emptyText = new QLabel(docType + u"이(가) 없습니다."_s, emptyPage);
    emptyText->setObjectName(u"emptyLabel"_s);
    emptyText->setProperty("role", u"emptyText"_s);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(icon);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch(1);
    m_stack->addWidget(emptyPage);

    auto* tablePage = new QWidget(m_stack);
    auto* tableLayout = new QVBoxLayout(tablePage);
    tableLayout->setContentsMargins(24, 16, 24, 16);
    auto* card = new Card(tablePage, 0);
    m_table = card->addTable(u"documentDataTable"_s, m_model);
    // Comes after the table is made, since the export button in the header needs it.
    ExcelExport::addButton(header, m_table, docType);
    connect(m_table, &DataTable::actionTriggered, this, &DocumentsScreen::onAction);
    tableLayout->addWidget(card, 1);
    m_stack->addWidget(tablePage);
    layout->addWidget(m_stack, 1);

    // Comes last, because load() switches the pages of m_stack and fills m_model.
    startFirstLoad(this, [this] { load(); });
}

DocumentsScreen::Body DocumentsScreen::body() const
{
    switch (m_stack->currentIndex()) {
    case EmptyPage:
        return Body::Empty;
    case TablePage:
        return Body::Table;
    default:
        return Body::Loading;
    }
}

QCoro::Task<> DocumentsScreen::load()
{
    // Becomes null when the screen is destroyed during the wait. After a co_await it must be
    // tested before any member is used.
    QPointer<DocumentsScreen> self(this);
    m_stack->setCurrentIndex(LoadingPage);
    try {
        auto documents = co_await DbHelper::getDocuments(m_docType);
        if (!self)
            co_return;
        m_model->setDocuments(std::move(documents));
        // The page is chosen from the row count after the model took the list, so an empty result
        // shows the text and not a bare table.
        m_stack->setCurrentIndex(m_model->rowCount() == 0 ? EmptyPage : TablePage);
        emit loaded();
    } catch (const AppError&) {
        // The list keeps its previous rows.
    }
}

void DocumentsScreen::onAction(int row, int action)
{
    const Document* found = m_model->documentAt(row);
    // A row out of range gives nullptr, and a document without an id cannot be addressed in the
    // database. The coroutines below dereference the id unchecked and rely on this test.
    if (!found || !found->id)
        return;
    // A copy, as the pointer leads into the model's list, which a later load() replaces.
    const Document document = *found;
    switch (action) {
    case DocumentTableModel::Detail:
        showDetail(document);
        break;
    case DocumentTableModel::Issue:
        // The status is tested here too, so an issue action on an issued document does nothing
        // even if it arrives.
        if (document.status != u"발행"_s)
            issue(document);
        break;
    case DocumentTableModel::Print:
        print(document);
        break;
    case DocumentTableModel::Delete:
        confirmAndDelete(document);
        break;
    default:
        break;
    }
}

QCoro::Task<> DocumentsScreen::openForm()
{
    QPointer<DocumentsScreen> self(this);
    std::optional<CompanyInfo> company;
    try {
        company = co_await DbHelper::getCompanyInfo();
    } catch (const AppError&) {
        // Without a readable profile the document is written without the supplier box.
    }
    // Reached with or without a profile; an empty optional is passed on to the dialog.
    if (!self)
        co_return;
    auto* dialog = new DocumentFormDialog(m_docType, company, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // store() takes a QPointer, made from the raw pointer on each call, so it notices when the
    // dialog deletes itself on closing.
    connect(dialog, &DocumentFormDialog::saveRequested, this, [this, dialog] { store(dialog); });
    dialog->open();
    emit formOpened(dialog);
}

// Draws the number and stores the document in one step; the list reloads even when the dialog was closed
// while the store ran, so a saved document always shows up.
QCoro::Task<> DocumentsScreen::store(QPointer<DocumentFormDialog> dialog)
{
    if (!dialog)
        co_return;
    // Two guards with separate lives: the dialog may close while the write runs and the screen may
    // go too.
    QPointer<DocumentsScreen> self(this);
    // The document and its lines are read from the form before the first suspension, so the dialog
    // may vanish afterwards without affecting what is stored.
    const QFuture<void> write(DbHelper::insertNumberedDocument(dialog->buildDocument(), dialog->buildItems()));
    const bool stored = co_await runDialogWrite(this, dialog, write, u"저장하지 못했습니다."_s);
    if (stored && self)
        load();
}

QCoro::Task<> DocumentsScreen::showDetail(Document document)
{
    QPointer<DocumentsScreen> self(this);
    try {
        // The document was passed by value and lives in the coroutine frame, so its id and texts
        // stay valid after the wait. A caller must pass one that has an id.
        const auto items = co_await DbHelper::getDocumentItems(*document.id);
        if (!self)
            co_return;
        auto* dialog = new DocumentDetailDialog(document, items, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, e.displayText());
    }
}

QCoro::Task<> DocumentsScreen::issue(Document document)
{
    QPointer<DocumentsScreen> self(this);
    try {
        co_await DbHelper::updateDocumentStatus(*document.id);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"발행 처리하지 못했습니다: "_s + e.message());
        // Leaves without a reload, since a failed update changed nothing the list should show.
        co_return;
    }
    if (self)
        load();
}

QCoro::Task<> DocumentsScreen::print(Document document)
{
    QPointer<DocumentsScreen> self(this);
    try {
        const auto items = co_await DbHelper::getDocumentItems(*document.id);
        // Items and profile are both fetched before printing starts; if either read fails, the
        // handler below reports it and nothing is printed.
        const auto company = co_await DbHelper::getCompanyInfo();
        if (!self)
            co_return;
        co_await DocumentPrint::print(company, document, items, this);
    } catch (const AppError& e) {
        if (self)
            Snackbar::showFailure(this, u"인쇄 오류: "_s + e.displayText());
    }
}

QCoro::Task<> DocumentsScreen::confirmAndDelete(Document document)
{
    QPointer<DocumentsScreen> self(this);
    // Taken out as a plain number so that the delete callback holds its own copy.
    const qint64 id = *document.id;
    const bool deleted =
        co_await runConfirmedDelete(this, u"삭제 확인"_s, document.doc_no + u" 을(를) 삭제하시겠습니까?"_s,
                                    [id] { return DbHelper::deleteDocument(id); });
    // Anything but a true result leaves the list as it is.
    if (deleted && self)
        load();
}
