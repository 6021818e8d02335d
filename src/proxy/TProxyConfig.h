#pragma once

#include "TProxyAuthorization.h"
#include "TProxyRouting.h"

// A routing with an optional proxy login. Changed on the main thread only; every request
// carries its own Copy, so later changes never reach requests already built.
class TProxyConfig final : public TPureCopyable, public TPureStorable {
public:
    // The system routing without a login.
    TProxyConfig();
    // The routing must not be null; the login may be.
    TProxyConfig(YProxyRouting routing, YProxyAuthorization authorization);

    [[nodiscard]] const YProxyRouting& Routing() const noexcept { return fRouting; }
    void SetRouting(YProxyRouting routing);
    [[nodiscard]] const YProxyAuthorization& Authorization() const noexcept { return fAuthorization; }
    // Null removes the proxy login.
    void SetAuthorization(YProxyAuthorization authorization) { fAuthorization = std::move(authorization); }

    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skNamed; }
    [[nodiscard]] QString InfoDetails() const override;

private:
    YProxyRouting fRouting;
    YProxyAuthorization fAuthorization;
};

using YProxyConfig = TRef<TProxyConfig>;
