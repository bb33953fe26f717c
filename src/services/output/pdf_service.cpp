/*
 * Turns a business document into a printed page or a PDF, with both outputs going through
 * paintDocument() so that they share one layout. renderPdf() draws into memory at 72 dpi,
 * writePdf() saves those bytes under a time-stamped name, and printOn() scales the painter to the
 * printer's resolution instead. The document type selects the layout: a deposit receipt is drawn
 * as two copies on one page, and other types flow down the page and on to further ones. The entry
 * points call printFamily() before opening a painter, so a missing typeface raises AppError before
 * any output begins.
 */
#include "services/output/pdf_service.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/utils.h"
#include "platform/private_files.h"
#include "services/output/pdf_canvas.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {
// The printed page is laid out in points on A4 portrait.
constexpr double pageWidth = 595.28;
// Both layouts derive their edges from these two sizes. renderPdf() sets zero page margins, so
// there the origin is the corner of the paper and the layouts supply the margins themselves.
constexpr double pageHeight = 841.89;

// Print colours belong to the paper layout, not to the screen theme.
const QColor outlineColor(0x9E, 0x9E, 0x9E);
const QColor labelColor(0x61, 0x61, 0x61);
const QColor headerBand(0xEE, 0xEE, 0xEE);
// A receipt copy uses its colour for the frame, the rules, the title and the copy label; the cell
// texts stay black.
const QColor customerCopyColor(0x15, 0x65, 0xC0);
const QColor supplierCopyColor(0xC6, 0x28, 0x28);

// Caps the height of logo and seal. The seal is limited to the same value in width, the logo to a
// quarter of the text width.
constexpr double imageMaxHeight = 40;

// A null image means there is none to draw; the layouts test for that before they reserve space or
// work out a position.
struct Images {
    QImage logo, seal;
};

using PdfCanvas::Canvas;
using PdfCanvas::printFamily;
using PdfCanvas::Styles;

QString won(qint64 amount)
{
    return fmtNum(amount) + u"원"_s;
}

// --- general layout ---

struct InfoLine {
    // box() prints the label with a colon and starts the value right after it, so a long value
    // wraps beside its label and not beneath it.
    QString label, value;
};

class GeneralLayout {
public:
    // The arguments are kept as references, so they must stay alive until paint() has returned.
    GeneralLayout(Canvas& canvas, const std::optional<CompanyInfo>& companyInfo, const Document& document,
                  const QList<DocumentItem>& lines, const Images& pictures)
        : c(canvas), s(canvas.styles()), company(companyInfo), doc(document), items(lines), images(pictures)
    {
    }

    void paint()
    {
        // From here y is the top of the free space. The blocks draw at y and then move it down by
        // their own height, so the order of the calls is the order on paper.
        y = top;
        titleLine();
        y += 4;
        const double lh = c.lineHeight(s.base);
        // The rectangle is one line high, so a long document number is drawn smaller rather than
        // wrapped on to the boxes below.
        c.text(QRectF(left, y, width, lh), Qt::AlignHCenter | Qt::AlignTop, s.base,
               u"문서번호: "_s + doc.doc_no + u"   |   날짜: "_s + doc.doc_date);
        y += lh + 14;
        partyBoxes();
        y += 14;
        itemTable();
        totalsLine();
        if (!doc.note.isEmpty()) {
            const QString note = u"비고: "_s + doc.note;
            const double h = c.wrappedHeight(s.base, note, width);
            // The note is not split: when the gap and its whole height do not fit, all of it moves
            // to the next page.
            ensureRoom(8 + h);
            y += 8;
            c.text(QRectF(left, y, width, h), Qt::AlignLeft | Qt::AlignTop, s.base, note);
            y += h;
        }
    }

private:
    // The text area runs from 28 to 567.28 across (539.28 wide) and from 30 to 811.89 down.
    static constexpr double left = 28, top = 30, bottom = pageHeight - 30, width = pageWidth - 56;

    void ensureRoom(double height)
    {
        // At y = 700 a block of 150 would end at 850, past 811.89, so it opens a page and starts
        // at 30. The second condition keeps a block taller than a page from leaving an empty page
        // before it when y is already at the top.
        if (y + height > bottom && y > top) {
            c.newPage();
            y = top;
        }
    }

    void titleLine()
    {
        const double h = c.lineHeight(s.title);
        double lineHeight = h;
        if (!images.logo.isNull()) {
            // The size is worked out here as well as in Canvas::image() because the line's height
            // and the logo's centre depend on it. A 200 by 100 logo is fitted into 134.82 by 40
            // and becomes 80 by 40.
            const QSizeF logo =
                QSizeF(images.logo.size()).scaled(QSizeF(width / 4, imageMaxHeight), Qt::KeepAspectRatio);
            lineHeight = std::max(h, logo.height());
            c.image(images.logo, QPointF(left + logo.width() / 2, y + lineHeight / 2), imageMaxHeight, width / 4,
                    QRectF(left, y, width, lineHeight));
        }
        // The title is centred on the full text width, not on the space beside the logo, and
        // vertically on the taller of the two.
        c.text(QRectF(left, y + (lineHeight - h) / 2, width, h), Qt::AlignHCenter | Qt::AlignTop, s.title,
               doc.doc_type);
        y += lineHeight;
    }

    double infoHeight(const InfoLine& line, double boxWidth) const
    {
        const double labelWidth = c.width(s.base, line.label + u": "_s);
        // boxWidth is the width inside the padding, as both callers pass it. An empty value is
        // measured as a space so that its label still gets a line, and the 2 is the gap to the
        // next entry.
        return c.wrappedHeight(s.base, line.value.isEmpty() ? u" "_s : line.value, boxWidth - labelWidth) + 2;
    }

    double boxHeight(const QList<InfoLine>& lines, double boxWidth) const
    {
        // Padding above, heading, gap and padding below, in the order box() uses them. The numbers
        // here and in box() must change together, or the frame no longer matches its contents.
        double h = 8 + c.lineHeight(s.bold) + 4 + 8;
        for (const auto& line : lines)
            h += infoHeight(line, boxWidth - 16);
        return h;
    }

    // Returns the vertical centre of each information line, for marks drawn over them.
    QList<double> box(double x, double boxWidth, const QString& heading, const QList<InfoLine>& lines)
    {
        // box() leaves y alone, which lets partyBoxes() put two boxes side by side at the same
        // height and move y once afterwards. The frame follows this box's own lines, so two
        // neighbours may end at different heights.
        const double h = boxHeight(lines, boxWidth);
        c.frame(QRectF(x, y, boxWidth, h), outlineColor, 1);
        const double inner = boxWidth - 16;
        double ly = y + 8;
        c.text(QRectF(x + 8, ly, inner, c.lineHeight(s.bold)), Qt::AlignLeft | Qt::AlignTop, s.bold, heading);
        ly += c.lineHeight(s.bold) + 4;
        QList<double> centres;
        for (const auto& line : lines) {
            const QString label = line.label + u": "_s;
            const double labelWidth = c.width(s.base, label);
            const double lh = infoHeight(line, inner);
            // The extra point keeps a label that exactly fills its measured width from being
            // wrapped or shrunk.
            c.text(QRectF(x + 8, ly, labelWidth + 1, lh), Qt::AlignLeft | Qt::AlignTop, s.base, label, labelColor);
            c.text(QRectF(x + 8 + labelWidth, ly, inner - labelWidth, lh), Qt::AlignLeft | Qt::AlignTop, s.base,
                   line.value);
            // The 2 pt gap is left out, so this is the middle of the text itself; for a wrapped
            // value it is the middle of all its lines.
            centres.append(ly + (lh - 2) / 2);
            ly += lh;
        }
        return centres;
    }

    void partyBoxes()
    {
        // The customer's name line is printed even when empty; the other lines appear when they
        // have a value.
        QList<InfoLine> customer{{u"상호"_s, doc.customer_name}};
        if (!doc.customer_biz_no.isEmpty())
            customer.append({u"사업자번호"_s, doc.customer_biz_no});
        if (!doc.customer_contact.isEmpty())
            customer.append({u"연락처"_s, doc.customer_contact});
        if (!doc.customer_address.isEmpty())
            customer.append({u"주소"_s, doc.customer_address});

        if (!company) {
            // Without company data the customer's box stands alone, indented by 10 and reaching
            // the right margin.
            const double h = boxHeight(customer, width - 10);
            ensureRoom(h);
            box(left + 10, width - 10, u"[ 공급받는자 ]"_s, customer);
            y += h;
            return;
        }
        // The representative must stay second in this list: the seal below takes its height from
        // centres.value(1).
        const QList<InfoLine> supplier{{u"상호"_s, company->company_name},
                                       {u"대표자"_s, company->rep_name},
                                       {u"사업자번호"_s, company->business_no},
                                       {u"주소"_s, company->address},
                                       {u"전화"_s, company->phone}};
        // Two equal boxes with 10 between them: (539.28 - 10) / 2 = 264.64 each.
        const double boxWidth = (width - 10) / 2;
        const double h = std::max(boxHeight(supplier, boxWidth), boxHeight(customer, boxWidth));
        // Room is reserved for the taller box before either is drawn, so the pair is never split
        // between pages.
        ensureRoom(h);
        const QList<double> centres = box(left, boxWidth, u"[ 공급자 ]"_s, supplier);
        box(left + boxWidth + 10, boxWidth, u"[ 공급받는자 ]"_s, customer);
        // The seal is stamped at the end of the representative's line, over the text.
        if (!images.seal.isNull())
            c.image(images.seal, QPointF(left + boxWidth - 8 - imageMaxHeight / 2, centres.value(1)), imageMaxHeight,
                    imageMaxHeight, QRectF(left, y, boxWidth, h).adjusted(1, 1, -1, -1));
        y += h;
    }

    QList<double> columnWidths() const
    {
        // The quantity column is fixed at 40 and the remaining 499.28 is shared 3:2:2:2, giving
        // about 166.43 for the name and 110.95 for each amount. The five widths add up to the text
        // width again.
        const double rest = width - 40;
        return {rest * 3 / 9, 40, rest * 2 / 9, rest * 2 / 9, rest * 2 / 9};
    }

    double rowHeight(const QStringList& cells, const QFont& font) const
    {
        const auto widths = columnWidths();
        double h = 0;
        // The tallest wrapped cell sets the height. The 10 taken from the width and added to the
        // height is the 5 pt inset that row() leaves on each side, so the two methods must agree
        // on it.
        for (int i = 0; i < cells.size(); ++i)
            h = std::max(h, c.wrappedHeight(font, cells.at(i).isEmpty() ? u" "_s : cells.at(i), widths.at(i) - 10));
        return h + 10;
    }

    void row(const QStringList& cells, const QFont& font, const QList<Qt::Alignment>& alignments, bool band)
    {
        // Needs one alignment per cell and no more cells than there are columns. The page is not
        // checked here; itemTable() makes sure of the room first.
        const auto widths = columnWidths();
        const double h = rowHeight(cells, font);
        double x = left;
        for (int i = 0; i < cells.size(); ++i) {
            const QRectF cell(x, y, widths.at(i), h);
            // The band is filled before the frame and the text, which it would otherwise cover.
            if (band)
                c.painter().fillRect(cell, headerBand);
            c.frame(cell, Qt::black, 1);
            c.text(cell.adjusted(5, 5, -5, -5), int(alignments.at(i)) | Qt::AlignVCenter, font, cells.at(i));
            x += widths.at(i);
        }
        y += h;
    }

    void headerRow()
    {
        const QStringList heads{u"품목명"_s, u"수량"_s, u"단가"_s, u"공급가액"_s, u"세액"_s};
        row(heads, s.bold, QList<Qt::Alignment>(5, Qt::AlignHCenter), true);
    }

    // Rows that do not fit continue on the next page under a repeated header row.
    void itemTable()
    {
        // The same texts as in headerRow(), needed here to measure the row before it is drawn.
        const QStringList heads{u"품목명"_s, u"수량"_s, u"단가"_s, u"공급가액"_s, u"세액"_s};
        // Twice the header's height, so that the header is not left at the foot of a page without
        // space for a row of similar height beneath it.
        ensureRoom(rowHeight(heads, s.bold) * 2);
        headerRow();
        const QList<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                                              Qt::AlignRight};
        for (const auto& item : items) {
            const QStringList cells{item.item_name, QString::number(item.quantity), fmtNum(item.unit_price),
                                    fmtNum(item.supply_amount), fmtNum(item.tax_amount)};
            const double h = rowHeight(cells, s.base);
            // ensureRoom() is not used here because a page break inside the table must also draw
            // the header again before the row.
            if (y + h > bottom) {
                c.newPage();
                y = top;
                headerRow();
            }
            row(cells, s.base, alignments, false);
        }
    }

    void totalsLine()
    {
        struct Part {
            QString text;
            // Points into the Styles behind s, which outlive this list.
            const QFont* font;
        };
        const QList<Part> parts{{u"공급가액: "_s + won(doc.supply_amount), &s.base},
                                {u"세액: "_s + won(doc.tax_amount), &s.base},
                                {u"합계: "_s + won(doc.total_amount), &s.total}};
        double h = 0;
        for (const auto& part : parts)
            h = std::max(h, c.lineHeight(*part.font));
        ensureRoom(10 + h);
        y += 10;
        // The parts are placed from the right margin leftwards, starting with the last, so the
        // total ends at the margin whatever its length. With a total 100 wide, its text starts at
        // 567.28 - 101 = 466.28 and the part before it ends at 452.28.
        double x = left + width;
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            const double w = c.width(*it->font, it->text) + 1;
            x -= w;
            // All parts share the height of the tallest and are centred in it, which lines the
            // small texts up with the middle of the larger total.
            c.text(QRectF(x, y, w, h), Qt::AlignLeft | Qt::AlignVCenter, *it->font, it->text);
            x -= 14;
        }
        y += h;
    }

    Canvas& c;
    const Styles& s;
    const std::optional<CompanyInfo>& company;
    const Document& doc;
    const QList<DocumentItem>& items;
    const Images& images;
    double y = top;
};

// --- deposit receipt layout ---

class ReceiptLayout {
public:
    // Without company data an empty CompanyInfo stands in, so the form is still drawn in full with
    // its supplier cells blank. This layout does not start pages: what is too long for a cell is
    // shrunk or cut by Canvas::text().
    ReceiptLayout(Canvas& canvas, const std::optional<CompanyInfo>& company, const Document& document,
                  const Images& pictures)
        : c(canvas), s(canvas.styles()), info(company.value_or(CompanyInfo{})), doc(document), images(pictures)
    {
    }

    void paint()
    {
        constexpr double left = 24, top = 18, width = pageWidth - 48, height = pageHeight - 36;
        // The 9 is the strip between the copies: 4 above the cut line, 1 for the line and 4 below
        // it. Each copy is (805.89 - 9) / 2 = 398.445 high, so the second runs from 425.445 to
        // 823.89, which leaves 18 at the foot as at the top.
        const double each = (height - 4 - 1 - 4) / 2;
        receipt(QRectF(left, top, width, each), customerCopyColor, u"공급받는자\n보  관  용"_s);
        cutLine(left, top + each + 4, width);
        receipt(QRectF(left, top + each + 9, width, each), supplierCopyColor, u"공  급  자\n보  관  용"_s);
    }

private:
    void cutLine(double x, double y, double width)
    {
        // A dash with 1.2 free on both sides fills each slot: 547.28 / 110 is about 4.98, so
        // dashes of about 2.58 alternate with gaps of 2.4.
        const double slot = width / 110;
        for (int i = 0; i < 110; ++i)
            c.painter().fillRect(QRectF(x + i * slot + 1.2, y, slot - 2.4, 1), Qt::black);
    }

    // The rules take their colour from the member that receipt() sets, so they can be drawn only
    // after it has chosen the copy's colour.
    void hline(double x1, double x2, double y) { c.line({x1, y}, {x2, y}, color, 0.8); }
    void vline(double x, double y1, double y2) { c.line({x, y1}, {x, y2}, color, 0.8); }

    // A label cell: centred text with a line on its right. The 4 pt above and below are the margins of a label
    // that wraps; one line of 8.5 pt is taller than an 18 pt row leaves inside them, and stays centred on the row.
    void label(double x, double y, double w, double h, const QString& text)
    {
        const double lines = c.wrappedHeight(s.base, text, w - 6);
        const double margin = lines <= h - 8 ? 4 : 0;
        c.text(QRectF(x + 3, y + margin, w - 6, h - 2 * margin), Qt::AlignCenter, s.base, text);
        vline(x + w, y, y + h);
    }
    void value(double x, double y, double w, double h, const QString& text, bool lineRight = false)
    {
        // The 4 pt inset on the left is counted again where receipt() works out the place of the
        // seal mark.
        c.text(QRectF(x + 4, y, w - 8, h), Qt::AlignLeft | Qt::AlignVCenter, s.base, text);
        if (lineRight)
            vline(x + w, y, y + h);
    }
    // The seal stays inside the receipt's frame, also where its mark sits near the frame's edge.
    void stampSeal(QPointF centre) { c.image(images.seal, centre, imageMaxHeight, imageMaxHeight, inside); }

    void receipt(const QRectF& r, const QColor& copyColor, const QString& copyLabel)
    {
        // Set before anything is drawn, because hline(), vline(), label() and stampSeal() read
        // these two members. The second copy overwrites them with its own.
        color = copyColor;
        inside = r.adjusted(0.8, 0.8, -0.8, -0.8);
        const double x = r.left(), right = r.right(), w = r.width();
        c.frame(r, color, 0.8);
        double y = r.top();

        // 1: title and copy label
        const QString labelText = u"( "_s + copyLabel + u" )"_s;
        const double titleH = c.lineHeight(s.title);
        const double labelH = c.wrappedHeight(s.copyLabel, labelText, w);
        // 7 pt above and below the taller of the title and the copy label, whose text contains a
        // line break.
        const double h1 = std::max(titleH, labelH) + 14;
        c.text(QRectF(x, y + 7, w, h1 - 14), Qt::AlignCenter, s.title, u"입    금    표"_s, color);
        c.text(QRectF(x + 8, y + 7, w - 16, h1 - 14), Qt::AlignRight | Qt::AlignVCenter, s.copyLabel, labelText, color);
        y += h1;
        hline(x, right, y);

        // 2: addressee
        const double h2 = c.lineHeight(s.base) + 10;
        c.text(QRectF(x, y, w, h2), Qt::AlignCenter, s.base, u"귀    하"_s);
        y += h2;
        hline(x, right, y);

        // 3: supplier block
        const double h3 = 72, rx = x + 38, rw = w - 38, rowH = 18;
        // The block's 72 pt are four rows of 18, and this label spans all of them in a column 38
        // wide.
        label(x, y, 38, h3, u"공 급 자"_s);
        // What remains after the label column, the second label and its value: 509.28 - 170 =
        // 339.28. The name row and the business type row both use it, so their dividers line up.
        const double valueW = rw - 68 - 34 - 68;
        label(rx, y, 68, rowH, u"등  록  번  호"_s);
        value(rx + 68, y, rw - 68, rowH, info.business_no);
        hline(rx, right, y + rowH);
        const double nameRow = y + rowH;
        label(rx, nameRow, 68, rowH, u"상호(법인명)"_s);
        value(rx + 68, nameRow, valueW, rowH, info.company_name, true);
        label(rx + 68 + valueW, nameRow, 34, rowH, u"성  명"_s);
        const QString rep = info.rep_name + u"   인"_s;
        value(rx + 68 + valueW + 34, nameRow, 68, rowH, rep);
        if (!images.seal.isNull()) {
            // Finds the middle of the last character of rep: the start of the cell, the 4 pt inset
            // of value(), the width of the whole text, less half of that character. With a text 50
            // wide and a mark 8 wide this is 46 past the start of the text.
            const double markX = rx + 68 + valueW + 34 + 4 + c.width(s.base, rep) - c.width(s.base, u"인"_s) / 2;
            stampSeal(QPointF(markX, nameRow + rowH / 2));
        }
        hline(rx, right, nameRow + rowH);
        label(rx, y + 2 * rowH, 68, rowH, u"사 업 장 주 소"_s);
        value(rx + 68, y + 2 * rowH, rw - 68, rowH, info.address);
        hline(rx, right, y + 3 * rowH);
        label(rx, y + 3 * rowH, 68, rowH, u"업          태"_s);
        value(rx + 68, y + 3 * rowH, valueW, rowH, info.biz_type, true);
        label(rx + 68 + valueW, y + 3 * rowH, 34, rowH, u"종  목"_s);
        value(rx + 68 + valueW + 34, y + 3 * rowH, 68, rowH, info.biz_item);
        y += h3;
        hline(x, right, y);

        // 4 to 6: date, amounts and their sum
        const double dateW = 108, third = dateW / 3, restW = w - dateW;
        // The shares 36, 27 and 15 add up to 78, so the three columns fill the width beside the
        // date exactly: about 202.74, 152.06 and 84.48 of 439.28.
        const double supplyW = restW * 36 / 78, taxW = restW * 27 / 78, noteW = restW * 15 / 78;
        const double supplyX = x + dateW, taxX = supplyX + supplyW, noteX = taxX + taxW;
        c.text(QRectF(x, y, dateW, 18), Qt::AlignCenter, s.base, u"작        성"_s);
        // Stops at the date column, the one heading split into two halves of 18; the headings
        // beside it use the full 36.
        hline(x, x + dateW, y + 18);
        const QStringList ymd{u"년"_s, u"월"_s, u"일"_s};
        for (int i = 0; i < 3; ++i)
            c.text(QRectF(x + i * third, y + 18, third, 18), Qt::AlignCenter, s.base, ymd.at(i));
        c.text(QRectF(supplyX, y, supplyW, 36), Qt::AlignCenter, s.base, u"공  급  가  액"_s);
        c.text(QRectF(taxX, y, taxW, 36), Qt::AlignCenter, s.base, u"세        액"_s);
        c.text(QRectF(noteX, y, noteW, 36), Qt::AlignCenter, s.base, u"비  고"_s);
        // The heading is 36 high, the value row and the sum row 22 each; the column lines run
        // through all 80.
        const double h456 = 36 + 22 + 22;
        // The year/month/day dividers run through the heading's lower half and the value row.
        vline(x + third, y + 18, y + 58);
        vline(x + 2 * third, y + 18, y + 58);
        for (double lineX : {supplyX, taxX, noteX})
            vline(lineX, y, y + h456);
        y += 36;

        // Year, month and day are cut out by position: characters 0 to 3, 5 to 6 and 8 to 9. A
        // shorter text leaves all three cells blank instead of showing fragments.
        const bool hasDate = doc.doc_date.size() >= 10;
        const QStringList parts{hasDate ? doc.doc_date.mid(0, 4) : QString(),
                                hasDate ? doc.doc_date.mid(5, 2) : QString(),
                                hasDate ? doc.doc_date.mid(8, 2) : QString()};
        for (int i = 0; i < 3; ++i)
            c.text(QRectF(x + i * third, y, third, 22), Qt::AlignCenter, s.base, parts.at(i));
        amounts(y, supplyX, supplyW, taxX, taxW, s.base);
        y += 22;
        hline(x, right, y);
        c.text(QRectF(x, y, dateW, 22), Qt::AlignCenter, s.bold, u"합        계"_s);
        // The form has one line of amounts, so the sum row repeats the same two figures in bold.
        amounts(y, supplyX, supplyW, taxX, taxW, s.bold);
        y += 22;
        hline(x, right, y);

        // 7 and 8: content, then the receipt mark
        const double h8 = c.lineHeight(s.base) + 12;
        // The content row takes whatever height is left, so the last row ends exactly on the
        // frame. A change to the height of a row above is absorbed here.
        const double h7 = r.bottom() - y - h8;
        label(x, y, 38, h7, u"내  용"_s);
        c.text(QRectF(x + 38 + 6, y + 4, w - 38 - 12, h7 - 8), Qt::AlignLeft | Qt::AlignTop, s.base, doc.note);
        y += h7;
        hline(x, right, y);
        c.text(QRectF(x + 12, y + 6, w - 24, h8 - 12), Qt::AlignLeft | Qt::AlignVCenter, s.base, u"영  수  자 :"_s);
        c.text(QRectF(x + 12, y + 6, w - 24, h8 - 12), Qt::AlignRight | Qt::AlignVCenter, s.base, u"(인)"_s);
        // The mark is right-aligned 12 from the edge, so its middle lies half its width further
        // left.
        if (!images.seal.isNull())
            stampSeal(QPointF(right - 12 - c.width(s.base, u"(인)"_s) / 2, y + h8 / 2));
    }

    void amounts(double y, double supplyX, double supplyW, double taxX, double taxW, const QFont& font)
    {
        // The 22 is the height of the rows that receipt() steps through, and must change with
        // them.
        c.text(QRectF(supplyX + 6, y, supplyW - 12, 22), Qt::AlignRight | Qt::AlignVCenter, font,
               fmtNum(doc.supply_amount));
        c.text(QRectF(taxX + 6, y, taxW - 12, 22), Qt::AlignRight | Qt::AlignVCenter, font, fmtNum(doc.tax_amount));
    }

    Canvas& c;
    const Styles& s;
    CompanyInfo info;
    const Document& doc;
    const Images& images;
    QColor color;
    QRectF inside;
};

// Without company data both images stay null, and the layouts then draw neither.
Images loadImages(const std::optional<CompanyInfo>& company)
{
    Images images;
    if (company) {
        // An image that is gone or undecodable is left out rather than failing the print.
        if (!company->logo_path.isEmpty())
            images.logo = QImage(company->logo_path);
        if (!company->seal_path.isEmpty())
            images.seal = QImage(company->seal_path);
    }
    return images;
}

// Paints the document on an open painter whose device has the given resolution; one unit is one point.
void paintDocument(QPainter& painter, double dpi, std::function<void()> newPage,
                   const std::optional<CompanyInfo>& company, const Document& document,
                   const QList<DocumentItem>& items)
{
    // Declared before the canvas, which keeps a reference to it. dpi must be that of the painter's
    // device, or the text is sized wrongly against the lines and cells.
    const Styles styles(printFamily(), dpi);
    const Images images = loadImages(company);
    painter.setRenderHint(QPainter::Antialiasing);
    Canvas canvas(painter, styles, std::move(newPage));
    // The comparison is exact, and other types get the general layout. The receipt does not use
    // the items; it prints the document's own amounts and note.
    if (document.doc_type == u"입금표"_s)
        ReceiptLayout(canvas, company, document, images).paint();
    else
        GeneralLayout(canvas, company, document, items, images).paint();
}

} // namespace

// Serves as the PDF's title. The text is used as it stands, while fileName() replaces characters.
QString PdfService::jobName(const Document& document)
{
    return document.doc_type + u"_"_s + document.doc_no;
}

QString PdfService::fileName(const Document& document, const QDateTime& when)
{
    // The stamp goes down to the second, so later prints of a document get names of their own. Its
    // shape of eight digits, an underscore and six digits is what restrictEarlierPrints() searches
    // for.
    QString name = document.doc_type + u"_"_s + document.doc_no + u"_"_s + when.toString(u"yyyyMMdd_HHmmss"_s);
    static const QString forbidden = u"/\\:*?\"<>|"_s;
    for (QChar& ch : name) {
        // Control characters are replaced along with the listed ones, so a number such as A/1
        // becomes A_1 and cannot point into a subfolder.
        if (forbidden.contains(ch) || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u'_';
    }
    // A leading dot would make the file hidden on Unix-like systems.
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return name + u".pdf"_s;
}

void PdfService::restrictEarlierPrints()
{
    QString folder;
    try {
        folder = Paths::documentsDir();
    } catch (const AppError&) {
        // With no folder to look in there is nothing to do, so this error is not passed on to the
        // caller.
        return;
    }
    QStringList filters;
    // These are the prefixes and the stamp that fileName() writes, which leaves other files in the
    // folder alone. A new document type needs an entry here, or its files are not found.
    for (const QString& type : {u"견적서"_s, u"거래명세표"_s, u"계산서"_s, u"입금표"_s})
        filters << type + u"_*_????????_??????.pdf"_s;
    const QDir documents(folder);
    for (const QString& name : documents.entryList(filters, QDir::Files))
        PrivateFiles::restrict(documents.filePath(name));
}

QByteArray PdfService::renderPdf(const std::optional<CompanyInfo>& company, const Document& document,
                                 const QList<DocumentItem>& items)
{
    // The typeface is checked before anything is drawn, so a missing file fails cleanly.
    printFamily();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi a device unit is already a point, so unlike printOn() this path needs no
        // scaling of the painter.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(jobName(document));
        writer.setCreator(u"Quorvan"_s);
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppError(u"PDF를 만들 수 없습니다"_s);
        paintDocument(
            painter, 72, [&writer] { writer.newPage(); }, company, document, items);
        // Ending the painter completes the PDF in the buffer, so it has to happen before the bytes
        // are returned.
        painter.end();
    }
    return bytes;
}

QString PdfService::writePdf(const std::optional<CompanyInfo>& company, const Document& document,
                             const QList<DocumentItem>& items)
{
    // Rendering comes first, so a failure in it creates neither the folder nor a file.
    const QByteArray bytes = renderPdf(company, document, items);
    const QDir folder(Paths::documentsDir());
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw AppError(u"문서 폴더를 만들 수 없습니다: "_s + QDir::toNativeSeparators(folder.path()));
    const QString path = folder.filePath(fileName(document, QDateTime::currentDateTime()));
    // Beside its name until the whole page is on the disk: a full disk leaves no empty file that looks printed.
    QString error;
    if (!PrivateFiles::writeAtomically(path, bytes, &error))
        throw AppError(u"PDF 파일을 저장할 수 없습니다: "_s + QDir::toNativeSeparators(path) + u" ("_s + error +
                       u")"_s);
    return path;
}

void PdfService::printOn(QPrinter* printer, const std::optional<CompanyInfo>& company, const Document& document,
                         const QList<DocumentItem>& items)
{
    printFamily();
    QPainter painter;
    if (!painter.begin(printer))
        throw AppError(u"프린터를 열 수 없습니다"_s);
    const double dpi = printer->resolution();
    // Maps points to device pixels: at 600 dpi the factor is about 8.33 and the page width of
    // 595.28 becomes about 4961 pixels. The same dpi goes to paintDocument(), whose fonts are
    // reduced by that factor so that this scale does not enlarge them twice.
    painter.scale(dpi / 72.0, dpi / 72.0);
    paintDocument(
        painter, dpi, [printer] { printer->newPage(); }, company, document, items);
    painter.end();
}
