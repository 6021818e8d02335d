#include "TWapiExchange.h"

#include "EPureException.h"
#include "PureAssert.h"
#include "PureFormat.h"
#include "TWapiCurlHandle.h"
#include "WapiClassification.h"
#include "WapiProxyWire.h"
#include "WapiRequestWire.h"

#include <exception>
#include <memory>

#include <QByteArrayList>

#include <curl/curl.h>
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kBodySinkName = u"EWapiBodySinkError"_s;

// Raised by the set-up when libcurl refuses an option; becomes a failure of the exchange.
class ECurlSetupError : public EPureException {
public:
    ECurlSetupError(TWapiFailureKind kind, QString message)
        : EPureException(std::move(message))
        , fKind(kind) {}
    TWapiFailureKind fKind;
};

void Require(CURLcode code, const char* option) {
    if (code != CURLE_OK)
        throw ECurlSetupError(fkGeneralError, FormatWithObjects(u"%s: %s", option, curl_easy_strerror(code)));
}
// Sets an option of the handle in scope; a refusal ends the exchange with a general error.
#define WAPI_SET(option, value) Require(handle.Set(option, value), #option)

// A general failure under a name of its own.
TWapiTransferFailure GeneralFailure(const QString& name, const QString& message) {
    TWapiTransferFailure failure = WapiFailure(fkGeneralError, message);
    failure.exceptionName = name;
    return failure;
}

} // namespace

TWapiTransferResult TWapiExchange::Run() {
    PURE_ASSERT(WapiIsKnownMethod(fRequest.method));
    const TOpenSslBackend backend = fSettings.tlsBackend ? fSettings.tlsBackend() : TOpenSSL::Backend();
    if (!backend.loaded)
        return WapiFailure(fkLoadLibrary, FormatWithObjects(u"Cannot load OpenSSL libraries (%s)",
                                                            backend.failures.join(u", ")));
    Line(llInfo, false, u"OpenSSL loaded (%s from \"%s\")", backend.cryptoLibraryName,
         backend.cryptoLibraryPath);

    fOrigin = WapiOriginOf(fRequest.url);
    if (!fOrigin)
        return WapiFailure(fkGeneralError, FormatWithObjects(u"Invalid URL: %s", fRequest.url));
    fAdditionalCaFile = fSettings.additionalCaFile;

    TWapiTransferResult result;
    {
        const std::shared_ptr<TWapiConnectionPool>& pool = fSettings.connectionPool;
        std::unique_ptr<TWapiCurlHandle> handle = pool ? pool->Take() : std::make_unique<TWapiCurlHandle>();
        handle->SetUser(this);
        fHandle = handle.get();
        if (pool)
            fEarly = pool->TakeEarlyConnection();
        try {
            result = RunOnHandle(*handle);
        } catch (const ECurlSetupError& error) {
            result = WapiFailure(error.fKind, error.Message());
        }
        fEarly.reset(); // closes a connection libcurl did not take
        if (pool && fConnectionReusable && !fPendingException) {
            pool->Return(std::move(handle));
        } else {
            // The handle closes its connections here, and the socket callback still needs this
            // state.
            handle.reset();
        }
    }
    fHandle = nullptr;
    if (fPendingException)
        std::rethrow_exception(fPendingException);
    return result;
}

TWapiTransferResult TWapiExchange::RunOnHandle(TWapiCurlHandle& handle) {
    std::optional<TWapiProxyServer> proxy;
    if (fSettings.chooseProxy)
        proxy = fSettings.chooseProxy(fRequest.url);
    if (proxy) {
        Line(llInfo, true, u"PROXY: Host=%s, Port=%d", proxy->host, proxy->port);
        if (proxy->scheme != u"http")
            Line(llInfo, false, u"PROXY: Scheme=%s", proxy->scheme);
        if (!proxy->noProxy.isEmpty())
            Line(llInfo, false, u"PROXY: NoProxy=%s", proxy->noProxy);
        if (fSettings.proxyLogin)
            Line(llInfo, false, u"PROXY: BasicAuthorization: UserName=%s", fSettings.proxyLogin->userName);
    } else {
        Line(llInfo, false, u"PROXY: not used"_s);
    }
    if (fRequest.authorization)
        Line(llInfo, false, u"HTTP: BasicAuthorization: UserName=%s", fRequest.authorization->userName);
    SetUp(handle, proxy);

    QString method = fRequest.method;
    bool sendBody = WapiSendsBody(method);
    QString url = fRequest.url;
    for (int redirects = 0;;) {
        SetUpHop(handle, method, sendBody, url);
        const CURLcode code = curl_easy_perform(handle.Get());
        if (code == CURLE_OK || code == CURLE_PARTIAL_FILE)
            Line(llDebug, false,
                 handle.Info<long>(CURLINFO_NUM_CONNECTS) == 0 ? u"HTTP: Connection reused"_s
                                                               : u"HTTP: New connection"_s);
        if (fPendingException)
            return WapiFailure(fkGeneralError, u"Callback failed"_s); // Run raises it
        if (fCanceled)
            return WapiFailure(fkCanceled, u"WapiWebCall canceled"_s);
        if (fCollector.SinkRefused())
            return GeneralFailure(kBodySinkName, u"The body could not be stored"_s);
        if (fCollector.TooLong())
            return GeneralFailure(
                kWapiReplyTooLongName.toString(),
                FormatWithObjects(u"Reply longer than %d bytes", TWapiTransfer::kMaxContentInMemory));
        if (RetryProxyWithoutTicket(handle, code))
            continue;
        if (code != CURLE_OK && code != CURLE_PARTIAL_FILE) {
            // A proxy that refuses the tunnel answers CONNECT with a status of its own.
            const long tunnelStatus = handle.Info<long>(CURLINFO_HTTP_CONNECTCODE);
            if (tunnelStatus >= 300 && fCollector.HasStatusLine()) {
                TWapiTransferResult response = ResponseOf(url, method, int(tunnelStatus));
                std::get<TWapiTransferResponse>(response).fromProxyTunnel = true;
                return response;
            }
            return FailureOf(handle, code);
        }
        // A body cut short (the partial-file code: fewer bytes than Content-Length, or no last
        // chunk) is still the response that arrived, marked as cut short for the classification.
        const int status = int(handle.Info<long>(CURLINFO_RESPONSE_CODE));
        const char* location = handle.Info<char*>(CURLINFO_REDIRECT_URL);
        if (status >= 300 && status <= 399 && status != 304 && location && *location) {
            ++redirects;
            const QString target = QString::fromUtf8(location);
            Line(llInfo, true, u"HTTP: Redirect(%d) %s: %s", redirects, method, target);
            if (redirects > TWapiTransfer::kMaxRedirects)
                return WapiFailure(
                    fkRedirectLimitExceeded,
                    FormatWithObjects(u"Max redirect count (%d) exceeded", TWapiTransfer::kMaxRedirects));
            // What was asked for over TLS is never fetched in the clear: a redirect could
            // otherwise hand an installer or a login to anybody on the way.
            if (url.startsWith(u"https:", Qt::CaseInsensitive) &&
                !target.startsWith(u"https:", Qt::CaseInsensitive))
                return WapiFailure(fkGeneralError,
                                   FormatWithObjects(u"Redirect from HTTPS to \"%s\" refused", target));
            // See Other asks for the result with GET; HEAD stays HEAD so that no body is fetched.
            if (status == 303 && method != u"HEAD") {
                method = u"GET"_s;
                sendBody = false;
            }
            url = target;
            continue;
        }
        // An empty successful body reaches the sink too, so that it knows what came.
        if (status >= 200 && status <= 299 && !fCollector.BeginSink(status))
            return GeneralFailure(kBodySinkName, u"The body could not be stored"_s);
        TWapiTransferResult response = ResponseOf(url, method, status);
        if (auto* arrived = std::get_if<TWapiTransferResponse>(&response)) {
            arrived->bodyCutShort = code == CURLE_PARTIAL_FILE;
            fConnectionReusable = code == CURLE_OK;
        }
        return response;
    }
}

void TWapiExchange::SetUp(TWapiCurlHandle& handle, const std::optional<TWapiProxyServer>& proxy) {
    WAPI_SET(CURLOPT_ERRORBUFFER, fErrorBuffer);
    WAPI_SET(CURLOPT_NOSIGNAL, 1L);
    // Nothing but HTTP and HTTPS, also where a redirect points: a location such as file:///
    // must not be read.
    WAPI_SET(CURLOPT_PROTOCOLS_STR, "http,https");
    WAPI_SET(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    WAPI_SET(CURLOPT_FOLLOWLOCATION, 0L);
    WAPI_SET(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)); // the reason phrase is HTTP/1.1's
    WAPI_SET(CURLOPT_HTTP_CONTENT_DECODING, 0L);                 // the body stays as the server encoded it
    // Larger pieces per write callback: fewer calls and writes for a large file.
    WAPI_SET(CURLOPT_BUFFERSIZE, 256L * 1024);

    fProxyMethods = proxy ? WapiProxyMethods(fSettings.proxyLogin.has_value()) : CURLAUTH_NONE;
    const TWapiRefusedOption refused = WapiSetUpProxy(handle, proxy, fSettings.proxyLogin, fProxyMethods);
    Require(refused.code, refused.option);
    Require(handle.SetHeaders(WapiHeaderLines(fRequest.headers, fRequest.authorization.has_value(),
                                              proxy && fSettings.proxyLogin)),
            "CURLOPT_HTTPHEADER");

    WAPI_SET(CURLOPT_CONNECTTIMEOUT_MS, long(fSettings.timeouts.connect.count()));
    WAPI_SET(CURLOPT_LOW_SPEED_LIMIT, fSettings.timeouts.lowSpeedLimit);
    WAPI_SET(CURLOPT_LOW_SPEED_TIME, long(fSettings.timeouts.lowSpeedTime.count()));

    WAPI_SET(CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    WAPI_SET(CURLOPT_SSL_VERIFYPEER, 1L);
    WAPI_SET(CURLOPT_SSL_VERIFYHOST, 2L);
    // The trusted certificates come from the shared store (OnSslContext), not from files
    // libcurl would read anew for every exchange.
    WAPI_SET(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    WAPI_SET(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    // A resumed TLS session skips the verification callback, and with it the certificate lines:
    // only the exchanges of a pool resume one, whose first connection to the server logged them.
    WAPI_SET(CURLOPT_SSL_SESSIONID_CACHE, fSettings.connectionPool ? 1L : 0L);
    if (handle.Set(CURLOPT_SSL_CTX_FUNCTION, &TWapiExchange::OnSslContext) != CURLE_OK)
        throw ECurlSetupError(fkLoadLibrary, u"Cannot load OpenSSL libraries (CURLOPT_SSL_CTX_FUNCTION)"_s);
    WAPI_SET(CURLOPT_SSL_CTX_DATA, this);

    WAPI_SET(CURLOPT_HEADERFUNCTION, &TWapiExchange::OnHeader);
    WAPI_SET(CURLOPT_HEADERDATA, this);
    WAPI_SET(CURLOPT_WRITEFUNCTION, &TWapiExchange::OnWrite);
    WAPI_SET(CURLOPT_WRITEDATA, this);
    WAPI_SET(CURLOPT_READFUNCTION, &TWapiExchange::OnRead);
    WAPI_SET(CURLOPT_READDATA, this);
    WAPI_SET(CURLOPT_SEEKFUNCTION, &TWapiExchange::OnSeek);
    WAPI_SET(CURLOPT_SEEKDATA, this);
    WAPI_SET(CURLOPT_NOPROGRESS, 0L);
    WAPI_SET(CURLOPT_XFERINFOFUNCTION, &TWapiExchange::OnTransferInfo);
    WAPI_SET(CURLOPT_XFERINFODATA, this);
    WAPI_SET(CURLOPT_PREREQFUNCTION, &TWapiExchange::OnPrerequest);
    WAPI_SET(CURLOPT_PREREQDATA, this);
    // A connection keeps this pointer after the exchange: the handle outlives it, the exchange
    // need not (TWapiCurlHandle).
    WAPI_SET(CURLOPT_CLOSESOCKETFUNCTION, &TWapiExchange::OnCloseSocket);
    WAPI_SET(CURLOPT_CLOSESOCKETDATA, &handle);
    // Only a direct route can use the early connection: through a proxy it would bypass the proxy.
    if (fEarly && !proxy) {
        WAPI_SET(CURLOPT_OPENSOCKETFUNCTION, &TWapiExchange::OnOpenSocket);
        WAPI_SET(CURLOPT_OPENSOCKETDATA, this);
        WAPI_SET(CURLOPT_SOCKOPTFUNCTION, &TWapiExchange::OnSocketOptions);
        WAPI_SET(CURLOPT_SOCKOPTDATA, this);
    }
    if (fSettings.traceWire) {
        WAPI_SET(CURLOPT_DEBUGFUNCTION, &TWapiExchange::OnDebug);
        WAPI_SET(CURLOPT_DEBUGDATA, this);
        WAPI_SET(CURLOPT_VERBOSE, 1L);
    }
}

void TWapiExchange::SetUpHop(TWapiCurlHandle& handle, const QString& method, bool sendBody,
                             const QString& url) {
    WAPI_SET(CURLOPT_URL, url.toUtf8().constData());
    WAPI_SET(CURLOPT_NOBODY, 0L);
    WAPI_SET(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    if (method == u"HEAD") {
        WAPI_SET(CURLOPT_NOBODY, 1L);
    } else if (sendBody) {
        WAPI_SET(CURLOPT_POST, 1L);
        WAPI_SET(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(fRequest.content.size()));
    } else {
        WAPI_SET(CURLOPT_HTTPGET, 1L);
    }
    if (method != u"GET" && method != u"HEAD" && method != u"POST")
        WAPI_SET(CURLOPT_CUSTOMREQUEST, method.toLatin1().constData());

    // The request's own credentials go to its own origin only, never to where a redirect leads.
    const bool authorize = fRequest.authorization && WapiOriginOf(url) == fOrigin;
    WAPI_SET(CURLOPT_HTTPAUTH, long(authorize ? CURLAUTH_BASIC : CURLAUTH_NONE));
    WAPI_SET(CURLOPT_USERNAME, authorize ? fRequest.authorization->userName.toUtf8().constData() : nullptr);
    WAPI_SET(CURLOPT_PASSWORD, authorize ? fRequest.authorization->password.toUtf8().constData() : nullptr);

    fBody = sendBody ? &fRequest.content : nullptr;
    fSent = 0;
    fSendingBegun = false;
    fReceivingBegun = false;
    fReceivingTotal = 0;
    fCollector.Clear();
    fErrorBuffer[0] = '\0';
    fVerifyFailure.clear();
}

// A proxy login refused after Negotiate failed is asked once more with the password
// (WapiProxyMethodsWithoutTicket).
bool TWapiExchange::RetryProxyWithoutTicket(TWapiCurlHandle& handle, CURLcode code) {
    const long status = code == CURLE_OK ? handle.Info<long>(CURLINFO_RESPONSE_CODE)
                                         : handle.Info<long>(CURLINFO_HTTP_CONNECTCODE);
    if (status != 407)
        return false;
    const auto offered = static_cast<unsigned long>(handle.Info<long>(CURLINFO_PROXYAUTH_AVAIL));
    Line(llInfo, false, u"PROXY: Login refused; methods offered: %s", WapiProxyMethodNames(offered));
    const unsigned long next = WapiProxyMethodsWithoutTicket(fProxyMethods, offered);
    if (next == 0)
        return false;
    fProxyMethods = next;
    Line(llInfo, false, u"PROXY: Negotiate failed; trying %s", WapiProxyMethodNames(offered & next));
    WAPI_SET(CURLOPT_PROXYAUTH, long(fProxyMethods));
    return true;
}

TWapiTransferResult TWapiExchange::ResponseOf(const QString& url, const QString& method, int status) {
    if (status <= 0)
        return WapiFailure(fkGeneralError, u"The server sent no HTTP status"_s);
    return fCollector.TakeResponse(url, method, status);
}

// The handle's part of the classification: libcurl's text for the failure and the system's
// error number it saw; the table of codes is WapiCurlFailure's.
TWapiTransferFailure TWapiExchange::FailureOf(TWapiCurlHandle& handle, CURLcode code) const {
    const QString message = QString::fromUtf8(*fErrorBuffer ? fErrorBuffer : curl_easy_strerror(code));
    return WapiCurlFailure(code, message, int(handle.Info<long>(CURLINFO_OS_ERRNO)), fVerifyFailure);
}

TWapiTransfer::TWapiTransfer(TWapiTransferRequest request, TWapiTransferSettings settings)
    : fRequest(std::move(request))
    , fSettings(std::move(settings)) {}

TWapiTransferResult TWapiTransfer::Perform() {
    TWapiExchange exchange(fRequest, fSettings);
    return exchange.Run();
}
