/*
 * Sets up a libcurl handle for the chosen proxy and chooses the login methods it may answer a
 * proxy with. WapiProxyMethods gives the first set of methods. After the proxy refuses a Negotiate
 * login, WapiProxyMethodsWithoutTicket narrows the set to the password methods.
 * WapiProxyMethodNames names a set of methods for the trace. WapiSetUpProxy writes the options and
 * reports the first one libcurl refused.
 */
#include "WapiProxyWire.h"

#include "TWapiCurlHandle.h"

#include <utility>

#include <QStringList>

namespace {

// The proxy login methods that use the entered password.
constexpr unsigned long kPasswordMethods = CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM;

} // namespace

unsigned long WapiProxyMethods(bool withLogin) {
    return withLogin ? kPasswordMethods | CURLAUTH_NEGOTIATE : CURLAUTH_NEGOTIATE;
}

QString WapiProxyMethodNames(unsigned long methods) {
    // This order only sets the order of the text. For example, NTLM | Basic gives "NTLM, Basic".
    static const std::pair<unsigned long, const char*> names[] = {{CURLAUTH_NEGOTIATE, "Negotiate"},
                                                                  {CURLAUTH_NTLM, "NTLM"},
                                                                  {CURLAUTH_DIGEST, "Digest"},
                                                                  {CURLAUTH_BASIC, "Basic"}};
    QStringList offered;
    for (const auto& [bit, name] : names)
        if (methods & bit)
            offered << QString::fromLatin1(name);
    return offered.join(u", ");
}

unsigned long WapiProxyMethodsWithoutTicket(unsigned long tried, unsigned long offered) {
    // Example: tried is Negotiate | Basic | Digest | NTLM and offered is Negotiate | NTLM, so the
    // result is Basic | Digest | NTLM. A proxy that offers only Negotiate gets 0.
    if (!(tried & CURLAUTH_NEGOTIATE) || !(offered & CURLAUTH_NEGOTIATE) ||
        !(offered & tried & kPasswordMethods))
        return 0;
    return tried & ~CURLAUTH_NEGOTIATE;
}

TWapiRefusedOption WapiSetUpProxy(TWapiCurlHandle& handle, const std::optional<TWapiProxyServer>& proxy,
                                  const std::optional<TWapiCredentials>& login, unsigned long methods) {
    TWapiRefusedOption refused;
    auto set = [&](CURLoption option, const char* name, auto value) {
        // Once an option has failed, no later Set is made, so refused names the first failure and
        // the options after it stay unset.
        if (refused.code == CURLE_OK && (refused.code = handle.Set(option, value)) != CURLE_OK)
            refused.option = name;
    };
// #option turns the option's identifier into the name that refused reports.
#define WAPI_PROXY_SET(option, value) set(option, #option, value)
    // Only our routing decides: libcurl would otherwise take a proxy from the environment. The
    // routing hands over only the no_proxy entries it cannot test itself (address ranges, IPv6).
    WAPI_PROXY_SET(CURLOPT_NOPROXY, proxy ? proxy->noProxy.toUtf8().constData() : "");
    if (!proxy) {
        WAPI_PROXY_SET(CURLOPT_PROXY, "");
        return refused;
    }
    QString host = proxy->host;
    // An IPv6 literal such as ::1 is wrapped as [::1], so that its colons cannot be read as the
    // start of a port.
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    // An HTTPS proxy's certificate is verified like the server's.
    WAPI_PROXY_SET(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    WAPI_PROXY_SET(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    WAPI_PROXY_SET(CURLOPT_PROXY, (proxy->scheme + u"://" + host).toUtf8().constData());
    WAPI_PROXY_SET(CURLOPT_PROXYPORT, long(proxy->port));
    WAPI_PROXY_SET(CURLOPT_PROXYAUTH, long(methods));
    WAPI_PROXY_SET(CURLOPT_PROXYUSERNAME, login ? login->userName.toUtf8().constData() : "");
    WAPI_PROXY_SET(CURLOPT_PROXYPASSWORD, login ? login->password.toUtf8().constData() : "");
#undef WAPI_PROXY_SET
    return refused;
}
