#include "services/output/pdf_canvas.h"

#include "core/errors.h"
#include "platform/font_setup.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace PdfCanvas {

// Both faces come from the files fetched beside the executable; without them Hangul cannot be laid out.
QString printFamily()
{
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
    font.setPointSizeF(points * 72.0 / m_dpi);
    font.setBold(isBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Canvas::Canvas(QPainter& painter, const Styles& styles, std::function<void()> newPage)
    : m_p(painter), m_styles(styles), m_newPage(std::move(newPage))
{
}

QFontMetricsF Canvas::metrics(const QFont& font) const
{
    return QFontMetricsF(font, m_p.device());
}

double Canvas::lineHeight(const QFont& font) const
{
    return metrics(font).height();
}

double Canvas::width(const QFont& font, const QString& text) const
{
    return metrics(font).horizontalAdvance(text);
}

double Canvas::wrappedHeight(const QFont& font, const QString& text, double width) const
{
    return metrics(font).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), textFlags, text).height();
}

void Canvas::text(const QRectF& rect, int flags, const QFont& font, const QString& text, const QColor& color)
{
    m_p.setFont(font);
    m_p.setPen(color);
    m_p.drawText(rect, flags | Qt::TextWordWrap, text);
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

void Canvas::image(const QImage& image, QPointF centre, double maxHeight, double maxWidth)
{
    if (image.isNull())
        return;
    QSizeF size = QSizeF(image.size()).scaled(QSizeF(maxWidth, maxHeight), Qt::KeepAspectRatio);
    m_p.drawImage(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
                  image);
}

} // namespace PdfCanvas
