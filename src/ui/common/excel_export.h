#pragma once

#include "services/output/xlsx_export.h"

#include <QDate>
#include <QString>
#include <functional>

class DataTable;
class QPushButton;
class ScreenHeader;

// The "엑셀 저장" button of the list screens: a save dialog proposing
// <documents>/Quorvan/exports/<screen>_<yyyyMMdd>.xlsx, then the rows and columns the table shows written on a worker
// thread, with a progress dialog that can stop it.
namespace ExcelExport {
// What the table shows: its visible columns without the button columns and decorations, its rows (none for the
// placeholder), each cell as its number where the text shows one (with a unit or a sign in the number format), empty
// for the dash of "none", and otherwise as its text.
XlsxExport::Sheet snapshot(const DataTable* table, const QString& sheetName);
QString proposedPath(const QString& screenName, const QDate& day = QDate::currentDate());

// Adds the button at the right end of the header; screenName names the sheet and the proposed file.
QPushButton* addButton(ScreenHeader* header, DataTable* table, const QString& screenName);

// Tests answer the save dialog here: given the proposed path, the chosen one, or "" for cancel. Empty to undo.
using SaveAnswer = std::function<QString(const QString& proposedPath)>;
void setSaveAnswerForTests(SaveAnswer answer);
} // namespace ExcelExport
