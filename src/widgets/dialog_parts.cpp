#include "widgets/dialog_parts.h"

#include "widgets/screen_header.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace DialogParts {
namespace {
// Room for a title bar the window system has not drawn yet (its size is known only once the window is mapped).
constexpr int titleBarAllowance = 32;

// Asks for the whole form, so that a dialog opens as tall as its form as long as the screen allows; when the form
// grows (a warning line appears), the dialog grows with it up to the screen and the form scrolls beyond.
class FormScrollArea : public QScrollArea {
public:
    explicit FormScrollArea(QWidget* parent) : QScrollArea(parent) {}

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        const QSize content = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        int height = content.height();
        if (widget()->hasHeightForWidth())
            height = std::max(height, widget()->heightForWidth(std::max(viewport()->width(), content.width())));
        return {content.width() + frame, height + frame};
    }

    void watchContent()
    {
        widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest && !m_growQueued) {
            m_growQueued = true;
            QTimer::singleShot(0, this, [this] { grow(); });
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void grow()
    {
        m_growQueued = false;
        updateGeometry();
        QWidget* w = window();
        if (!w->isVisible())
            return;
        const int missing = sizeHint().height() - viewport()->height() - 2 * frameWidth();
        if (missing <= 0)
            return;
        // Only ever taller: a dialog that jumps smaller under the pointer is worse than some white space.
        w->resize(w->width(), std::min(w->height() + missing, w->maximumHeight()));
        fitToScreen(w);
    }

    bool m_growQueued = false;
};

// The keyboard and the screen rules of one dialog, watching its events.
class DialogRules : public QObject {
public:
    DialogRules(QDialog* dialog, QPushButton* cancel, QPushButton* confirm)
        : QObject(dialog), m_dialog(dialog), m_cancel(cancel), m_confirm(confirm)
    {
        dialog->installEventFilter(this);
        if (confirm)
            addConfirmKeys();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_dialog)
            return false;
        if (event->type() == QEvent::KeyPress)
            return keyPressed(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            // Only the size: QDialog centres the dialog over its window after this, and keeps it on the screen.
            limitToScreen(m_dialog);
            focusFirstInput();
        }
        return false;
    }

private:
    // Esc and Enter reach the dialog when the control with the focus does not use them (an open list of
    // suggestions closes first).
    bool keyPressed(QKeyEvent* event)
    {
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Enter presses the button that has the focus, as Space does; the dialog's buttons are no default buttons, so
        // Qt would not.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (!button || button->window() != m_dialog || !button->isEnabled())
                return false;
            button->click();
            event->accept();
            return true;
        }
        if (event->key() != Qt::Key_Escape || !m_cancel)
            return false;
        if (m_cancel->isEnabled())
            m_cancel->click();
        event->accept();
        return true;
    }

    // Shortcuts, not keys: a drop-down with the focus takes every key with a text for its search, Ctrl+S included.
    void addConfirmKeys()
    {
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                         QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(keys, m_dialog);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this] {
                if (m_confirm && m_confirm->isEnabled() && m_confirm->isVisibleTo(m_dialog))
                    m_confirm->click();
            });
        }
    }

    // Unless the dialog chose a control itself (a question starts on "취소"), the first input, else the first control.
    void focusFirstInput()
    {
        if (QWidget* chosen = m_dialog->focusWidget(); chosen && chosen->isVisibleTo(m_dialog))
            return;
        if (m_dialog->layout())
            m_dialog->layout()->activate();
        const QList<QWidget*> order = focusOrder(m_dialog);
        for (QWidget* w : order) {
            if (!qobject_cast<QAbstractButton*>(w)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        if (!order.isEmpty())
            order.first()->setFocus(Qt::TabFocusReason);
    }

    QDialog* m_dialog;
    QPointer<QPushButton> m_cancel;
    QPointer<QPushButton> m_confirm;
};

bool tabStop(const QWidget* w, const QWidget* root)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == root && w->isEnabled() &&
           w->isVisibleTo(root) && !qobject_cast<const QScrollArea*>(w);
}

// The scroll areas around w inside root, outermost first.
QList<QScrollArea*> areasAround(QWidget* w, QWidget* root)
{
    QList<QScrollArea*> areas;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (area && area->widget() && area->widget()->isAncestorOf(w))
            areas.prepend(area);
    }
    return areas;
}

struct Placed {
    QWidget* widget;
    QList<QScrollArea*> areas;
};

struct Slot {
    QRect rect;
    QWidget* widget = nullptr;    // a control at this level
    QScrollArea* area = nullptr;  // or a scroll area with controls inside
};

// Rows from top to bottom: a slot whose middle lies within the first slot of a row belongs to that row; each row
// from left to right.
void sortReading(QList<Slot>& places)
{
    std::stable_sort(places.begin(), places.end(), [](const Slot& a, const Slot& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QList<Slot> sorted;
    qsizetype rowStart = 0;
    while (rowStart < places.size()) {
        const QRect first = places.at(rowStart).rect;
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < places.size()) {
            const QRect r = places.at(rowEnd).rect;
            const bool sameRow = (r.center().y() >= first.top() && r.center().y() <= first.bottom()) ||
                                 (first.center().y() >= r.top() && first.center().y() <= r.bottom());
            if (!sameRow)
                break;
            ++rowEnd;
        }
        QList<Slot> row = places.mid(rowStart, rowEnd - rowStart);
        std::stable_sort(row.begin(), row.end(),
                         [](const Slot& a, const Slot& b) { return a.rect.left() < b.rect.left(); });
        sorted.append(row);
        rowStart = rowEnd;
    }
    places = sorted;
}

QList<QWidget*> orderWithin(QWidget* base, const QList<Placed>& placed, qsizetype depth)
{
    QList<Slot> places;
    for (const Placed& p : placed) {
        if (p.areas.size() == depth) {
            places.append({QRect(p.widget->mapTo(base, QPoint()), p.widget->size()), p.widget, nullptr});
            continue;
        }
        QScrollArea* area = p.areas.at(depth);
        const bool known = std::any_of(places.cbegin(), places.cend(), [area](const Slot& s) { return s.area == area; });
        if (!known)
            places.append({QRect(area->mapTo(base, QPoint()), area->size()), nullptr, area});
    }
    sortReading(places);
    QList<QWidget*> order;
    for (const Slot& s : std::as_const(places)) {
        if (s.widget) {
            order.append(s.widget);
            continue;
        }
        QList<Placed> inside;
        for (const Placed& p : placed) {
            if (p.areas.size() > depth && p.areas.at(depth) == s.area)
                inside.append(p);
        }
        order.append(orderWithin(s.area->widget(), inside, depth + 1));
    }
    return order;
}
} // namespace

QVBoxLayout* layoutFor(QDialog* dialog, int spacing)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* addTitle(QVBoxLayout* layout, const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(u"dialogTitleLabel"_s);
    QFont font = label->font();
    font.setPixelSize(17);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", u"fieldLabel"_s);
    return label;
}

QWidget* labelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* caption = fieldLabel(label, box);
    caption->setBuddy(field);
    column->addWidget(caption);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

Buttons addButtons(QVBoxLayout* layout, QWidget* parent, const QString& confirmText, const QString& confirmName,
                   const QString& confirmKind)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    Buttons buttons{makeButton(u"취소"_s, u"text"_s, parent), makeButton(confirmText, confirmKind, parent)};
    buttons.cancel->setObjectName(u"cancelButton"_s);
    buttons.confirm->setObjectName(confirmName);
    buttons.cancel->setAutoDefault(false);
    buttons.confirm->setAutoDefault(false);
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.confirm);
    layout->addSpacing(6);
    layout->addLayout(row);
    // A save key never presses a destructive button: a question about deleting is answered by its buttons.
    if (auto* dialog = qobject_cast<QDialog*>(parent))
        keepRules(dialog, {buttons.cancel, confirmKind == u"danger"_s ? nullptr : buttons.confirm});
    return buttons;
}

QVBoxLayout* scrollingForm(QVBoxLayout* layout, QWidget* parent, int spacing)
{
    auto* scroll = new FormScrollArea(parent);
    scroll->setObjectName(u"dialogScrollArea"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The controls inside take the focus; the area itself is no stop of the Tab order.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    content->setObjectName(u"dialogContent"_s);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(spacing);
    scroll->setWidget(content);
    scroll->watchContent();
    layout->addWidget(scroll, 1);
    return form;
}

void keepRules(QDialog* dialog, const Buttons& buttons)
{
    new DialogRules(dialog, buttons.cancel, buttons.confirm);
}

QList<QWidget*> focusOrder(QWidget* root)
{
    QList<Placed> placed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (tabStop(w, root))
            placed.append({w, areasAround(w, root)});
    }
    return orderWithin(root, placed, 0);
}

bool moveFocus(QWidget* root, bool next)
{
    const QList<QWidget*> order = focusOrder(root);
    if (order.isEmpty())
        return false;
    QWidget* current = root->focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size() && current; ++i) {
        if (order.at(i) == current || order.at(i)->isAncestorOf(current)) {
            at = i;
            break;
        }
    }
    const qsizetype count = order.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* w = order.at(target);
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QScrollArea* area : areasAround(w, root))
        area->ensureWidgetVisible(w, 8, 8);
    return true;
}

namespace {
QRect freeArea(QWidget* window)
{
    QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen* screen = anchor->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void limitSize(QWidget* window, const QRect& free)
{
    QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(0, titleBarAllowance, 0, 0);
    const QSize room(free.width() - frame.left() - frame.right(), free.height() - frame.top() - frame.bottom());
    window->setMaximumSize(window->maximumSize().boundedTo(room.expandedTo(window->minimumSize())));
    if (window->width() > window->maximumWidth() || window->height() > window->maximumHeight())
        window->resize(window->size().boundedTo(window->maximumSize()));
}
} // namespace

void limitToScreen(QWidget* window)
{
    const QRect free = freeArea(window);
    if (free.isValid())
        limitSize(window, free);
}

void fitToScreen(QWidget* window)
{
    const QRect free = freeArea(window);
    if (!free.isValid())
        return;
    limitSize(window, free);
    if (!window->isVisible())
        return;
    // Entirely inside the free area, as far as the size allows.
    const QRect outer = window->frameGeometry();
    const int x = std::clamp(outer.left(), free.left(), std::max(free.left(), free.right() - outer.width() + 1));
    const int y = std::clamp(outer.top(), free.top(), std::max(free.top(), free.bottom() - outer.height() + 1));
    if (x != outer.left() || y != outer.top())
        window->move(x, y);
}

namespace {
const char* const busyDisabled = "busyDisabled";

void setBusyBelow(QWidget* parent, QWidget* cancel, bool busy)
{
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == cancel || child->isWindow())
            continue;
        if (cancel && child->isAncestorOf(cancel)) {
            setBusyBelow(child, cancel, busy);
        } else if (busy && child->isEnabled()) {
            child->setProperty(busyDisabled, true);
            child->setEnabled(false);
        } else if (!busy && child->property(busyDisabled).toBool()) {
            child->setProperty(busyDisabled, {});
            child->setEnabled(true);
        }
    }
}
} // namespace

void setBusy(QDialog* dialog, bool busy)
{
    if (isBusy(dialog) == busy)
        return;
    setBusyBelow(dialog, dialog->findChild<QPushButton*>(u"cancelButton"_s), busy);
    dialog->setProperty("busy", busy);
}

bool isBusy(const QDialog* dialog)
{
    return dialog->property("busy").toBool();
}

} // namespace DialogParts
