#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QStringList>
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
    double dpi() const { return m_dpi; }

private:
    QString m_family;
    double m_dpi;
};

// One point-based drawing surface over however many pages the layout needs.
//
// Text is laid out into lines here and each line drawn as the characters' own glyphs. Shaping would swap some of
// them for glyphs that no character maps to (the face's digits after Latin letters, its "fi" and "ffi"
// ligatures), and a PDF reader cannot turn those back into text: a document number printed after "EST-" lost its
// digits to copy and search.
class Canvas {
public:
    // Text is never drawn smaller than this to make it fit its cell; what still does not fit is cut with "…".
    static constexpr double minimumPoints = 6;

    Canvas(QPainter& painter, const Styles& styles, std::function<void()> newPage);

    QPainter& painter() { return m_p; }
    const Styles& styles() const { return m_styles; }
    void newPage() { m_newPage(); }

    QFontMetricsF metrics(const QFont& font) const;
    double lineHeight(const QFont& font) const;
    double width(const QFont& font, const QString& text) const;
    double wrappedHeight(const QFont& font, const QString& text, double width) const;

    // Text in rect, wrapped at word boundaries (or anywhere inside a word longer than the width). Text that does
    // not fit is drawn smaller, down to minimumPoints, and beyond that cut short with "…"; it never runs outside
    // rect.
    void text(const QRectF& rect, int flags, const QFont& font, const QString& text, const QColor& color = Qt::black);
    void frame(const QRectF& rect, const QColor& color, double width);
    void line(QPointF a, QPointF b, const QColor& color, double width);
    // An image at most maxHeight high (and maxWidth wide), keeping its shape, centred on centre as far as it stays
    // inside bounds.
    void image(const QImage& image, QPointF centre, double maxHeight, double maxWidth, const QRectF& bounds);

private:
    struct Glyphs {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
        double width = 0;
        bool drawable = false; // every character has a glyph of its own in the face
    };

    QRawFont rawFont(const QFont& font) const;
    Glyphs glyphs(const QFont& font, const QString& text) const;
    void drawLine(const QFont& font, QPointF baseline, const QString& text);
    // The lines of text at this width, without their breaking spaces; starts gets where each begins in text.
    QStringList lines(const QFont& font, const QString& text, double width, QList<qsizetype>* starts = nullptr) const;
    bool fits(const QFont& font, const QStringList& laid, const QRectF& rect) const;

    QPainter& m_p;
    const Styles& m_styles;
    double m_dpi;
    std::function<void()> m_newPage;
};
} // namespace PdfCanvas
