#pragma once

#include "core/models.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QPrinter;

// One business document on A4 paper: the two-copy deposit receipt for "입금표", the general layout for every
// other type. The PDF is always written into the documents folder; printing paints the same page on a printer.
// Failures throw AppError.
class PdfService {
public:
    // The PDF bytes of the document; more than one page only when the items do not fit on one.
    static QByteArray renderPdf(const std::optional<CompanyInfo>& company, const Document& document,
                                const QList<DocumentItem>& items);
    // Renders and writes the file; returns its full path.
    static QString writePdf(const std::optional<CompanyInfo>& company, const Document& document,
                            const QList<DocumentItem>& items);
    // Paints the same pages on a printer the caller has set up (A4, full page).
    static void printOn(QPrinter* printer, const std::optional<CompanyInfo>& company, const Document& document,
                        const QList<DocumentItem>& items);
    // The title of a print job and of the PDF: type and number.
    static QString jobName(const Document& document);

    // Prints of the four document types that an earlier version left readable by others in the documents folder
    // become the owner's alone; the user's other files there are not touched. Safe on any thread.
    static void restrictEarlierPrints();

    // The file name of a print: type, number and time stamp, with every character a file name cannot hold,
    // or that could leave the folder, replaced by "_".
    static QString fileName(const Document& document, const QDateTime& when);
};
