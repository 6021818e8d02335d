#pragma once

#include "TOpenSSL.h"
#include "TPureLogWriter.h"
#include "TWapiBodySink.h"
#include "Wapi.h"

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

struct TWapiHeaderField {
    QString name;
    QString value;
};

struct TWapiCredentials {
    QString userName;
    QString password;
};

// An HTTP proxy as the routing chose it.
struct TWapiProxyServer {
    QString host;
    int port = 0;
};

// What one exchange sends: the method ("GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS",
// "PATCH" or "TRACE"), the absolute http or https URL, the header fields in order, the body
// (sent by POST, PUT and PATCH only) and optional Basic credentials of the request itself.
struct TWapiTransferRequest {
    QString method;
    QString url;
    QList<TWapiHeaderField> headers;
    QByteArray content;
    std::optional<TWapiCredentials> authorization;
};

struct TWapiTimeouts {
    // The whole connection set-up, TLS handshake included.
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    // A transfer that moves fewer than lowSpeedLimit bytes per second for lowSpeedTime ends in
    // a time-out. There is deliberately no limit on the whole exchange: a large download on a
    // slow line must be able to finish.
    std::chrono::seconds lowSpeedTime{60};
    long lowSpeedLimit = 1;
};

// How the engine reaches its user while the exchange runs. Every callback runs on the thread
// that called Perform; exceptions they raise end the exchange and leave Perform unchanged.
struct TWapiTransferSettings {
    // Asked once, with the scheme and host of the request's URL; no answer or no callback
    // means a direct connection. Redirects keep the proxy chosen for the first URL.
    std::function<std::optional<TWapiProxyServer>(const QString& protocol, const QString& host)> chooseProxy;
    // Basic credentials for the chosen proxy, sent with the first request; unused without a proxy.
    std::optional<TWapiCredentials> proxyLogin;
    TWapiTimeouts timeouts;
    // Called when a direction begins (bytes so far 0) and whenever bytes of the body move in it,
    // with the total announced for that direction (0 when none was). Returning true cancels.
    std::function<bool(TWapiDataFlow flow, qint64 total, qint64 soFar)> onProgress;
    // Every block of bytes that crosses the connection, headers included, as the wire
    // trace: only when traceWire is set. Credentials in authorization headers are masked.
    std::function<void(TWapiDataFlow flow, QByteArrayView bytes)> onData;
    // The engine's own log lines; separate asks for a separator of the line's level first.
    std::function<void(TPureLogLevel level, bool separate, const QString& line)> onLine;
    // Also report the client's status texts ("HTTP: %s", "SSL: %s") and the bytes on the wire.
    bool traceWire = false;
    // Stands in for TOpenSSL::Backend where a test needs another backend.
    std::function<TOpenSslBackend()> tlsBackend;
    // Takes the body of a successful response instead of memory; not owned.
    TWapiBodySink* bodySink = nullptr;
};

// A response that arrived, whatever its status.
struct TWapiTransferResponse {
    int statusCode = 0;
    // The status line without the protocol version and the code; empty without a reason phrase.
    QString statusText;
    // One field per header line, in order; folded continuation lines are joined to their field.
    QList<TWapiHeaderField> headers;
    // Empty when the body went to the sink.
    QByteArray content;
    // From the header fields of the same names; contentLength is empty when none was announced
    // or it was not a number.
    std::optional<qint64> contentLength;
    QString contentEncoding;
    QString transferEncoding;
    QString contentType;
    qint64 bytesReceived = 0;
    // Where the exchange ended after redirects, and with which method.
    QString url;
    QString method;
    // The proxy refused the tunnel to an https server: the response is the proxy's answer to
    // CONNECT (its body is not kept by the client).
    bool fromProxyTunnel = false;

    // The value of the first field of that name (compared case-insensitively); empty if none.
    [[nodiscard]] QString HeaderValue(QStringView name) const;
};

enum TWapiFailureKind {
    fkCanceled,              // the progress callback asked to stop
    fkRedirectLimitExceeded, // an eleventh redirect
    fkSslError,              // the TLS layer failed: handshake, certificate, host name
    fkTimeout,               // connect, low speed, or the system's connection time-out
    fkSocketError,           // any other socket failure, with the system's error number
    fkLoadLibrary,           // the TLS backend is missing or unusable
    fkGeneralError           // everything else
};

// Why the exchange brought no response. exceptionName and message make the "ERROR: %s: %s"
// line; the message is one line.
struct TWapiTransferFailure {
    TWapiFailureKind kind = fkGeneralError;
    QString exceptionName;
    QString message;
    int errorNumber = 0; // for fkSocketError: errno, or 0 where the system gave none
    // Further technical lines: for a TLS failure the certificate verification's result, with
    // the certificate and its issuer, when the chain was refused.
    QStringList details;
};

using TWapiTransferResult = std::variant<TWapiTransferResponse, TWapiTransferFailure>;

// Performs one HTTP(S) exchange over libcurl on the calling thread and returns what came of it:
// a response, or a classified failure. It follows redirects itself, so that each one is counted
// and logged: ten are followed, the eleventh fails; 303 switches to GET without body, the other
// redirects keep the method. TLS is 1.2 or newer with the peer and its host name always
// verified against the system's CA store plus the process's additional CA file.
//
// Log lines emitted through onLine: Info "OpenSSL loaded (%s from \"%s\")", "PROXY: Host=%s,
// Port=%d" (after a separator), "PROXY: BasicAuthorization: UserName=%s", "PROXY: not used",
// "HTTP: BasicAuthorization: UserName=%s", "SSL: VerifyPeer: Certificate: Subject=\"%s\",
// Issuer=\"%s\", Serial=%s", "HTTP: Redirect(%d) %s: %s" (after a separator); Progress
// "HTTP: Connect", "HTTP: Disconnect", and with traceWire "HTTP: %s" and "SSL: %s".
class TWapiTransfer final {
public:
    static constexpr int kMaxRedirects = 10;
    // A body kept in memory (every one without a sink) may be this long; a longer one ends the
    // exchange with the general failure "EWapiReplyTooLong" instead of growing without bound.
    static constexpr qint64 kMaxContentInMemory = qint64(16) << 20;
    static constexpr QStringView kReplyTooLongName = u"EWapiReplyTooLong";

    TWapiTransfer(TWapiTransferRequest request, TWapiTransferSettings settings);
    TWapiTransfer(const TWapiTransfer&) = delete;
    TWapiTransfer& operator=(const TWapiTransfer&) = delete;

    // Runs the exchange; may be called again for a new one. Raises only what a callback raised
    // (after the connection is closed) and assertion failures for a method it does not know.
    [[nodiscard]] TWapiTransferResult Perform();

    // A PEM file of CA certificates trusted in addition to the system's, for every exchange of
    // the process from now on (the --ca-file setting); empty for none.
    static void SetAdditionalCaFile(const QString& filePath);
    [[nodiscard]] static QString AdditionalCaFile();
    // Parses the trusted certificates now, on the calling thread, so that the next exchange
    // finds them ready; any thread, any time. A file that cannot be read is left for that
    // exchange to report.
    static void LoadTrustedCertificates();

private:
    const TWapiTransferRequest fRequest;
    const TWapiTransferSettings fSettings;
};
