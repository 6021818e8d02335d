#include "TProxyServer.h"

#include "PureAssert.h"

TProxyServer::TProxyServer(QString host, int port, QString scheme, QString noProxy)
    : fHost(std::move(host))
    , fPort(port)
    , fScheme(std::move(scheme))
    , fNoProxy(std::move(noProxy)) {
    PURE_ASSERT(!fHost.isEmpty());
    PURE_ASSERT(!fScheme.isEmpty());
}

QString TProxyServer::InfoDetails() const {
    QString details = FormatWithObjects(u"Host=\"%s\", Port=%d", fHost, fPort);
    if (fScheme != u"http")
        details += FormatWithObjects(u", Scheme=\"%s\"", fScheme);
    if (!fNoProxy.isEmpty())
        details += FormatWithObjects(u", NoProxy=\"%s\"", fNoProxy);
    return details;
}
