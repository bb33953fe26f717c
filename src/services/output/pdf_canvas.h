#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>

// What every printed page shares: the two faces of Noto Sans KR in their print styles, and a drawing surface in
// points that can start a new page.
namespace PdfCanvas {
// The family of the bundled faces, registered on first use; throws AppError when a face file is missing or
// unreadable, since Hangul cannot be laid out without them.
QString printFamily();

struct Styles {
    QFont base, bold, title, total, copyLabel;

    // dpi: the device's logical resolution; the painter is scaled so that one unit is one point.
    Styles(const QString& family, double dpi);
    // A face of the family at a size in points for the same device.
    QFont make(double points, bool isBold) const;

private:
    QString m_family;
    double m_dpi;
};

// One point-based drawing surface over however many pages the layout needs.
class Canvas {
public:
    Canvas(QPainter& painter, const Styles& styles, std::function<void()> newPage);

    QPainter& painter() { return m_p; }
    const Styles& styles() const { return m_styles; }
    void newPage() { m_newPage(); }

    QFontMetricsF metrics(const QFont& font) const;
    double lineHeight(const QFont& font) const;
    double width(const QFont& font, const QString& text) const;
    double wrappedHeight(const QFont& font, const QString& text, double width) const;

    void text(const QRectF& rect, int flags, const QFont& font, const QString& text, const QColor& color = Qt::black);
    void frame(const QRectF& rect, const QColor& color, double width);
    void line(QPointF a, QPointF b, const QColor& color, double width);
    // An image at most maxHeight high (and maxWidth wide), keeping its shape, centred on centre.
    void image(const QImage& image, QPointF centre, double maxHeight, double maxWidth);

    static constexpr int textFlags = Qt::TextWordWrap;

private:
    QPainter& m_p;
    const Styles& m_styles;
    std::function<void()> m_newPage;
};
} // namespace PdfCanvas
