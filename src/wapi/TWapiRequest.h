#pragma once

#include "TPureData.h"
#include "TWapiCallFactory.h"
#include "TWapiConfig.h"

// One HTTP request: method, absolute URL, headers, body, and private copies of the proxy
// configuration, the connection settings, the HTTP authorization and the log levels of the configuration it
// was built from, so that it can go to a background thread while the configuration stays with its owner.
// The configuration's connection pool (any thread's) is shared, not copied.
class TWapiRequest final : public TPureCopyable {
public:
    // The one construction every Create ends in. The headers are the configuration's,
    // updated from the given ones (which win for the same name in any letter case); the body is
    // a copy of the given one. Empty URL and null configuration, headers or content are
    // programming errors.
    TWapiRequest(TWapiMethod method, const QString& url, const YWapiImmutableHeaders& headers,
                 const YPureImmutableData& content, const YWapiConfig& config, const QString& id);

    // Without headers of its own and without a body.
    [[nodiscard]] static TRef<TWapiRequest> Create(TWapiMethod method, const QString& url,
                                                   const YWapiConfig& config, const QString& id);
    [[nodiscard]] static TRef<TWapiRequest> Create(TWapiMethod method, const QString& url,
                                                   const YPureImmutableData& content,
                                                   const YWapiConfig& config, const QString& id);
    // With the header "Content-Type" = contentType.
    [[nodiscard]] static TRef<TWapiRequest> Create(TWapiMethod method, const QString& url,
                                                   const QString& contentType,
                                                   const YPureImmutableData& content,
                                                   const YWapiConfig& config, const QString& id);
    [[nodiscard]] static TRef<TWapiRequest> Create(TWapiMethod method, const QString& url,
                                                   const YWapiImmutableHeaders& headers,
                                                   const YWapiConfig& config, const QString& id);
    [[nodiscard]] static TRef<TWapiRequest> Create(TWapiMethod method, const QString& url,
                                                   const YWapiImmutableHeaders& headers,
                                                   const YPureImmutableData& content,
                                                   const YWapiConfig& config, const QString& id);

    [[nodiscard]] TWapiMethod Method() const noexcept { return fMethod; }
    void SetMethod(TWapiMethod method) noexcept { fMethod = method; }
    [[nodiscard]] const QString& Url() const noexcept { return fUrl; }
    void SetUrl(const QString& url) { fUrl = url; }
    [[nodiscard]] const YWapiAuthorization& Authorization() const noexcept { return fAuthorization; }
    void SetAuthorization(YWapiAuthorization authorization) { fAuthorization = std::move(authorization); }
    [[nodiscard]] const YWapiHeaders& Headers() const noexcept { return fHeaders; }
    [[nodiscard]] const YPureData& Content() const noexcept { return fContent; }
    [[nodiscard]] const YProxyConfig& Proxy() const noexcept { return fProxy; }
    [[nodiscard]] const TConnectionSettings& Connection() const noexcept { return fConnection; }
    [[nodiscard]] const YWapiLogLevels& LogLevels() const noexcept { return fLogLevels; }
    [[nodiscard]] const std::shared_ptr<TWapiConnectionPool>& ConnectionPool() const noexcept {
        return fConnectionPool;
    }
    // A short name of the call for the logs, such as "StartSession"; may be empty.
    [[nodiscard]] const QString& Id() const noexcept { return fId; }

    // A new call for this request, made by the factory or, without one, a TWapiWebCall.
    [[nodiscard]] YWapiCall NewCall(const YWapiCallFactory& factory = nullptr) const;

    // The same method, URL and id with copies of everything else.
    [[nodiscard]] YPureCopyable Copy() const override;
    // The body shows with its passwords masked.
    [[nodiscard]] QString InfoDetails() const override;

private:
    TWapiRequest(const TWapiRequest& original, bool);

    TWapiMethod fMethod;
    QString fUrl;
    YWapiHeaders fHeaders;
    YPureData fContent;
    YProxyConfig fProxy;
    TConnectionSettings fConnection;
    YWapiAuthorization fAuthorization;
    YWapiLogLevels fLogLevels;
    std::shared_ptr<TWapiConnectionPool> fConnectionPool;
    QString fId;
};

using YWapiRequest = TRef<TWapiRequest>;
