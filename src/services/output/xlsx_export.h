#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Writes one table into an .xlsx workbook through libxlsxwriter: a bold heading row, numbers as numbers with
// "#,##0", text as text, columns wide enough for their content, the heading row frozen.
namespace XlsxExport {
struct Cell {
    QVariant value; // qint64: a number; anything else: its text (an empty text leaves the cell empty)
    bool bold = false;
    QString numberFormat; // for a number: Excel's number format; empty for "#,##0"
};

// Number formats for figures that carry more than digits on screen, so the cell stays a number that sums.
// A quantity shown with its unit ("5 개"): the unit is part of the format.
QString unitFormat(const QString& unit);
// A movement shown with its sign ("+2", "-2").
QString signedFormat();

// A copy of what a list shows, taken on the window's thread and handed to the writer.
struct Sheet {
    QString name; // the sheet's tab; characters a sheet name may not hold are replaced, long names cut
    QStringList headings;
    QList<QList<Cell>> rows;
};

// The name Excel accepts for a sheet: no []:*?/\, at most 31 characters, never empty.
QString sheetName(const QString& wanted);
// Column widths in Excel's character units: the widest of heading and cells, Hangul counting double.
QList<double> columnWidths(const Sheet& sheet);

// Writes the workbook to path, replacing the file only once it is complete. progress is called with the rows
// written so far and stops the export when it answers false; nothing is left behind then. Throws AppError.
void write(const Sheet& sheet, const QString& path, const std::function<bool(qsizetype written)>& progress = {});
// write() on a thread of the global pool; the future reports rows written (range 0 to the row count) and may be
// cancelled.
QFuture<void> writeInBackground(Sheet sheet, QString path);
} // namespace XlsxExport
