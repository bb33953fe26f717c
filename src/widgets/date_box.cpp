/*
 * Shows a date as text in a small clickable box and lets the user change it in a calendar dialog.
 * The label's text is the box's only record of the date: initialDate() parses it when the picker
 * opens, and pickerFinished() writes it back. A click, Space or Enter leads to openPicker(), which
 * does not wait; the result comes later through the dialog's finished signal. The allowed range is
 * handed over when a picker is created, so setRange() affects the next one.
 */
#include "widgets/date_box.h"

#include "core/utils.h"
#include "widgets/dialog_parts.h"
#include "widgets/settings_parts.h"
#include "widgets/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int iconSize = 16;
}

// first must not be later than last, as std::clamp() requires; DateBox::setRange() sees to that
// for its own range.
DatePickerDialog::DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"datePickerDialog"_s);
    setWindowTitle(u"날짜 선택"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(u"pickerCalendarWidget"_s);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setDateRange(first, last);
    // The calendar clamps on its own, but only after a range is set; keep the order explicit.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    layout->addWidget(m_calendar);

    const auto buttons = DialogParts::addButtons(layout, this, u"확인"_s, u"okButton"_s);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons.confirm, &QPushButton::clicked, this, &QDialog::accept);
    // A double click or Enter on a day confirms at once, without the button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    m_calendar->setFocus();
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

DateBox::DateBox(const QString& text, QWidget* parent) : QFrame(parent), m_first(2020, 1, 1), m_last(2030, 1, 1)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    // Room at the right for the calendar mark.
    layout->setContentsMargins(10, 6, 10 + iconSize + 8, 6);
    m_label = new QLabel(text, this);
    m_label->setObjectName(u"dateLabel"_s);
    QFont f = m_label->font();
    f.setPixelSize(13);
    m_label->setFont(f);
    // As wide empty as filled, so an empty date is still a box one can see and hit.
    m_label->setMinimumWidth(QFontMetrics(f).horizontalAdvance(u"0000-00-00"_s));
    layout->addWidget(m_label);
}

void DateBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect mark(width() - 10 - iconSize, (height() - iconSize) / 2, iconSize, iconSize);
    painter.translate(mark.topLeft());
    painter.scale(iconSize / 18.0, iconSize / 18.0);
    drawGlyph(painter, Glyph::Calendar, Theme::color(isEnabled() ? Theme::Role::Secondary : Theme::Role::SwitchOff));
}

QString DateBox::text() const
{
    return m_label->text();
}

// Takes any text, unchecked, and does not emit datePicked(); that signal is for dates chosen in
// the picker.
void DateBox::setText(const QString& text)
{
    m_label->setText(text);
}

// Accepts the two dates in either order and stores them sorted, which the clamping relies on. The
// text shown stays as it is, even when outside the new range.
void DateBox::setRange(QDate first, QDate last)
{
    m_first = std::min(first, last);
    m_last = std::max(first, last);
}

// An empty or unreadable text starts at today. The result is then moved into the range: with the
// initial limits, "2031-05-03" opens the calendar at 2030-01-01.
QDate DateBox::initialDate() const
{
    QDate date = QDate::fromString(text(), u"yyyy-MM-dd"_s);
    if (!date.isValid())
        date = QDate::currentDate();
    return std::clamp(date, m_first, m_last);
}

DatePickerDialog* DateBox::openPicker()
{
    // A second click or key press while the picker is open gets the same dialog instead of another
    // on top.
    if (m_picker)
        return m_picker;
    m_picker = new DatePickerDialog(initialDate(), m_first, m_last, this);
    connect(m_picker, &QDialog::finished, this, &DateBox::pickerFinished);
    m_picker->open();
    return m_picker;
}

// Runs for confirming and cancelling alike, so the dialog is released before the result is looked
// at. It relies on sender() and does nothing when called directly.
void DateBox::pickerFinished(int result)
{
    auto* dialog = qobject_cast<DatePickerDialog*>(sender());
    if (!dialog)
        return;
    const QDate date = dialog->selectedDate();
    dialog->deleteLater();
    // Cleared before datePicked() goes out, so a receiver that calls openPicker() gets a new
    // dialog and not the finished one.
    if (dialog == m_picker)
        m_picker = nullptr;
    if (result != QDialog::Accepted || !date.isValid())
        return;
    // fmtDate() has to write the yyyy-MM-dd form that initialDate() reads, or the next picker
    // would forget this date and start at today.
    setText(fmtDate(date));
    emit datePicked(text());
}

void DateBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Acting on release inside the box lets the user drag off it to change their mind.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openPicker();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Enter belongs to the dialog (it saves).
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openPicker();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
