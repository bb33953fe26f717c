/*
 * Draws text, lines, frames and images on a painter where one unit is one point, whatever the
 * device's resolution. Text takes one path: lines() breaks it with QTextLayout, fits() measures
 * the result and drawLine() paints the glyphs that glyphs() looked up. Measuring and drawing share
 * glyphs(), so the width computed for a cell is the width drawn. A Canvas keeps references to its
 * painter and Styles, so both must outlive it, and the Styles must be built for the resolution of
 * the painter's device.
 */
#include "services/output/pdf_canvas.h"

#include "core/errors.h"
#include "platform/font_setup.h"

#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PdfCanvas {

// Both faces come from the files fetched beside the executable; without them Hangul cannot be laid out.
QString printFamily()
{
    // A failure leaves this empty, so the next call looks for the files again; after a success
    // they are not checked any more.
    static QString family;
    if (!family.isEmpty())
        return family;
    const QDir fonts(FontSetup::bundledDir());
    const QStringList files = FontSetup::bundledFiles();
    for (const QString& name : files) {
        const QString path = fonts.filePath(name);
        if (!QFile::exists(path))
            throw AppError(u"인쇄용 글꼴 파일이 없습니다: "_s + QDir::toNativeSeparators(path));
    }
    // The window registered the same faces at start-up; they are not read a second time.
    family = FontSetup::registerFaces(fonts.absolutePath(), files);
    if (family.isEmpty())
        throw AppError(u"인쇄용 글꼴을 읽을 수 없습니다: "_s + QDir::toNativeSeparators(fonts.absolutePath()));
    return family;
}

Styles::Styles(const QString& family, double dpi) : m_family(family), m_dpi(dpi)
{
    base = make(8.5, false);
    bold = make(8.5, true);
    title = make(20, true);
    total = make(13, true);
    copyLabel = make(8, false);
}

QFont Styles::make(double points, bool isBold) const
{
    QFont font(m_family);
    // The device multiplies a point size by dpi / 72 and the painter's scale does so again, so one
    // factor is taken out here. At 600 dpi 8.5 becomes 1.02, which is 8.5 units before scaling and
    // about 70.8 device pixels after it.
    font.setPointSizeF(points * 72.0 / m_dpi);
    font.setBold(isBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Canvas::Canvas(QPainter& painter, const Styles& styles, std::function<void()> newPage)
    : m_p(painter), m_styles(styles), m_dpi(styles.dpi()), m_newPage(std::move(newPage))
{
}

QFontMetricsF Canvas::metrics(const QFont& font) const
{
    // Bound to the paint device, so that the point size is resolved at its dpi and not at the
    // screen's.
    return QFontMetricsF(font, m_p.device());
}

double Canvas::lineHeight(const QFont& font) const
{
    return metrics(font).height();
}

double Canvas::width(const QFont& font, const QString& text) const
{
    const Glyphs g = glyphs(font, text);
    return g.drawable ? g.width : metrics(font).horizontalAdvance(text);
}

double Canvas::wrappedHeight(const QFont& font, const QString& text, double width) const
{
    return lines(font, text, std::max(width, 1.0)).size() * lineHeight(font);
}

void Canvas::text(const QRectF& rect, int flags, const QFont& font, const QString& text, const QColor& color)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    QFont used = font;
    QList<qsizetype> starts;
    QStringList laid = lines(used, text, rect.width(), &starts);
    const double nominal = font.pointSizeF();
    // Font sizes are already divided by dpi / 72 in Styles::make(), so the floor and the
    // quarter-point step are converted the same way. An 8.5 pt text reaches 6 in about ten steps.
    const double floor = minimumPoints * 72.0 / m_dpi;
    // A quarter point at a time: the largest size at which the text fits.
    for (double size = nominal; !fits(used, laid, rect) && size > floor;) {
        size = std::max(floor, size - 0.25 * 72.0 / m_dpi);
        used.setPointSizeF(size);
        laid = lines(used, text, rect.width(), &starts);
    }
    const double lh = lineHeight(used);
    if (!fits(used, laid, rect)) {
        // A rectangle 20 high with lines of 9 has room for two. The 1e-6 keeps an exact multiple
        // from rounding down to one line fewer.
        const auto room = std::max<qsizetype>(1, qsizetype(std::floor(rect.height() / lh + 1e-6)));
        // The last line that has room takes the rest of the text, cut short with "…".
        QString rest = text.mid(starts.value(room - 1));
        rest.replace(u'\n', u' ');
        laid = laid.mid(0, room - 1);
        QString last;
        // elidedText() measures shaped text, which can be narrower than the separate glyphs drawn
        // here, so its limit shrinks by half a point until width() agrees.
        for (double w = rect.width(); w > 0; w -= 0.5) {
            last = metrics(used).elidedText(rest, Qt::ElideRight, w);
            if (width(used, last) <= rect.width() + 0.01)
                break;
        }
        laid.append(last);
    }

    const double total = laid.size() * lh;
    double y = rect.top();
    if (flags & Qt::AlignVCenter)
        y += (rect.height() - total) / 2;
    else if (flags & Qt::AlignBottom)
        y += rect.height() - total;
    m_p.setPen(color);
    const double ascent = metrics(used).ascent();
    for (const QString& line : std::as_const(laid)) {
        const double w = width(used, line);
        double x = rect.left();
        if (flags & Qt::AlignHCenter)
            x += (rect.width() - w) / 2;
        else if (flags & Qt::AlignRight)
            x += rect.width() - w;
        drawLine(used, QPointF(x, y + ascent), line);
        y += lh;
    }
}

void Canvas::frame(const QRectF& rect, const QColor& color, double width)
{
    m_p.setPen(QPen(color, width));
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(rect);
}

void Canvas::line(QPointF a, QPointF b, const QColor& color, double width)
{
    m_p.setPen(QPen(color, width));
    m_p.drawLine(a, b);
}

void Canvas::image(const QImage& image, QPointF centre, double maxHeight, double maxWidth, const QRectF& bounds)
{
    if (image.isNull())
        return;
    // Capping the size by bounds comes first because std::clamp below needs a lower limit that is
    // not above its upper one.
    const QSizeF size =
        QSizeF(image.size())
            .scaled(QSizeF(std::min(maxWidth, bounds.width()), std::min(maxHeight, bounds.height())),
                    Qt::KeepAspectRatio);
    QRectF r(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    r.moveLeft(std::clamp(r.left(), bounds.left(), bounds.right() - r.width()));
    r.moveTop(std::clamp(r.top(), bounds.top(), bounds.bottom() - r.height()));
    m_p.drawImage(r, image);
}

QRawFont Canvas::rawFont(const QFont& font) const
{
    QRawFont raw = QRawFont::fromFont(font);
    // In the painter's units, which are the device's before its own scaling.
    raw.setPixelSize(font.pointSizeF() * m_dpi / 72.0);
    return raw;
}

Canvas::Glyphs Canvas::glyphs(const QFont& font, const QString& text) const
{
    Glyphs g;
    g.font = rawFont(font);
    g.indexes = g.font.glyphIndexesForString(text);
    // Index 0 is the font's missing-glyph entry; one such character sends the whole line to the
    // toolkit's drawing and metrics.
    g.drawable = g.font.isValid() && !g.indexes.contains(0u);
    if (!g.drawable)
        return g;
    const QList<QPointF> advances = g.font.advancesForGlyphIndexes(g.indexes, QRawFont::KernedAdvances);
    g.positions.reserve(advances.size());
    for (const QPointF& advance : advances) {
        // A glyph starts at the sum of the advances before it: advances of 5, 6 and 4 give
        // positions 0, 5 and 11 and a width of 15.
        g.positions.append(QPointF(g.width, 0));
        g.width += advance.x();
    }
    return g;
}

void Canvas::drawLine(const QFont& font, QPointF baseline, const QString& text)
{
    if (text.isEmpty())
        return;
    const Glyphs g = glyphs(font, text);
    if (!g.drawable) {
        // A character the face lacks: the toolkit's own drawing finds it another font.
        m_p.setFont(font);
        m_p.drawText(baseline, text);
        return;
    }
    QGlyphRun run;
    run.setRawFont(g.font);
    run.setGlyphIndexes(g.indexes);
    run.setPositions(g.positions);
    m_p.drawGlyphRun(baseline, run);
}

QStringList Canvas::lines(const QFont& font, const QString& text, double width, QList<qsizetype>* starts) const
{
    if (starts)
        starts->clear();
    QString flowing = text;
    // QTextLayout breaks at the line separator, not at a newline. The swap is one character for
    // one, so the positions in starts also hold for the caller's text.
    flowing.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flowing, font, m_p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (starts)
            starts->append(line.textStart());
        QString part = flowing.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        out.append(part);
    }
    layout.endLayout();
    return out;
}

bool Canvas::fits(const QFont& font, const QStringList& laid, const QRectF& rect) const
{
    if (laid.size() * lineHeight(font) > rect.height() + 0.01)
        return false;
    // QTextLayout chose the breaks by shaped widths, so the lines are measured again as they will
    // be drawn.
    return std::all_of(laid.cbegin(), laid.cend(),
                       [&](const QString& line) { return width(font, line) <= rect.width() + 0.01; });
}
} // namespace PdfCanvas
