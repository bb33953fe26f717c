#pragma once

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;

// What shows the icon: the desktop's tray, or a stand-in where there is none.
class TraySurface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setMenu(QMenu* menu) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void showMessage(const QString& title, const QString& text) = 0;

signals:
    void doubleClicked();
};

// The icon in the tray while the bots may run without the window: its menu "열기" and "종료", a double click that
// opens, a tooltip naming the bots that are on, and the message shown the first time the window goes there.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using SurfaceFactory = std::function<std::unique_ptr<TraySurface>()>;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Where tests stand in a surface of their own; an empty function restores the desktop's tray.
    static void setSurfaceFactory(SurfaceFactory factory);

    void setVisible(bool visible);
    bool isVisible() const;
    // The bots that answer now, by their names, for the tooltip.
    void setBots(const QStringList& bots);
    QString toolTip() const { return m_toolTip; }
    // Says that the bots go on answering and how to quit.
    void showHiddenMessage();

    QMenu* menu() const { return m_menu.get(); }
    QAction* openAction() const { return m_open; }
    QAction* quitAction() const { return m_quit; }
    TraySurface* surface() const { return m_surface.get(); }

    static QString toolTipFor(const QStringList& bots);
    static QString hiddenMessage();

signals:
    void openRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TraySurface> m_surface;
    QAction* m_open;
    QAction* m_quit;
    QString m_toolTip;
};
