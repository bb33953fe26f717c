/*
 * Builds the small widgets and icons that settings screens are assembled from. The look is split
 * in two: dynamic properties such as role, kind, green and on are there for the stylesheet to
 * match, while icons are painted in code on an 18 × 18 grid in theme colours. A flag that changes
 * at run time goes through setStyleFlag, because changing a property alone does not make Qt match
 * the style rules again. BusyButton instead swaps its own text and icon and turns the spinner with
 * a timer.
 */
#include "widgets/settings_parts.h"

#include "widgets/screen_header.h"

#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int spinnerFrameMs = 80;
constexpr qreal iconRatio = 2.0;

// An 18 × 18 logical canvas backed by 36 × 36 pixels, so painting code keeps the 18-unit grid at
// double resolution. The fill is needed because a new pixmap starts with undefined content.
QPixmap blankIcon()
{
    QPixmap pixmap(QSize(18, 18) * iconRatio);
    pixmap.setDevicePixelRatio(iconRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

void setStyleFlag(QWidget* widget, const char* name, const QVariant& value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Stylesheet selectors on properties are evaluated when a widget is polished, so the old rules
    // are dropped and matched anew after the property is set. The early return spares this work
    // when the value is unchanged.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("role", role);
    return l;
}

QPushButton* keyButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("role", u"divider"_s);
    return line;
}

// Puts a fixed circle at the left, level with the first line of text, and a column of labels in
// the remaining width. An empty selectable creates no second label, so no gap is left under the
// text.
QWidget* numberedStep(int number, const QString& text, const QString& selectable, QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* circle = roleLabel(QString::number(number), u"stepNumber"_s, step);
    circle->setFixedSize(20, 20);
    circle->setAlignment(Qt::AlignCenter);
    row->addWidget(circle, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* label = roleLabel(text, u"stepText"_s, step);
    label->setObjectName(u"stepLabel"_s);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(label);
    if (!selectable.isEmpty()) {
        auto* code = roleLabel(selectable, u"selectableCode"_s, step);
        code->setObjectName(u"selectableCodeLabel"_s);
        code->setTextFormat(Qt::PlainText);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Set after the interaction flags, since those choose a focus policy themselves. Click
        // focus keeps the code out of the Tab order.
        code->setFocusPolicy(Qt::ClickFocus);
        texts->addWidget(code, 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    return step;
}

// Draws glyph in an 18 × 18 square.
void drawGlyph(QPainter& p, Glyph glyph, const QColor& color)
{
    // The pen, brush and render hint stay changed on return, so a caller that goes on painting has
    // to save and restore the painter around the call.
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (glyph) {
    case Glyph::Broadcast:
        p.setBrush(color);
        p.drawEllipse(QPointF(9, 9), 1.8, 1.8);
        p.setBrush(Qt::NoBrush);
        for (const qreal r : {4.5, 7.5}) {
            const QRectF box(9 - r, 9 - r, 2 * r, 2 * r);
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: this arc
            // covers 135° to 225° on the left, the next one -45° to 45° on the right. For r = 4.5
            // the box runs from 4.5 to 13.5 around the centre at 9.
            p.drawArc(box, 135 * 16, 90 * 16);
            p.drawArc(box, -45 * 16, 90 * 16);
        }
        break;
    case Glyph::Eye:
    case Glyph::EyeOff: {
        QPainterPath eye;
        eye.moveTo(1.5, 9);
        // The curve only goes halfway to its control point: from y = 9 with the control at 0.5 it
        // peaks at 4.75, and the lower lid reaches 13.25.
        eye.quadTo(9, 0.5, 16.5, 9);
        eye.quadTo(9, 17.5, 1.5, 9);
        p.drawPath(eye);
        p.drawEllipse(QPointF(9, 9), 2.5, 2.5);
        if (glyph == Glyph::EyeOff)
            p.drawLine(QPointF(3, 15), QPointF(15, 3));
        break;
    }
    case Glyph::Copy:
        p.drawRoundedRect(QRectF(6, 6, 9, 10), 1.5, 1.5);
        p.drawPolyline(QPolygonF{QPointF(12, 3.5), QPointF(4.5, 3.5), QPointF(3, 5), QPointF(3, 13)});
        break;
    case Glyph::Search:
        p.drawEllipse(QPointF(7.5, 7.5), 4.5, 4.5);
        p.drawLine(QPointF(11, 11), QPointF(15.5, 15.5));
        break;
    case Glyph::Send:
        p.drawPolygon(QPolygonF{QPointF(2, 8), QPointF(16, 2.5), QPointF(11, 16), QPointF(8.5, 10)});
        p.drawLine(QPointF(8.5, 10), QPointF(16, 2.5));
        break;
    case Glyph::Chat: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2, 3, 14, 10), 3, 3);
        p.drawPath(bubble);
        p.drawPolyline(QPolygonF{QPointF(5.5, 13), QPointF(5, 16.5), QPointF(9, 13)});
        break;
    }
    case Glyph::LinkOff:
        p.drawArc(QRectF(1.5, 5.5, 8, 7), 90 * 16, 180 * 16);
        p.drawLine(QPointF(5.5, 5.5), QPointF(7, 5.5));
        p.drawLine(QPointF(5.5, 12.5), QPointF(7, 12.5));
        p.drawArc(QRectF(8.5, 5.5, 8, 7), -90 * 16, 180 * 16);
        p.drawLine(QPointF(11, 5.5), QPointF(12.5, 5.5));
        p.drawLine(QPointF(11, 12.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(3, 16), QPointF(15, 2));
        break;
    case Glyph::Save: {
        QPainterPath disk;
        disk.moveTo(4, 2.5);
        disk.lineTo(12.5, 2.5);
        disk.lineTo(15.5, 5.5);
        disk.lineTo(15.5, 14);
        disk.quadTo(15.5, 15.5, 14, 15.5);
        disk.lineTo(4, 15.5);
        disk.quadTo(2.5, 15.5, 2.5, 14);
        disk.lineTo(2.5, 4);
        disk.quadTo(2.5, 2.5, 4, 2.5);
        p.drawPath(disk);
        p.drawRect(QRectF(5.5, 2.5, 6, 4));
        p.drawRect(QRectF(5, 10, 8, 5.5));
        break;
    }
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(2.5, 3.5, 13, 12), 1.5, 1.5);
        p.drawLine(QPointF(2.5, 7), QPointF(15.5, 7));
        p.drawLine(QPointF(6, 2), QPointF(6, 5));
        p.drawLine(QPointF(12, 2), QPointF(12, 5));
        // Dots are filled without an outline, since the 1.6 pen would widen each from 1.8 to 3.4.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal x : {5.5, 9.0, 12.5}) {
            p.drawEllipse(QPointF(x, 10), 0.9, 0.9);
            p.drawEllipse(QPointF(x, 13), 0.9, 0.9);
        }
        break;
    }
}


namespace {
// Drawn at whatever size and pixel ratio the icon is asked for, so it stays sharp at any scaling.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(Glyph glyph, const QColor& color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->translate(rect.topLeft());
        // Maps the 18-unit grid onto the requested rectangle, line width included: at 36 × 36 the
        // factor is 2 and the 1.6 pen draws 3.2 wide.
        painter->scale(rect.width() / 18.0, rect.height() / 18.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        drawGlyph(*painter, m_glyph, m_color);
        painter->restore();
    }

    // QIconEngine's own pixmap() leaves the background as it comes.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    Glyph m_glyph;
    QColor m_color;
};
} // namespace

QIcon lineIcon(Glyph glyph, Theme::Role role)
{
    // The icon takes ownership of the engine. The colour is looked up once, here, and stays with
    // the icon from then on.
    return QIcon(new GlyphIconEngine(glyph, Theme::color(role)));
}

QIcon spinnerIcon(int step)
{
    QPixmap pixmap = blankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::color(Theme::Role::Secondary), 2, Qt::SolidLine, Qt::RoundCap));
    // Positive angles run counter-clockwise, so the minus turns the ring clockwise: step 3 starts
    // at -90°, six o'clock. With the pen 2 wide the ring spans 2 to 16 and stays inside the
    // canvas.
    p.drawArc(QRectF(3, 3, 12, 12), -step * 30 * 16, 270 * 16);
    QIcon icon;
    // Drawn for both modes, or the disabled button would grey the ring out of sight.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

BusyButton::BusyButton(const QString& text, const QString& kind, QWidget* parent)
    : QPushButton(text, parent), m_idleText(text), m_timer(new QTimer(this))
{
    setProperty("kind", kind);
    setAutoDefault(true);
    setCursor(Qt::PointingHandCursor);
    m_timer->setInterval(spinnerFrameMs);
    connect(m_timer, &QTimer::timeout, this, &BusyButton::advance);
}

// While the button is busy the icon is only stored; setBusy(false) then puts it on.
void BusyButton::setIdleIcon(const QIcon& icon)
{
    m_idleIcon = icon;
    if (!m_busy)
        setIcon(icon);
}

void BusyButton::setBusy(bool busy)
{
    // Without this, a second setBusy(true) would save the busy text as the idle text and restart
    // the ring.
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
        // The idle text is kept so that a busy text of its own can give way to it again.
        m_idleText = text();
        // Empty unless setBusyText was called, which leaves the spinner alone on the button. A
        // busy text set later shows from the next busy period on.
        setText(m_busyText);
        m_step = 0;
        setIcon(spinnerIcon(m_step));
        m_timer->start();
    } else {
        m_timer->stop();
        setText(m_idleText);
        setIcon(m_idleIcon);
    }
}

bool BusyButton::isSpinning() const
{
    return m_timer->isActive();
}

void BusyButton::advance()
{
    // Twelve steps of 30° close the circle; at 80 ms a frame one turn takes 960 ms.
    m_step = (m_step + 1) % 12;
    setIcon(spinnerIcon(m_step));
}

StatusBox::StatusBox(QWidget* parent) : QLabel(parent)
{
    setObjectName(u"statusBox"_s);
    setProperty("role", u"statusBox"_s);
    setProperty("green", false);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    hide();
}

void StatusBox::setStatus(const QString& text)
{
    // An empty text is not green and also hides the box below, so passing an empty string clears
    // the outcome.
    m_green = text.startsWith(u"✅"_s);
    setText(text);
    setStyleFlag(this, "green", m_green);
    setVisible(!text.isEmpty());
}

GuideBox::GuideBox(const QString& title, QWidget* parent) : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 12, 14, 12);
    m_layout->setSpacing(8);
    auto* heading = roleLabel(title, u"guideHeading"_s, this);
    heading->setObjectName(u"guideTitleLabel"_s);
    heading->setWordWrap(true);
    m_layout->addWidget(heading);
}

void GuideBox::addStep(const QString& text, const QString& selectable)
{
    // Appended first because the list's new size is the step's number, 1 for the first call. The
    // stored entry joins both parts: "Open" with "abc" is kept as "Open abc".
    m_steps.append(selectable.isEmpty() ? text : text + u' ' + selectable);
    m_layout->addWidget(numberedStep(int(m_steps.size()), text, selectable, this));
}

// Appends to the layout, so the note lands under the steps added so far and above any added later.
// The box owns the returned label.
QLabel* GuideBox::addNote(const QString& text)
{
    auto* note = roleLabel(text, u"guideNote"_s, this);
    note->setObjectName(u"guideNoteLabel"_s);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    m_layout->addWidget(note);
    return note;
}

StateLine::StateLine(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_dot = roleLabel(QString(), u"stateDot"_s, this);
    m_dot->setFixedSize(10, 10);
    m_dot->setProperty("on", false);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_text = roleLabel(QString(), u"stateText"_s, this);
    m_text->setObjectName(u"stateTextLabel"_s);
    m_text->setProperty("on", false);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
}

// The flag goes to both labels because a property set on one is not seen on the other; with an
// unchanged flag only the text is updated.
void StateLine::setState(bool on, const QString& text)
{
    m_on = on;
    m_text->setText(text);
    setStyleFlag(m_dot, "on", on);
    setStyleFlag(m_text, "on", on);
}

QString StateLine::text() const
{
    return m_text->text();
}
