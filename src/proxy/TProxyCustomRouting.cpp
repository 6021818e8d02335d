#include "TProxyCustomRouting.h"

#include "PureAssert.h"

TProxyCustomRouting::TProxyCustomRouting(QString host, int port)
    : fHost(std::move(host))
    , fPort(port) {
    PURE_ASSERT(!fHost.isEmpty());
}

YProxyServer TProxyCustomRouting::ServerForConnectTo(const QString&, const QString&) const {
    return PureNew<TProxyServer>(fHost, fPort);
}

QString TProxyCustomRouting::InfoDetails() const {
    return FormatWithObjects(u"Host=\"%s\", Port=%d", fHost, fPort);
}
