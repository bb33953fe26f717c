/*
 * Sends http and https addresses from QDesktopServices to the recorder's open() slot while the
 * object lives, and finds a port by binding one briefly.
 */
#include "fakes/fake_browser.h"

#include <QDesktopServices>
#include <QTcpServer>

using namespace Qt::Literals::StringLiterals;

namespace Fakes {

Browser::Browser()
{
    QDesktopServices::setUrlHandler(u"http"_s, this, "open");
    QDesktopServices::setUrlHandler(u"https"_s, this, "open");
}

Browser::~Browser()
{
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0))
        return 0;
    // The probe stops listening on return, so another process can take the port afterwards.
    return probe.serverPort();
}

} // namespace Fakes
