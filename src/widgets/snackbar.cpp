/*
 * Shows a short notice as a child widget floating over the bottom of a window. The static calls
 * all lead to notify, which finds the host window, reuses its live bar or creates one, and hands
 * it to present to fill, place, show and time. When the timer fires, dismiss hides the bar and
 * schedules its deletion; m_dismissed keeps a bar in that last phase from being picked up again.
 */
#include "widgets/snackbar.h"

#include "widgets/theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int bottomMargin = 24;
constexpr int sideMargin = 16;
constexpr int maxWidth = 560;
constexpr int minWidth = 240;
constexpr int radius = 8;
} // namespace

Snackbar::Snackbar(QWidget* window) : QLabel(window)
{
    setObjectName(u"snackbar"_s);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(20, 12, 20, 12);
    // Clicks fall through to the screen beneath, as with a toast.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Theme::color(Theme::Role::OnColor));
    setPalette(p);
    setStyleSheet(u"color: %1; background: transparent;"_s.arg(Theme::css(Theme::Role::OnColor)));

    m_timer.setSingleShot(true);
    m_timer.setInterval(displayMs);
    connect(&m_timer, &QTimer::timeout, this, &Snackbar::dismiss);
    // The bar is in no layout, so it has to watch the window's resizes to keep its place.
    window->installEventFilter(this);
}

QWidget* Snackbar::hostWindow(QWidget* anyWidgetInWindow)
{
    if (!anyWidgetInWindow)
        return nullptr;
    QWidget* window = anyWidgetInWindow->window();
    // A dialog may close right after its notice; the window under it outlives it.
    while (qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

void Snackbar::showSuccess(QWidget* anyWidgetInWindow, const QString& text, int ms)
{
    notify(anyWidgetInWindow, text, Kind::Success, ms);
}

void Snackbar::showFailure(QWidget* anyWidgetInWindow, const QString& text, int ms)
{
    notify(anyWidgetInWindow, text, Kind::Failure, ms);
}

void Snackbar::notify(QWidget* anyWidgetInWindow, const QString& text, Kind kind, int ms)
{
    QWidget* window = hostWindow(anyWidgetInWindow);
    if (!window)
        return;
    Snackbar* bar = current(window);
    if (!bar)
        bar = new Snackbar(window);
    bar->present(text, kind, ms);
}

Snackbar* Snackbar::current(QWidget* anyWidgetInWindow)
{
    QWidget* window = hostWindow(anyWidgetInWindow);
    if (!window)
        return nullptr;
    // Finds bars by the object name given in the constructor. A dismissed bar can still be among
    // them until the event loop deletes it, so the loop skips it.
    const auto bars = window->findChildren<Snackbar*>(u"snackbar"_s, Qt::FindDirectChildrenOnly);
    for (Snackbar* bar : bars) {
        if (!bar->m_dismissed)
            return bar;
    }
    return nullptr;
}

QColor Snackbar::color() const
{
    return Theme::color(m_kind == Kind::Success ? Theme::Role::Success : Theme::Role::Danger);
}

void Snackbar::present(const QString& text, Kind kind, int ms)
{
    m_kind = kind;
    setProperty("kind", kind == Kind::Success ? u"success"_s : u"failure"_s);
    setText(text);
    // Has to follow setText, as the size is computed from the text.
    place();
    show();
    raise();
    update();
    // Restarts a running countdown, so a reused bar gets the full time for its new text.
    m_timer.start(ms);
}

void Snackbar::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_timer.stop();
    hide();
    // Deletion is deferred because dismiss can run from the bar's own timer, which must outlive
    // its signal.
    deleteLater();
}

void Snackbar::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const QMargins m = contentsMargins();
    const int available = std::max(0, window->width() - 2 * sideMargin);
    const int textWidth = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2;
    // The window's limit wins over the minimum width. In a window 800 wide, a text needing 142
    // gets 240 at x = 280; in one 300 wide, a text needing 400 gets 268 at x = 16.
    const int w = std::min({std::max(textWidth, minWidth), maxWidth, available});
    const int h = heightForWidth(w);
    setGeometry((window->width() - w) / 2, window->height() - h - bottomMargin, w, h);
}

void Snackbar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, color());
    // Ended before the base class paints the text, since only one painter may be active on a
    // widget at a time.
    painter.end();
    QLabel::paintEvent(event);
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}
