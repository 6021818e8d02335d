#include "TProxyServer.h"

#include "PureAssert.h"

TProxyServer::TProxyServer(QString host, int port)
    : fHost(std::move(host))
    , fPort(port) {
    PURE_ASSERT(!fHost.isEmpty());
}

QString TProxyServer::InfoDetails() const {
    return FormatWithObjects(u"Host=\"%s\", Port=%d", fHost, fPort);
}
