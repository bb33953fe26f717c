#pragma once

#include "core/models.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class QWidget;

// Printing a business document: the PDF is written into the documents folder first, then the system's print
// dialog is opened and the same page goes to the chosen printer. Failures throw AppError.
namespace DocumentPrint {
QCoro::Task<> print(std::optional<CompanyInfo> company, Document document, QList<DocumentItem> items,
                    QPointer<QWidget> parent = {});
} // namespace DocumentPrint
