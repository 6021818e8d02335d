/*
 * Builds the default client configuration with fresh proxy, header and log-level objects and two
 * default headers, and makes deep copies for requests in which only the connection pool stays
 * shared.
 */
#include "TWapiConfig.h"

#include "PureAssert.h"
#include "PureFormat.h"

using namespace Qt::Literals::StringLiterals;

TWapiConfig::TWapiConfig()
    : fProxy(PureNew<TProxyConfig>())
    , fHeaders(PureNew<TWapiHeaders>())
    , fLogLevels(PureNew<TWapiLogLevels>()) {
    fHeaders->SetValue(u"User-Agent"_s, u"Mozilla/5.0 (compatible; Wapi/1.0)"_s);
    fHeaders->SetValue(
        u"Accept"_s,
        u"application/json, application/xml, application/octet-stream, text/plain, text/html;q=0.5, */*;q=0.2"_s);
}

void TWapiConfig::SetProxy(YProxyConfig proxy) {
    // Null is rejected for the proxy, the headers and the log levels; only the authorization may
    // be null.
    PURE_ASSERT(proxy);
    fProxy = std::move(proxy);
}

void TWapiConfig::SetHeaders(YWapiHeaders headers) {
    PURE_ASSERT(headers);
    fHeaders = std::move(headers);
}

void TWapiConfig::SetLogLevels(YWapiLogLevels logLevels) {
    PURE_ASSERT(logLevels);
    fLogLevels = std::move(logLevels);
}

YPureCopyable TWapiConfig::Copy() const {
    auto copy = PureNew<TWapiConfig>();
    copy->fProxy = CopyOf(fProxy);
    copy->fConnection = fConnection;
    copy->fAuthorization = CopyOf(fAuthorization);
    copy->fHeaders = CopyOf(fHeaders);
    copy->fLogLevels = CopyOf(fLogLevels);
    // The shared_ptr is copied, not the pool, so every copy uses the same connections and share.
    copy->fConnectionPool = fConnectionPool;
    return copy;
}

QString TWapiConfig::InfoDetails() const {
    return FormatWithObjects(u"Proxy=%o, Authorization=%o, Headers=%o, LogLevels=%o", fProxy, fAuthorization,
                             fHeaders, fLogLevels);
}
