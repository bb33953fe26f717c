#include "services/output/xlsx_export.h"

#include "core/errors.h"
#include "core/utils.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPromise>
#include <QtConcurrent>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
using XlsxExport::Cell;

// Excel keeps 15 significant digits; larger amounts are written as their text so that no won is lost.
constexpr qint64 exactLimit = 999'999'999'999'999;
// Excel's longest cell text.
constexpr qsizetype maxCellText = 32767;
constexpr double maxWidth = 80;

bool isNumber(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong;
}

QString cellText(const Cell& cell)
{
    if (!isNumber(cell.value))
        return cell.value.toString();
    const qint64 n = cell.value.toLongLong();
    // What the format adds to the digits: a sign, a unit.
    if (cell.numberFormat == XlsxExport::signedFormat())
        return (n > 0 ? u"+"_s : QString()) + fmtNum(n);
    if (cell.numberFormat.startsWith(u"#,##0\""_s))
        return fmtNum(n) + cell.numberFormat.mid(6).remove(u'"');
    return fmtNum(n);
}

// Wide (Hangul, CJK, full-width) characters take about two digits' width.
double displayWidth(const QString& text)
{
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw AppError(u"엑셀 파일을 쓰지 못했습니다: "_s + QString::fromUtf8(lxw_strerror(error)));
}
} // namespace

QString XlsxExport::unitFormat(const QString& unit)
{
    if (unit.isEmpty())
        return {};
    // Inside the quotes every character stands for itself except the quote, which closes them.
    QString quoted = unit;
    quoted.replace(u'"', u"\"\\\"\""_s);
    return u"#,##0\" "_s + quoted + u"\""_s;
}

QString XlsxExport::signedFormat()
{
    return u"+#,##0;-#,##0;0"_s;
}

QString XlsxExport::sheetName(const QString& wanted)
{
    QString name = wanted;
    for (QChar& c : name) {
        if (u"[]:*?/\\"_s.contains(c))
            c = u'_';
    }
    name = name.left(31);
    // A sheet name may not start or end with an apostrophe either.
    while (name.startsWith(u'\'') || name.endsWith(u'\''))
        name = name.startsWith(u'\'') ? name.mid(1) : name.chopped(1);
    return name.isEmpty() ? u"Sheet1"_s : name;
}

QList<double> XlsxExport::columnWidths(const Sheet& sheet)
{
    QList<double> widths;
    for (const QString& heading : sheet.headings)
        widths.append(displayWidth(heading));
    for (const auto& row : sheet.rows) {
        for (qsizetype c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(cellText(row.at(c))));
    }
    // A little air on both sides, and a ceiling so one long memo does not push the rest out of sight.
    for (double& w : widths)
        w = std::min(w + 2, maxWidth);
    return widths;
}

void XlsxExport::write(const Sheet& sheet, const QString& path, const std::function<bool(qsizetype)>& progress)
{
    const QFileInfo target(path);
    // A folder made for the file is as private as the file; one that is there keeps its rights.
    if (!target.absoluteDir().exists() && !PrivateFiles::makeDir(target.absolutePath()))
        throw AppError(u"폴더를 만들 수 없습니다: "_s + QDir::toNativeSeparators(target.absolutePath()));
    // Written beside the target and renamed at the end: a failed or stopped export leaves any older file intact.
    const QString partial = target.absoluteFilePath() + u".part"_s;
    QFile::remove(partial);
    // The writer fills the file it finds and keeps its rights, so it starts as the owner's alone.
    if (!PrivateFiles::createEmpty(partial))
        throw AppError(u"엑셀 파일을 만들 수 없습니다: "_s + QDir::toNativeSeparators(path));
    auto removePartial = qScopeGuard([&] { QFile::remove(partial); });

    {
        const QByteArray tempDir = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options{};
        // Rows go to a temporary file as they are written, so 100,000 rows need little memory.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tempDir.constData());
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
            workbook_new_opt(QFile::encodeName(partial).constData(), &options));
        if (!workbook)
            throw AppError(u"엑셀 파일을 만들 수 없습니다: "_s + QDir::toNativeSeparators(path));
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), sheetName(sheet.name).toUtf8().constData());
        if (!worksheet)
            throw AppError(u"엑셀 시트를 만들 수 없습니다."_s);

        lxw_format* bold = workbook_add_format(workbook.get());
        format_set_bold(bold);
        // One format per number format and weight, made when first needed.
        QHash<std::pair<QString, bool>, lxw_format*> numberFormats;
        auto numberFormat = [&](const Cell& cell) {
            const QString code = cell.numberFormat.isEmpty() ? u"#,##0"_s : cell.numberFormat;
            lxw_format*& format = numberFormats[{code, cell.bold}];
            if (!format) {
                format = workbook_add_format(workbook.get());
                format_set_num_format(format, code.toUtf8().constData());
                if (cell.bold)
                    format_set_bold(format);
            }
            return format;
        };

        const QList<double> widths = columnWidths(sheet);
        for (qsizetype c = 0; c < widths.size(); ++c)
            check(worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr));
        worksheet_freeze_panes(worksheet, 1, 0);

        for (qsizetype c = 0; c < sheet.headings.size(); ++c)
            check(worksheet_write_string(worksheet, 0, lxw_col_t(c), sheet.headings.at(c).toUtf8().constData(), bold));

        for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows.at(r);
            const auto excelRow = lxw_row_t(r + 1);
            for (qsizetype c = 0; c < row.size(); ++c) {
                const Cell& cell = row.at(c);
                const auto col = lxw_col_t(c);
                if (isNumber(cell.value) && qAbs(cell.value.toLongLong()) <= exactLimit) {
                    check(worksheet_write_number(worksheet, excelRow, col, double(cell.value.toLongLong()),
                                                 numberFormat(cell)));
                } else {
                    const QString text = cellText(cell).left(maxCellText);
                    if (!text.isEmpty())
                        check(worksheet_write_string(worksheet, excelRow, col, text.toUtf8().constData(),
                                                     cell.bold ? bold : nullptr));
                }
            }
            if (progress && (r % 1000 == 999 || r + 1 == sheet.rows.size()) && !progress(r + 1))
                return;
        }
        check(workbook_close(workbook.release()));
    }

    QString error = u"디스크에 쓸 수 없습니다"_s;
    if (!PrivateFiles::syncFile(partial) || !PrivateFiles::replace(partial, path, &error))
        throw AppError(u"엑셀 파일을 저장할 수 없습니다: "_s + QDir::toNativeSeparators(path) + u" ("_s + error +
                       u")"_s);
    removePartial.dismiss();
    PrivateFiles::syncDir(target.absolutePath());
}

QFuture<void> XlsxExport::writeInBackground(Sheet sheet, QString path)
{
    return QtConcurrent::run(
        [](QPromise<void>& promise, const Sheet& rows, const QString& target) {
            promise.setProgressRange(0, int(rows.rows.size()));
            write(rows, target, [&promise](qsizetype written) {
                promise.setProgressValue(int(written));
                return !promise.isCanceled();
            });
        },
        std::move(sheet), std::move(path));
}
