#pragma once

#include "PureFormat.h"
#include "TWapiResponseCollector.h"
#include "TWapiTransfer.h"
#include "WapiRequestWire.h"
#include "WapiTrustStore.h"

#include <exception>
#include <memory>
#include <optional>

#include <curl/curl.h>

class TWapiCurlHandle;

// TWapiTransfer's inside: the driver (set-up, hops, redirects, outcome) and TWapiTransfer itself
// are in TWapiExchange.cpp, libcurl's callbacks (body in and out, connections, trace, TLS) in
// TWapiExchangeCallbacks.cpp.
//
// The state of one run of Perform. libcurl's callbacks reach it through their user pointers;
// none of them lets an exception cross libcurl: the first one is kept, the exchange is
// aborted, and Perform raises it once the connection is closed.
class TWapiExchange final {
public:
    TWapiExchange(const TWapiTransferRequest& request, const TWapiTransferSettings& settings)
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
