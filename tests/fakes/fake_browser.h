// Stand-ins for the desktop the tests run on: a browser that only records what it was asked to open, and a port
// nobody listens on.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace Fakes {

// Takes the addresses that QDesktopServices would open, from install() until it goes.
class Browser : public QObject {
    Q_OBJECT
public:
    Browser();
    ~Browser() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// A TCP port free on every IPv4 interface at the time of asking; 0 when none could be found.
quint16 freePort();

} // namespace Fakes
