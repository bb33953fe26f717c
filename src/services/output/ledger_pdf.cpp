/*
 * Lays out a partner ledger as a table on landscape A4 pages and delivers it as PDF bytes, as a
 * file in the documents folder or on a printer. Layout does the measuring and drawing for all of
 * these: paginate() distributes the rows over pages, and paint() draws what paginate() decided.
 * All coordinates are points, 72 to the inch, and each output sets up its painter so that this
 * unit holds. Because row heights come from font metrics, even counting the pages needs a live
 * painter.
 */
#include "services/output/ledger_pdf.h"

#include "core/errors.h"
#include "core/paths.h"
#include "services/output/pdf_canvas.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <numeric>

using namespace Qt::Literals::StringLiterals;
using PdfCanvas::Canvas;
using PdfCanvas::Styles;

namespace {
// A4 landscape in points: eleven columns of amounts need the width.
constexpr double pageWidth = 841.89;
constexpr double pageHeight = 595.28;
// The margins leave a table width of 785.89 and a lower edge at 565.28 points.
constexpr double left = 28, top = 30, width = pageWidth - 56, bottom = pageHeight - 30;
constexpr double cellPadding = 4;

const QColor headerBand(0xEE, 0xEE, 0xEE);
const QColor labelColor(0x61, 0x61, 0x61);

// Keeps references to the canvas, its styles and the sheet, so all three must outlive it.
class Layout {
public:
    Layout(Canvas& canvas, const LedgerPdf::Sheet& sheet) : c(canvas), s(canvas.styles()), m_sheet(sheet)
    {
        const double sum = std::accumulate(sheet.widths.cbegin(), sheet.widths.cend(), 0.0);
        // The sheet's widths are relative weights: 1, 1 and 2 share 785.89 points as about 196.47,
        // 196.47 and 392.95. If they sum to zero, the columns get zero width instead of a division
        // by zero.
        for (double w : sheet.widths)
            m_widths.append(sum > 0 ? width * w / sum : 0);
    }

    // Rows per page: each page gets the page heading and the table's heading row first.
    QList<QList<int>> paginate() const
    {
        // Starts with one empty page, so a sheet without rows still prints its headings.
        QList<QList<int>> out{{}};
        // Must add up to the height that paint() uses before the first row; otherwise the rows run
        // into the footer or break too early.
        const double start = top + headingHeight() + rowHeight(m_sheet.headings, s.bold);
        const double end = bottom - footerHeight();
        double y = start;
        for (int i = 0; i < m_sheet.rows.size(); ++i) {
            const double h = rowHeight(m_sheet.rows.at(i), fontOf(i));
            // A row that does not fit opens a new page, unless the current page is still empty: a
            // row taller than a page would otherwise leave a blank one before it.
            if (y + h > end && !out.last().isEmpty()) {
                out.append(QList<int>());
                y = start;
            }
            out.last().append(i);
            y += h;
        }
        return out;
    }

    void paint()
    {
        // The page count has to be known before the first page is drawn, because each footer shows
        // it, as in "1 / 3".
        const QList<QList<int>> pageRows = paginate();
        for (int page = 0; page < pageRows.size(); ++page) {
            // The device already stands on its first page, so a new one is asked for only from the
            // second on.
            if (page > 0)
                c.newPage();
            double y = pageHeading(top);
            y = row(y, m_sheet.headings, s.bold, true, true);
            for (int i : pageRows.at(page))
                y = row(y, m_sheet.rows.at(i), fontOf(i), m_sheet.emphasised.value(i), false);
            const QString number = u"%1 / %2"_s.arg(page + 1).arg(pageRows.size());
            c.text(QRectF(left, bottom - footerHeight(), width, footerHeight()), Qt::AlignHCenter | Qt::AlignBottom,
                   s.base, number, labelColor);
        }
    }

private:
    // Used for measuring and for drawing alike, since bold text may wrap differently and change
    // the row height.
    const QFont& fontOf(int row) const { return m_sheet.emphasised.value(row) ? s.bold : s.base; }

    QString partnerLine() const
    {
        QString text = u"거래처: "_s + m_sheet.partnerName;
        if (!m_sheet.partnerBizNo.isEmpty())
            text += u" ("_s + m_sheet.partnerBizNo + u")"_s;
        return text;
    }

    // Repeats the steps of pageHeading(): title line, 6 points, base line, 8 points. A change to
    // one needs the same change in the other.
    double headingHeight() const { return c.lineHeight(s.title) + 6 + c.lineHeight(s.base) + 8; }
    double footerHeight() const { return c.lineHeight(s.base) + 4; }

    double pageHeading(double y)
    {
        const double th = c.lineHeight(s.title);
        c.text(QRectF(left, y, width, th), Qt::AlignHCenter | Qt::AlignTop, s.title, u"거래처원장"_s);
        y += th + 6;
        const double lh = c.lineHeight(s.base);
        // The company, partner and period share this one line, placed left, centre and right.
        const QRectF line(left, y, width, lh);
        c.text(line, Qt::AlignLeft | Qt::AlignTop, s.bold, m_sheet.companyName);
        c.text(line, Qt::AlignHCenter | Qt::AlignTop, s.base, partnerLine());
        c.text(line, Qt::AlignRight | Qt::AlignTop, s.base, u"기간: "_s + m_sheet.from + u" ~ "_s + m_sheet.to);
        return y + lh + 8;
    }

    // The tallest wrapped cell sets the height, and a row of empty cells still gets one text line.
    // Cells beyond the last column are not measured, just as row() does not draw them.
    double rowHeight(const QStringList& cells, const QFont& font) const
    {
        double h = c.lineHeight(font);
        for (int i = 0; i < cells.size() && i < m_widths.size(); ++i) {
            // Text wraps within the column less the padding on both sides, so a 100-point column
            // wraps at 92, matching the inner box in row().
            if (!cells.at(i).isEmpty())
                h = std::max(h, c.wrappedHeight(font, cells.at(i), m_widths.at(i) - 2 * cellPadding));
        }
        return h + 2 * cellPadding;
    }

    // Draws one table row and returns the y where the next one begins.
    double row(double y, const QStringList& cells, const QFont& font, bool band, bool heading)
    {
        const double h = rowHeight(cells, font);
        double x = left;
        // Runs over the columns, not the cells, so a row with too few cells still gets all its
        // frames.
        for (int i = 0; i < m_widths.size(); ++i) {
            const QRectF cell(x, y, m_widths.at(i), h);
            // Filled first, because later drawing covers earlier drawing and would hide the frame
            // and text.
            if (band)
                c.painter().fillRect(cell, headerBand);
            c.frame(cell, Qt::black, 0.5);
            const int align =
                heading ? Qt::AlignHCenter : (m_sheet.rightAligned.value(i) ? Qt::AlignRight : Qt::AlignLeft);
            c.text(cell.adjusted(cellPadding, cellPadding, -cellPadding, -cellPadding), align | Qt::AlignVCenter, font,
                   cells.value(i));
            x += m_widths.at(i);
        }
        return y + h;
    }

    Canvas& c;
    const Styles& s;
    const LedgerPdf::Sheet& m_sheet;
    QList<double> m_widths;
};

QPageLayout landscapeA4()
{
    // The page margins are zero because the layout keeps its own borders.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF());
}

// Pagination needs the same metrics as the page: a PDF device at 72 dpi measures like the one that paints.
template <typename Fn> auto withPdfCanvas(QIODevice* device, const QString& title, Fn&& fn)
{
    QPdfWriter writer(device);
    writer.setResolution(72);
    writer.setPageLayout(landscapeA4());
    writer.setTitle(title);
    writer.setCreator(u"Quorvan"_s);
    // Declared after the writer, so that it is destroyed first if the callback throws.
    QPainter painter;
    if (!painter.begin(&writer))
        throw AppError(u"PDF를 만들 수 없습니다"_s);
    painter.setRenderHint(QPainter::Antialiasing);
    const Styles styles(PdfCanvas::printFamily(), 72);
    Canvas canvas(painter, styles, [&writer] { writer.newPage(); });
    auto result = fn(canvas);
    // Ending the painter completes the document in the device, so the bytes may be read only after
    // this.
    painter.end();
    return result;
}
} // namespace

namespace LedgerPdf {

QString jobName(const Sheet& sheet)
{
    return u"거래처원장_"_s + sheet.partnerName;
}

QString fileName(const Sheet& sheet, const QDateTime& when)
{
    QString name =
        jobName(sheet) + u"_"_s + sheet.from + u"_"_s + sheet.to + u"_"_s + when.toString(u"yyyyMMdd_HHmmss"_s);
    // The whole name is cleaned, the partner's part included: a partner "A/B" becomes "A_B" and
    // cannot act as a folder.
    static const QString forbidden = u"/\\:*?\"<>|"_s;
    for (QChar& ch : name) {
        if (forbidden.contains(ch) || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u'_';
    }
    return name + u".pdf"_s;
}

QList<QList<int>> pages(const Sheet& sheet)
{
    PdfCanvas::printFamily();
    // The PDF written here is thrown away; it exists only to give the pagination real font
    // metrics.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    return withPdfCanvas(&scratch, jobName(sheet), [&](Canvas& canvas) { return Layout(canvas, sheet).paginate(); });
}

QByteArray render(const Sheet& sheet)
{
    // The typeface is checked before anything is drawn, so a missing file fails cleanly.
    PdfCanvas::printFamily();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    withPdfCanvas(&buffer, jobName(sheet), [&](Canvas& canvas) {
        Layout(canvas, sheet).paint();
        return true;
    });
    return bytes;
}

QString write(const Sheet& sheet)
{
    // Rendered before the folder or file is touched, so a failed rendering leaves nothing on disk.
    const QByteArray bytes = render(sheet);
    const QDir folder(Paths::documentsDir());
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw AppError(u"문서 폴더를 만들 수 없습니다: "_s + QDir::toNativeSeparators(folder.path()));
    const QString path = folder.filePath(fileName(sheet, QDateTime::currentDateTime()));
    // QSaveFile writes to a temporary file and puts it under the final name only on commit, so a
    // failed write leaves no half-finished PDF there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(u"PDF 파일을 저장할 수 없습니다: "_s + QDir::toNativeSeparators(path) + u" ("_s +
                       file.errorString() + u")"_s);
    return path;
}

void printOn(QPrinter* printer, const Sheet& sheet)
{
    const QString family = PdfCanvas::printFamily();
    // Set before the painter begins, so that the first page is landscape already.
    printer->setPageLayout(landscapeA4());
    QPainter painter;
    if (!painter.begin(printer))
        throw AppError(u"프린터를 열 수 없습니다"_s);
    const double dpi = printer->resolution();
    // Scales points to printer dots: at 600 dpi one point becomes 600 / 72, about 8.33 dots, and
    // the layout can use the same coordinates as the PDF.
    painter.scale(dpi / 72.0, dpi / 72.0);
    painter.setRenderHint(QPainter::Antialiasing);
    const Styles styles(family, dpi);
    Canvas canvas(painter, styles, [printer] { printer->newPage(); });
    Layout(canvas, sheet).paint();
    painter.end();
}

} // namespace LedgerPdf
