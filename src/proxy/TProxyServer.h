#pragma once

#include "PureFormat.h"
#include "PureGlobals.h"

// A proxy to connect through: host, port and the proxy's own protocol ("http", "https",
// "socks4", "socks4a", "socks5" or "socks5h"), plus the hosts that go direct past it where
// only libcurl's no_proxy rules can tell them (address ranges, IPv6 addresses; comma-separated,
// empty for none). Immutable; Copy gives the object itself.
class TProxyServer final : public TPureCopyable {
public:
    // An empty host or scheme is a programming error.
    TProxyServer(QString host, int port, QString scheme = QStringLiteral("http"), QString noProxy = {});

    [[nodiscard]] const QString& Host() const noexcept { return fHost; }
    [[nodiscard]] int Port() const noexcept { return fPort; }
    [[nodiscard]] const QString& Scheme() const noexcept { return fScheme; }
    [[nodiscard]] const QString& NoProxy() const noexcept { return fNoProxy; }

    [[nodiscard]] YPureCopyable Copy() const override {
        return YPureCopyable(const_cast<TProxyServer*>(this));
    }
    // "Host=..., Port=..."; the scheme and the no_proxy list follow only where they say more
    // than a plain HTTP proxy.
    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fHost;
    const int fPort;
    const QString fScheme;
    const QString fNoProxy;
};

using YProxyServer = TRef<TProxyServer>;
