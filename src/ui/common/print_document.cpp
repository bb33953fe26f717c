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
} // namespace

namespace DocumentPrint {

QCoro::Task<> print(std::optional<CompanyInfo> company, Document document, QList<DocumentItem> items,
                    QPointer<QWidget> parent)
{
    PdfService::writePdf(company, document, items);

    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(PdfService::jobName(document));
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    auto* dialog = new QPrintDialog(printer, parent.data());
    dialog->setWindowTitle(PdfService::jobName(document));
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    dialog->open();
    // The dialog is freed only after the coroutine has resumed: deleted on close, it would be gone before the
    // queued resumption and the print would never finish.
    const auto result = co_await qCoro(dialog, &QDialog::finished);
    dialog->deleteLater();
    if (dialogResult(result) != QDialog::Accepted)
        co_return;
    PdfService::printOn(printer, company, document, items);
}

} // namespace DocumentPrint
