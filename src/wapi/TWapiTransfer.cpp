#include "TWapiTransfer.h"

#include "EPureException.h"
#include "PureAssert.h"
#include "PureFormat.h"
#include "TWapiCurlHandle.h"
#include "TWapiResponseCollector.h"
#include "WapiClassification.h"
#include "WapiLogMasking.h"
#include "WapiProxyWire.h"
#include "WapiRequestWire.h"
#include "WapiTrustStore.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArrayList>

#include <curl/curl.h>
#include <openssl/ssl.h>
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

// One log line, without the line break libcurl ends its texts with.
QString OneLine(const QString& text) {
    return WapiOneLine(text).trimmed();
}

// A general failure under a name of its own.
TWapiTransferFailure GeneralFailure(const QString& name, const QString& message) {
    TWapiTransferFailure failure = WapiFailure(fkGeneralError, message);
    failure.exceptionName = name;
    return failure;
}

// The TLS status texts among libcurl's informational lines.
bool IsTlsText(const QString& text) {
    static const QStringList prefixes = {u"TLS"_s,          u"SSL"_s,
                                         u"ALPN"_s,         u"CAfile"_s,
                                         u"CApath"_s,       u"Server certificate"_s,
                                         u"subject:"_s,     u"start date:"_s,
                                         u"expire date:"_s, u"subjectAltName"_s,
                                         u"issuer:"_s,      u"successfully set certificate"_s};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& prefix) { return text.startsWith(prefix); });
}

// The state of one run of Perform. libcurl's callbacks reach it through their user pointers;
// none of them lets an exception cross libcurl: the first one is kept, the exchange is
// aborted, and Perform raises it once the connection is closed.
class TExchange final {
public:
    TExchange(const TWapiTransferRequest& request, const TWapiTransferSettings& settings)
        : fRequest(request)
        , fSettings(settings) {}

    TWapiTransferResult Run();

private:
    TWapiTransferResult RunOnHandle(TWapiCurlHandle& handle);
    void SetUp(TWapiCurlHandle& handle, const std::optional<TWapiProxyServer>& proxy);
    void SetUpHop(TWapiCurlHandle& handle, const QString& method, bool sendBody, const QString& url);
    bool RetryProxyWithoutTicket(TWapiCurlHandle& handle, CURLcode code);
    TWapiTransferResult ResponseOf(const QString& url, const QString& method, int status);
    TWapiTransferFailure FailureOf(TWapiCurlHandle& handle, CURLcode code) const;

    void Line(TPureLogLevel level, bool separate, const QString& line) const {
        if (fSettings.onLine)
            fSettings.onLine(level, separate, line);
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) void Line(TPureLogLevel level, bool separate, QStringView format,
                                            const Args&... args) const {
        if (fSettings.onLine)
            fSettings.onLine(level, separate, FormatWithObjects(format, args...));
    }
    // Reports to the progress callback; true when it asks to cancel.
    bool Report(TWapiDataFlow flow, qint64 total, qint64 soFar) {
        if (fSettings.onProgress && fSettings.onProgress(flow, total, soFar))
            fCanceled = true;
        return fCanceled;
    }
    // Runs a callback's work; the first exception is kept for Perform and fails the callback.
    template <class Work, class Result>
    Result Guarded(Work work, Result failed) noexcept {
        if (fPendingException)
            return failed;
        try {
            return work();
        } catch (...) {
            fPendingException = std::current_exception();
            return failed;
        }
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* exchange);
    static size_t OnWrite(char* data, size_t size, size_t count, void* exchange);
    static size_t OnRead(char* buffer, size_t size, size_t count, void* exchange);
    static int OnSeek(void* exchange, curl_off_t offset, int origin);
    static int OnTransferInfo(void* exchange, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int OnPrerequest(void* exchange, char*, char*, int, int);
    static int OnCloseSocket(void* curlHandle, curl_socket_t socket);
    static curl_socket_t OnOpenSocket(void* exchange, curlsocktype purpose, curl_sockaddr* address);
    static int OnSocketOptions(void* exchange, curl_socket_t socket, curlsocktype purpose);
    static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* exchange);
    static CURLcode OnSslContext(CURL* handle, void* context, void* exchange);
    [[nodiscard]] bool Witness(const TWapiCertificateCheck& check);

    const TWapiTransferRequest& fRequest;
    const TWapiTransferSettings& fSettings;
    TWapiCurlHandle* fHandle = nullptr;
    // The session's connection opened ahead of its first exchange, while this exchange may take it.
    std::unique_ptr<TWapiEarlyConnection> fEarly;
    curl_socket_t fEarlySocket = CURL_SOCKET_BAD; // handed to libcurl, not yet announced as connected
    QString fAdditionalCaFile;
    // The proxy login methods libcurl may answer a proxy's demand with.
    unsigned long fProxyMethods = CURLAUTH_NONE;
    // Set when the exchange ended with a whole response: its connection may serve the next one.
    bool fConnectionReusable = false;
    const TWapiCertificateWitness fCertificateWitness = [this](const TWapiCertificateCheck& check) {
        return Witness(check);
    };
    std::optional<TWapiOrigin> fOrigin;
    std::exception_ptr fPendingException;
    bool fCanceled = false;
    char fErrorBuffer[CURL_ERROR_SIZE] = {};
    // The first refusal of the certificate verification of this hop, as a technical line.
    QString fVerifyFailure;

    // Per hop.
    const QByteArray* fBody = nullptr;
    qint64 fSent = 0;
    bool fSendingBegun = false;
    bool fReceivingBegun = false;
    qint64 fReceivingTotal = 0;
    TWapiResponseCollector fCollector{fSettings.bodySink, TWapiTransfer::kMaxContentInMemory};
};

TWapiTransferResult TExchange::Run() {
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

TWapiTransferResult TExchange::RunOnHandle(TWapiCurlHandle& handle) {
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

void TExchange::SetUp(TWapiCurlHandle& handle, const std::optional<TWapiProxyServer>& proxy) {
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
    if (handle.Set(CURLOPT_SSL_CTX_FUNCTION, &TExchange::OnSslContext) != CURLE_OK)
        throw ECurlSetupError(fkLoadLibrary, u"Cannot load OpenSSL libraries (CURLOPT_SSL_CTX_FUNCTION)"_s);
    WAPI_SET(CURLOPT_SSL_CTX_DATA, this);

    WAPI_SET(CURLOPT_HEADERFUNCTION, &TExchange::OnHeader);
    WAPI_SET(CURLOPT_HEADERDATA, this);
    WAPI_SET(CURLOPT_WRITEFUNCTION, &TExchange::OnWrite);
    WAPI_SET(CURLOPT_WRITEDATA, this);
    WAPI_SET(CURLOPT_READFUNCTION, &TExchange::OnRead);
    WAPI_SET(CURLOPT_READDATA, this);
    WAPI_SET(CURLOPT_SEEKFUNCTION, &TExchange::OnSeek);
    WAPI_SET(CURLOPT_SEEKDATA, this);
    WAPI_SET(CURLOPT_NOPROGRESS, 0L);
    WAPI_SET(CURLOPT_XFERINFOFUNCTION, &TExchange::OnTransferInfo);
    WAPI_SET(CURLOPT_XFERINFODATA, this);
    WAPI_SET(CURLOPT_PREREQFUNCTION, &TExchange::OnPrerequest);
    WAPI_SET(CURLOPT_PREREQDATA, this);
    // A connection keeps this pointer after the exchange: the handle outlives it, the exchange
    // need not (TWapiCurlHandle).
    WAPI_SET(CURLOPT_CLOSESOCKETFUNCTION, &TExchange::OnCloseSocket);
    WAPI_SET(CURLOPT_CLOSESOCKETDATA, &handle);
    // Only a direct route can use the early connection: through a proxy it would bypass the proxy.
    if (fEarly && !proxy) {
        WAPI_SET(CURLOPT_OPENSOCKETFUNCTION, &TExchange::OnOpenSocket);
        WAPI_SET(CURLOPT_OPENSOCKETDATA, this);
        WAPI_SET(CURLOPT_SOCKOPTFUNCTION, &TExchange::OnSocketOptions);
        WAPI_SET(CURLOPT_SOCKOPTDATA, this);
    }
    if (fSettings.traceWire) {
        WAPI_SET(CURLOPT_DEBUGFUNCTION, &TExchange::OnDebug);
        WAPI_SET(CURLOPT_DEBUGDATA, this);
        WAPI_SET(CURLOPT_VERBOSE, 1L);
    }
}

void TExchange::SetUpHop(TWapiCurlHandle& handle, const QString& method, bool sendBody, const QString& url) {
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
bool TExchange::RetryProxyWithoutTicket(TWapiCurlHandle& handle, CURLcode code) {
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

TWapiTransferResult TExchange::ResponseOf(const QString& url, const QString& method, int status) {
    if (status <= 0)
        return WapiFailure(fkGeneralError, u"The server sent no HTTP status"_s);
    return fCollector.TakeResponse(url, method, status);
}

// The handle's part of the classification: libcurl's text for the failure and the system's
// error number it saw; the table of codes is WapiCurlFailure's.
TWapiTransferFailure TExchange::FailureOf(TWapiCurlHandle& handle, CURLcode code) const {
    const QString message = QString::fromUtf8(*fErrorBuffer ? fErrorBuffer : curl_easy_strerror(code));
    return WapiCurlFailure(code, message, int(handle.Info<long>(CURLINFO_OS_ERRNO)), fVerifyFailure);
}

size_t TExchange::OnHeader(char* data, size_t size, size_t count, void* exchange) {
    auto* self = static_cast<TExchange*>(exchange);
    const size_t length = size * count;
    return self->Guarded(
        [&]() -> size_t {
            self->fCollector.AddHeaderLine(QByteArrayView(data, qsizetype(length)));
            return length;
        },
        size_t(0));
}

size_t TExchange::OnWrite(char* data, size_t size, size_t count, void* exchange) {
    auto* self = static_cast<TExchange*>(exchange);
    const size_t length = size * count;
    return self->Guarded(
        [&]() -> size_t {
            if (!self->fReceivingBegun) {
                self->fReceivingBegun = true;
                const curl_off_t announced =
                    self->fHandle->Info<curl_off_t>(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
                self->fReceivingTotal = announced > 0 ? announced : 0;
                const long status = self->fHandle->Info<long>(CURLINFO_RESPONSE_CODE);
                if (!self->fCollector.BeginBody(int(status), self->fReceivingTotal))
                    return 0;
                if (self->Report(dfReceiving, self->fReceivingTotal, 0))
                    return 0;
            }
            if (!self->fCollector.AddBody(QByteArrayView(data, qsizetype(length))))
                return 0;
            if (self->Report(dfReceiving, self->fReceivingTotal, self->fCollector.Received()))
                return 0;
            return length;
        },
        size_t(0));
}

size_t TExchange::OnRead(char* buffer, size_t size, size_t count, void* exchange) {
    auto* self = static_cast<TExchange*>(exchange);
    return self->Guarded(
        [&]() -> size_t {
            if (!self->fBody)
                return 0;
            const qint64 total = self->fBody->size();
            if (!self->fSendingBegun) {
                self->fSendingBegun = true;
                if (self->Report(dfSending, total, 0))
                    return CURL_READFUNC_ABORT;
            }
            const qint64 length = std::min<qint64>(total - self->fSent, qint64(size * count));
            if (length <= 0)
                return 0;
            std::memcpy(buffer, self->fBody->constData() + self->fSent, size_t(length));
            self->fSent += length;
            if (self->Report(dfSending, total, self->fSent))
                return CURL_READFUNC_ABORT;
            return size_t(length);
        },
        size_t(CURL_READFUNC_ABORT));
}

// libcurl rewinds the body when it has to send it again, as after a connection it could not reuse.
int TExchange::OnSeek(void* exchange, curl_off_t offset, int origin) {
    auto* self = static_cast<TExchange*>(exchange);
    if (!self->fBody || origin != SEEK_SET || offset < 0 || offset > self->fBody->size())
        return CURL_SEEKFUNC_CANTSEEK;
    self->fSent = offset;
    return CURL_SEEKFUNC_OK;
}

// Ends an exchange whose callback failed where the failing callback could not stop libcurl.
int TExchange::OnTransferInfo(void* exchange, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<TExchange*>(exchange);
    return self->fPendingException || self->fCanceled ? 1 : 0;
}

// Called once a connection is ready for a request, new or reused; only a new one is announced.
// A connection is known by its local address, which the socket callback can ask the system for.
int TExchange::OnPrerequest(void* exchange, char*, char* localAddress, int, int localPort) {
    auto* self = static_cast<TExchange*>(exchange);
    return self->Guarded(
        [&] {
            const QString local = QString::fromLatin1(localAddress) + u'#' + QString::number(localPort);
            if (local != self->fHandle->ConnectedAddress()) {
                self->fHandle->SetConnectedAddress(local);
                self->Line(llProgress, false, u"HTTP: Connect"_s);
                const auto* tls = self->fHandle->Info<curl_tlssessioninfo*>(CURLINFO_TLS_SSL_PTR);
                if (tls && tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals &&
                    SSL_session_reused(static_cast<SSL*>(tls->internals)) == 1)
                    self->Line(llInfo, false, u"SSL: Session resumed"_s);
            }
            return int(CURL_PREREQFUNC_OK);
        },
        int(CURL_PREREQFUNC_ABORT));
}

// Runs whenever libcurl closes a connection of the handle, also between exchanges of a pool
// (then nothing is logged: no exchange is there to tell).
int TExchange::OnCloseSocket(void* curlHandle, curl_socket_t socket) {
    auto* handle = static_cast<TWapiCurlHandle*>(curlHandle);
    const bool connected = !handle->ConnectedAddress().isEmpty() &&
                           TWapiCurlHandle::LocalAddressOf(socket) == handle->ConnectedAddress();
    const int result = ::close(socket);
    if (connected)
        handle->SetConnectedAddress(QString());
    auto* self = static_cast<TExchange*>(handle->User());
    if (connected && self) {
        // Logged even after a callback failed: the connection did close.
        try {
            self->Line(llProgress, false, u"HTTP: Disconnect"_s);
        } catch (...) {
            if (!self->fPendingException)
                self->fPendingException = std::current_exception();
        }
    }
    return result;
}

// Gives libcurl the early connection when it is up and reaches the address libcurl chose; any
// other socket is opened as libcurl's own callback would, but not inherited by child processes.
curl_socket_t TExchange::OnOpenSocket(void* exchange, curlsocktype purpose, curl_sockaddr* address) {
    auto* self = static_cast<TExchange*>(exchange);
    if (purpose == CURLSOCKTYPE_IPCXN && self->fEarly) {
        const int early = self->fEarly->TakeIfConnectedTo(&address->addr, address->addrlen);
        self->fEarly.reset();
        if (early >= 0) {
            self->fEarlySocket = early;
            return self->Guarded(
                [&] {
                    self->Line(llDebug, false, u"HTTP: Early connection used"_s);
                    return curl_socket_t(early);
                },
                curl_socket_t(early));
        }
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The early connection is up already: libcurl must not connect it again.
int TExchange::OnSocketOptions(void* exchange, curl_socket_t socket, curlsocktype) {
    auto* self = static_cast<TExchange*>(exchange);
    if (socket == CURL_SOCKET_BAD || socket != self->fEarlySocket)
        return CURL_SOCKOPT_OK;
    self->fEarlySocket = CURL_SOCKET_BAD;
    return CURL_SOCKOPT_ALREADY_CONNECTED;
}

int TExchange::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* exchange) {
    auto* self = static_cast<TExchange*>(exchange);
    return self->Guarded(
        [&] {
            const QByteArrayView bytes(data, qsizetype(size));
            switch (type) {
            case CURLINFO_TEXT: {
                const QString text = OneLine(QString::fromUtf8(bytes));
                if (!text.isEmpty())
                    self->Line(llProgress, false, IsTlsText(text) ? u"SSL: %s" : u"HTTP: %s", text);
                break;
            }
            case CURLINFO_HEADER_OUT:
                if (self->fSettings.onData)
                    self->fSettings.onData(dfSending, WapiMaskedAuthorization(bytes));
                break;
            case CURLINFO_DATA_OUT:
                if (self->fSettings.onData)
                    self->fSettings.onData(dfSending, bytes);
                break;
            case CURLINFO_HEADER_IN:
            case CURLINFO_DATA_IN:
                if (self->fSettings.onData)
                    self->fSettings.onData(dfReceiving, bytes);
                break;
            default: // the encrypted bytes of TLS
                break;
            }
            return 0;
        },
        0);
}

CURLcode TExchange::OnSslContext(CURL* handle, void* context, void* exchange) {
    auto* self = static_cast<TExchange*>(exchange);
    return WapiPrepareTlsContext(handle, context, self->fAdditionalCaFile, &self->fCertificateWitness);
}

// Logs each certificate the verification looks at; the issuer of a refused one tells support a
// company's TLS inspection from an attack.
bool TExchange::Witness(const TWapiCertificateCheck& check) {
    return Guarded(
        [&] {
            Line(llInfo, false, u"SSL: VerifyPeer: Certificate: Subject=\"%s\", Issuer=\"%s\", Serial=%s",
                 check.subject, check.issuer, check.serial);
            if (!check.accepted && fVerifyFailure.isEmpty())
                fVerifyFailure =
                    FormatWithObjects(u"SSL: Verification: %s (depth %d), Subject=\"%s\", Issuer=\"%s\"",
                                      check.refusal, check.depth, check.subject, check.issuer);
            return true;
        },
        false);
}

} // namespace

TWapiTransfer::TWapiTransfer(TWapiTransferRequest request, TWapiTransferSettings settings)
    : fRequest(std::move(request))
    , fSettings(std::move(settings)) {}

TWapiTransferResult TWapiTransfer::Perform() {
    TExchange exchange(fRequest, fSettings);
    return exchange.Run();
}
