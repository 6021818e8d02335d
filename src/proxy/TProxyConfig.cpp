#include "TProxyConfig.h"

#include "PureAssert.h"
#include "TProxySystemRouting.h"

TProxyConfig::TProxyConfig()
    : fRouting(PureNew<TProxySystemRouting>()) {}

TProxyConfig::TProxyConfig(YProxyRouting routing, YProxyAuthorization authorization)
    : fRouting(std::move(routing))
    , fAuthorization(std::move(authorization)) {
    PURE_ASSERT(fRouting);
}

void TProxyConfig::SetRouting(YProxyRouting routing) {
    PURE_ASSERT(routing);
    fRouting = std::move(routing);
}

YPureCopyable TProxyConfig::Copy() const {
    return PureNew<TProxyConfig>(CopyOf(fRouting), CopyOf(fAuthorization));
}

QString TProxyConfig::InfoDetails() const {
    return FormatWithObjects(u"Routing=%o, Authorization=%o", fRouting, fAuthorization);
}
