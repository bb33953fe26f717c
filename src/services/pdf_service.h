#pragma once

#include "core/models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

// One business document on A4 paper: the two-copy deposit receipt for "입금표", the general layout for every
// other type. The PDF is always written into the documents folder; printing hands the same page to the
// system's print dialog. Failures throw AppError.
class PdfService {
public:
    // The PDF bytes of the document; more than one page only when the items do not fit on one.
    static QByteArray renderPdf(const std::optional<CompanyInfo>& company, const Document& document,
                                const QList<DocumentItem>& items);
    // Renders and writes the file; returns its full path.
    static QString writePdf(const std::optional<CompanyInfo>& company, const Document& document,
                            const QList<DocumentItem>& items);
    // Writes the file, then opens the print dialog and prints the same page to the chosen printer.
    static QCoro::Task<> printDocument(std::optional<CompanyInfo> company, Document document, QList<DocumentItem> items,
                                       QPointer<QWidget> parent = {});

    // The file name of a print: type, number and time stamp, with every character a file name cannot hold,
    // or that could leave the folder, replaced by "_".
    static QString fileName(const Document& document, const QDateTime& when);
};
