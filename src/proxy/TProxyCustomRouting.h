#pragma once

#include "TProxyRouting.h"

// Always the one proxy the user entered, whatever the URL. The port is not checked here: the
// connection settings validate it before building a routing.
class TProxyCustomRouting final : public TProxyRouting {
public:
    // An empty host is a programming error.
    TProxyCustomRouting(QString host, int port);

    [[nodiscard]] const QString& Host() const noexcept { return fHost; }
    [[nodiscard]] int Port() const noexcept { return fPort; }

    [[nodiscard]] YProxyServer ServerForConnectTo(const QString& protocol,
                                                  const QString& host) const override;
    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fHost;
    const int fPort;
};
