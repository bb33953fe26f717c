/*
 * Turns what a list shows into a workbook and reports the outcome in a snackbar. A click asks for
 * a path, runExport copies the table into a Sheet on the calling thread, and the writer works on
 * that copy in the pool while the coroutine waits. Table, button and progress dialog can vanish
 * during the wait, so QPointers hold them and are tested again afterwards. The save answer for
 * tests is one shared value that takes the dialog's place.
 */
#include "ui/common/excel_export.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/utils.h"
#include "platform/private_files.h"
#include "widgets/data_table.h"
#include "widgets/screen_header.h"
#include "widgets/snackbar.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {
ExcelExport::SaveAnswer& saveAnswer()
{
    static ExcelExport::SaveAnswer answer;
    return answer;
}

XlsxExport::Cell cellOf(const QModelIndex& index)
{
    XlsxExport::Cell cell;
    const QString shown = index.data(Qt::DisplayRole).toString();
    const QVariant raw = index.data(DataTableModel::RawValueRole);
    const QVariant exported = index.data(DataTableModel::ExportValueRole);
    bool isInteger = false;
    // toLongLong also succeeds on text such as "12", so this flag alone does not make a number;
    // the type test further down keeps a string as text.
    const qint64 value = raw.toLongLong(&isInteger);
    if (exported.isValid()) {
        // The model knows the number behind a text such as "5 개" or "+2".
        cell.value = exported;
        // Empty when the model gives no format, which the writer takes as "#,##0".
        cell.numberFormat = index.data(DataTableModel::ExportFormatRole).toString();
    } else if (shown == u"-"_s) {
        // The lists' dash for "none" is an empty cell, which sums as nothing.
        cell.value = QString();
    } else {
        // A number where the cell shows exactly that number; any other text stays the text it is.
        const bool numeric = isInteger && raw.typeId() != QMetaType::QString &&
                             (shown == fmtNum(value) || shown == QString::number(value));
        // Raw 1500 shown as "1,500" or "1500" goes out as a number; raw 2 shown as "완료" goes out
        // as that text. The writer recognises a number by the qint64 inside the QVariant.
        cell.value = numeric ? QVariant(value) : QVariant(shown);
    }
    const QVariant font = index.data(Qt::FontRole);
    cell.bold = font.isValid() && font.value<QFont>().bold();
    return cell;
}

// Parameters come by value because the coroutine outlives the call: references to the caller's
// strings could dangle once it is suspended.
QCoro::Task<> runExport(QPointer<DataTable> table, QPointer<QPushButton> button, QString screenName, QString path)
{
    if (!table || !button)
        co_return;
    const XlsxExport::Sheet sheet = ExcelExport::snapshot(table, screenName);
    button->setEnabled(false);

    auto* progress = new QProgressDialog(u"엑셀 파일을 저장하고 있습니다..."_s, u"취소"_s, 0, int(sheet.rows.size()),
                                         table->window());
    progress->setObjectName(u"excelExportProgressDialog"_s);
    progress->setWindowTitle(u"엑셀 저장"_s);
    progress->setWindowModality(Qt::WindowModal);
    // The last progress value arrives before the workbook is closed and renamed, so reaching the
    // maximum must not reset or hide the dialog yet.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(300);
    progress->setValue(0);
    QPointer<QProgressDialog> guard(progress);

    QFuture<void> future = XlsxExport::writeInBackground(sheet, path);
    auto* watcher = new QFutureWatcher<void>(progress);
    // Connected before setFuture so that no early signal is missed. Cancel travels through the
    // watcher to the future, which the writer checks after each 1,000 rows: a cancel at row 1,200
    // of 5,000 takes effect after row 2,000.
    QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, progress, &QProgressDialog::setValue);
    QObject::connect(progress, &QProgressDialog::canceled, watcher, &QFutureWatcherBase::cancel);
    watcher->setFuture(future);

    QString failure;
    try {
        co_await future;
    } catch (const AppError& e) {
        failure = e.displayText();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (guard)
        guard->deleteLater();
    if (button)
        button->setEnabled(true);
    if (!table)
        co_return;
    // A cancelled export ends without an exception, so the future itself has to be asked; an error
    // is reported ahead of a cancel.
    if (!failure.isEmpty())
        Snackbar::showFailure(table, u"엑셀 저장 실패: "_s + failure);
    else if (future.isCanceled())
        Snackbar::showFailure(table, u"엑셀 저장을 취소했습니다."_s);
    else
        Snackbar::showSuccess(table, u"엑셀 파일을 저장했습니다: "_s + QDir::toNativeSeparators(path));
}

void chooseAndExport(DataTable* table, QPushButton* button, const QString& screenName)
{
    QString proposed;
    // Caught here because this runs from a click handler, and an exception must not travel into
    // Qt's event loop.
    try {
        proposed = ExcelExport::proposedPath(screenName);
    } catch (const AppError& e) {
        Snackbar::showFailure(table, u"엑셀 저장 실패: "_s + e.displayText());
        return;
    }
    // open() below returns at once, so the choice may come after the table or the button is gone.
    QPointer<DataTable> tableGuard(table);
    QPointer<QPushButton> buttonGuard(button);
    if (const ExcelExport::SaveAnswer& answer = saveAnswer()) {
        const QString chosen = answer(proposed);
        if (!chosen.isEmpty())
            runExport(tableGuard, buttonGuard, screenName, chosen);
        return;
    }
    // The dialog opens in the exports folder, which may not exist yet; it is the owner's, as the data folder is.
    PrivateFiles::makeDir(QFileInfo(proposed).absolutePath());
    auto* dialog = new QFileDialog(table->window(), u"엑셀 저장"_s);
    dialog->setObjectName(u"excelSaveFileDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(u"Excel 통합 문서 (*.xlsx)"_s);
    dialog->setDefaultSuffix(u"xlsx"_s);
    dialog->setDirectory(QFileInfo(proposed).absolutePath());
    dialog->selectFile(QFileInfo(proposed).fileName());
    QObject::connect(dialog, &QFileDialog::fileSelected, table,
                     [tableGuard, buttonGuard, screenName](const QString& file) {
                         if (!file.isEmpty())
                             runExport(tableGuard, buttonGuard, screenName, file);
                     });
    dialog->open();
}
} // namespace

XlsxExport::Sheet ExcelExport::snapshot(const DataTable* table, const QString& sheetName)
{
    XlsxExport::Sheet sheet;
    sheet.name = sheetName;
    const DataTableModel* model = table->tableModel();
    if (!model)
        return sheet;
    QList<int> columns;
    const QHeaderView* header = table->horizontalHeader();
    // Walks the visual order so that dragged columns go out as the user sees them: with logical
    // column 2 moved to the front and 1 hidden, columns 0 to 2 become 2, 0.
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (table->isColumnHidden(column) ||
            !model->headerData(column, Qt::Horizontal, DataTableModel::ColumnExportedRole).toBool())
            continue;
        columns.append(column);
        sheet.headings.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    const int rows = model->rowCount();
    sheet.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QList<XlsxExport::Cell> cells;
        cells.reserve(columns.size());
        for (int column : columns)
            cells.append(cellOf(model->index(row, column)));
        sheet.rows.append(std::move(cells));
    }
    return sheet;
}

// The zero-padded date, year first, makes the files of one screen sort by day.
QString ExcelExport::proposedPath(const QString& screenName, const QDate& day)
{
    return QDir(Paths::dataDir())
        .filePath(u"exports/"_s + screenName + u"_"_s + day.toString(u"yyyyMMdd"_s) + u".xlsx"_s);
}

QPushButton* ExcelExport::addButton(ScreenHeader* header, DataTable* table, const QString& screenName)
{
    auto* button = makeButton(u"엑셀 저장"_s, u"outlined"_s, header);
    button->setObjectName(u"excelExportButton"_s);
    button->setAutoDefault(false);
    header->addTrailingWidget(button);
    // With the button as sender and the table as context, the connection ends when either is
    // destroyed, so the raw pointers are valid whenever the lambda starts.
    QObject::connect(button, &QPushButton::clicked, table,
                     [table, button, screenName] { chooseAndExport(table, button, screenName); });
    return button;
}

void ExcelExport::setSaveAnswerForTests(SaveAnswer answer)
{
    saveAnswer() = std::move(answer);
}
