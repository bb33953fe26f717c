#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPageLayout>
#include <QPointer>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// Printing a business document: the PDF is written into the documents folder first, then the system's print
// dialog is opened and the same page goes to the chosen printer. Failures throw AppError.
namespace DocumentPrint {
QCoro::Task<> print(std::optional<CompanyInfo> company, Document document, QList<DocumentItem> items,
                    QPointer<QWidget> parent = {});

// The system's print dialog titled jobName for paper of the given layout; when the user prints, paint draws the
// pages on the chosen printer.
QCoro::Task<> printWithDialog(QString jobName, QPageLayout layout, std::function<void(QPrinter*)> paint,
                              QPointer<QWidget> parent = {});
} // namespace DocumentPrint
