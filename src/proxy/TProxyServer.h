#pragma once

#include "PureFormat.h"
#include "PureGlobals.h"

// A proxy to connect through: host and port. Immutable; Copy gives the object itself.
class TProxyServer final : public TPureCopyable {
public:
    // An empty host is a programming error.
    TProxyServer(QString host, int port);

    [[nodiscard]] const QString& Host() const noexcept { return fHost; }
    [[nodiscard]] int Port() const noexcept { return fPort; }

    [[nodiscard]] YPureCopyable Copy() const override {
        return YPureCopyable(const_cast<TProxyServer*>(this));
    }
    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fHost;
    const int fPort;
};

using YProxyServer = TRef<TProxyServer>;
