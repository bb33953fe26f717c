#include "ui/common/print_document.h"

#include "services/output/pdf_service.h"

#include <QCoroSignal>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// Older QCoro hands a signal's argument over in an optional, newer ones directly.
[[maybe_unused]] int dialogResult(const std::optional<int>& result)
{
    return result.value_or(QDialog::Rejected);
}
[[maybe_unused]] int dialogResult(int result)
{
    return result;
}

// A print dialog for an A4 printer of that layout, opened window-modally; the printer goes with the dialog.
QPrintDialog* openDialog(const QString& jobName, const QPageLayout& layout, QWidget* parent)
{
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    auto* dialog = new QPrintDialog(printer, parent);
    dialog->setWindowTitle(jobName);
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    dialog->open();
    return dialog;
}
} // namespace

namespace DocumentPrint {

QCoro::Task<> print(std::optional<CompanyInfo> company, Document document, QList<DocumentItem> items,
                    QPointer<QWidget> parent)
{
    PdfService::writePdf(company, document, items);
    QPrintDialog* dialog =
        openDialog(PdfService::jobName(document),
                   QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), parent.data());
    // The dialog is freed only after the coroutine has resumed: deleted on close, it would be gone before the
    // queued resumption and the print would never finish.
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    if (dialogResult(result) != QDialog::Accepted)
        co_return;
    PdfService::printOn(dialog->printer(), company, document, items);
}

QCoro::Task<> printWithDialog(QString jobName, QPageLayout layout, std::function<void(QPrinter*)> paint,
                              QPointer<QWidget> parent)
{
    QPrintDialog* dialog = openDialog(jobName, layout, parent.data());
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    if (dialogResult(result) != QDialog::Accepted)
        co_return;
    paint(dialog->printer());
}

} // namespace DocumentPrint
