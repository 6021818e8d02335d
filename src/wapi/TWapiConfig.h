#pragma once

#include "TConnectionSettings.h"
#include "TProxyConfig.h"
#include "TWapiAuthorization.h"
#include "TWapiHeaders.h"
#include "TWapiLogLevels.h"

// What all requests of one client share: the proxy configuration, the connection settings, an
// optional HTTP authorization, the default headers and the log levels. It belongs to the thread of its
// owner; requests take copies of everything in it.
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

    // A configuration with copies of the five parts.
    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] QString InfoDetails() const override;

private:
    YProxyConfig fProxy;
    TConnectionSettings fConnection;
    YWapiAuthorization fAuthorization;
    YWapiHeaders fHeaders;
    YWapiLogLevels fLogLevels;
};

using YWapiConfig = TRef<TWapiConfig>;
