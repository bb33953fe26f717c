#pragma once

#include <QFrame>

class QHBoxLayout;
class QPushButton;
class QTabBar;

// The white band at the top of every screen: bold title, grey path under it, buttons at the right.
class ScreenHeader : public QFrame {
    Q_OBJECT
public:
    ScreenHeader(const QString& title, const QString& breadcrumb, QWidget* parent = nullptr);
    // Adds a button at the right end; kind is "filled" or "outlined".
    QPushButton* addButton(const QString& text, const QString& kind, const QString& objectName);
    // Adds any widget at the right end, before the buttons added later.
    void addTrailingWidget(QWidget* widget);
    // A blue bar on the left edge.
    void setAccentBar(bool on);

private:
    QHBoxLayout* m_buttons;
    QFrame* m_accent;
};

// Buttons styled by the theme: "filled", "outlined", "text", "danger", "segment".
QPushButton* makeButton(const QString& text, const QString& kind, QWidget* parent = nullptr);
// The tab strip above a list: one tab per label, in the primary blue when selected.
QTabBar* makeTabBar(const QStringList& labels, QWidget* parent = nullptr);
