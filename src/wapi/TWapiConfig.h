#pragma once

#include "TConnectionSettings.h"
#include "TProxyConfig.h"
#include "TWapiAuthorization.h"
#include "TWapiConnectionPool.h"
#include "TWapiHeaders.h"
#include "TWapiLogLevels.h"

#include <memory>

// What all requests of one client share: the proxy configuration, the connection settings, an
// optional HTTP authorization, the default headers, the log levels and the pool of open
// connections. It belongs to the thread of its owner; requests take copies of everything in it
// but the pool, which they share.
class TWapiConfig final : public TPureCopyable {
public:
    // The system routing without a proxy login, no authorization, the User-Agent and Accept
    // headers of the web calls, and all log levels at Info.
    TWapiConfig();

    // The getters give the held objects themselves: changing them changes the configuration.
    [[nodiscard]] const YProxyConfig& Proxy() const noexcept { return fProxy; }
    void SetProxy(YProxyConfig proxy);
    [[nodiscard]] const TConnectionSettings& Connection() const noexcept { return fConnection; }
    void SetConnection(TConnectionSettings connection) { fConnection = std::move(connection); }
    [[nodiscard]] const YWapiAuthorization& Authorization() const noexcept { return fAuthorization; }
    // Null removes the authorization.
    void SetAuthorization(YWapiAuthorization authorization) { fAuthorization = std::move(authorization); }
    [[nodiscard]] const YWapiHeaders& Headers() const noexcept { return fHeaders; }
    void SetHeaders(YWapiHeaders headers);
    [[nodiscard]] const YWapiLogLevels& LogLevels() const noexcept { return fLogLevels; }
    void SetLogLevels(YWapiLogLevels logLevels);
    // The connections and TLS sessions the requests share; null (the default): each request
    // opens its own connection.
    [[nodiscard]] const std::shared_ptr<TWapiConnectionPool>& ConnectionPool() const noexcept {
        return fConnectionPool;
    }
    void SetConnectionPool(std::shared_ptr<TWapiConnectionPool> pool) { fConnectionPool = std::move(pool); }

    // A configuration with copies of the five parts and the same pool.
    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] QString InfoDetails() const override;

private:
    YProxyConfig fProxy;
    TConnectionSettings fConnection;
    YWapiAuthorization fAuthorization;
    YWapiHeaders fHeaders;
    YWapiLogLevels fLogLevels;
    std::shared_ptr<TWapiConnectionPool> fConnectionPool;
};

using YWapiConfig = TRef<TWapiConfig>;
