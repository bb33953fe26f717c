#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;

// One partner's ledger on A4 landscape, as many pages as its rows need: every page repeats the heading (company,
// partner, period) and the table's heading row. It draws with the documents' typeface and canvas. Failures throw
// AppError.
namespace LedgerPdf {
struct Sheet {
    QString companyName;
    QString partnerName, partnerBizNo;
    QString from, to;
    QStringList headings;
    QList<double> widths;     // relative column widths, one per heading
    QList<bool> rightAligned; // per column
    QList<QStringList> rows;  // the cells' texts as the screen shows them
    QList<bool> emphasised;   // per row: bold on the grey band (opening and closing rows)
};

// The rows on each page, by index into sheet.rows, as the layout places them.
QList<QList<int>> pages(const Sheet& sheet);
QByteArray render(const Sheet& sheet);
// Renders and writes the file into the documents folder; returns its full path.
QString write(const Sheet& sheet);
void printOn(QPrinter* printer, const Sheet& sheet);
QString jobName(const Sheet& sheet);
// "거래처원장_" + partner + "_" + from + "_" + to + "_" + time stamp + ".pdf", with characters a file name cannot
// hold replaced by "_".
QString fileName(const Sheet& sheet, const QDateTime& when);
} // namespace LedgerPdf
