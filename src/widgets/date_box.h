#pragma once

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QPointer>

class QCalendarWidget;
class QLabel;
class QPushButton;

// Calendar dialog with "취소" and "확인". Accepting returns the selected date; Enter or a double click on a day
// accepts too.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QDate selectedDate() const;

private:
    QCalendarWidget* m_calendar;
};

// A "yyyy-MM-dd" text in a thin frame with a calendar mark; a click opens the date picker and a picked date replaces the text.
class DateBox : public QFrame {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr) : DateBox(QString(), parent) {}
    explicit DateBox(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Selectable dates of the picker; 2020-01-01 to 2030-01-01 unless set.
    void setRange(QDate first, QDate last);
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_last; }
    // The date the picker starts at: the text read as yyyy-MM-dd, today when unreadable, kept within the range.
    QDate initialDate() const;

    // What a click does: opens the picker window-modally and returns it (the open one if already shown).
    DatePickerDialog* openPicker();
    DatePickerDialog* picker() const { return m_picker; }

signals:
    void datePicked(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pickerFinished(int result);

    QLabel* m_label;
    QDate m_first;
    QDate m_last;
    QPointer<DatePickerDialog> m_picker;
};
