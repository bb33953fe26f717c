#pragma once

#include <QLabel>
#include <QTimer>

// Transient notice at the bottom centre of the main window; one per window, a new notice replaces the old.
class Snackbar : public QLabel {
    Q_OBJECT
public:
    enum class Kind { Success, Failure };
    static constexpr int displayMs = 3000;

    static void showSuccess(QWidget* anyWidgetInWindow, const QString& text, int ms = displayMs);
    static void showFailure(QWidget* anyWidgetInWindow, const QString& text, int ms = displayMs);
    static void notify(QWidget* anyWidgetInWindow, const QString& text, Kind kind, int ms = displayMs);
    // The notice shown in the window of the given widget, or nullptr.
    static Snackbar* current(QWidget* anyWidgetInWindow);
    // The window that holds notices for this widget: dialogs hand them to the window beneath.
    static QWidget* hostWindow(QWidget* anyWidgetInWindow);

    Kind kind() const { return m_kind; }
    QColor color() const;
    bool isDismissed() const { return m_dismissed; }
    // Whether the notice will hide itself, and after how long from its last showing.
    bool isHidePending() const { return m_timer.isActive(); }
    int hideIntervalMs() const { return m_timer.interval(); }

public slots:
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Snackbar(QWidget* window);
    void present(const QString& text, Kind kind, int ms);
    void place();

    Kind m_kind = Kind::Success;
    QTimer m_timer;
    bool m_dismissed = false;
};
