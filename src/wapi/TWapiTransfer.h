#pragma once

#include "TConnectionSettings.h"
#include "TOpenSSL.h"
#include "TPureLogWriter.h"
#include "TWapiBodySink.h"
#include "TWapiConnectionPool.h"
#include "TWapiTransferResult.h"
#include "Wapi.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

struct TWapiCredentials {
    QString userName;
    QString password;
};

// A proxy as the routing chose it: its own protocol ("http", "https", "socks4", "socks4a",
// "socks5", "socks5h"), host and port, and the hosts libcurl's no_proxy rules send past it
// (comma-separated, empty for none).
struct TWapiProxyServer {
    QString host;
    int port = 0;
    QString scheme = QStringLiteral("http");
    QString noProxy = {};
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

// How the engine reaches its user while the exchange runs. Every callback runs on the thread
// that called Perform; exceptions they raise end the exchange and leave Perform unchanged.
struct TWapiTransferSettings {
    // Asked once, with the request's URL; no answer or no callback means a direct connection.
    // Redirects keep the proxy chosen for the first URL (but its no_proxy list is applied to
    // each host).
    std::function<std::optional<TWapiProxyServer>(const QString& url)> chooseProxy;
    // Basic credentials for the chosen proxy, sent with the first request; unused without a proxy.
    std::optional<TWapiCredentials> proxyLogin;
    TWapiTimeouts timeouts;
    // A PEM file of CA certificates trusted besides the system's; empty for none.
    QString additionalCaFile;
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
    // The connections and TLS sessions this exchange shares with the others of its client. Null:
    // a connection of its own, closed when the exchange ends, and no TLS session resumed.
    std::shared_ptr<TWapiConnectionPool> connectionPool;
};

// Performs one HTTP(S) exchange over libcurl on the calling thread and returns what came of it:
// a response, or a classified failure. It follows redirects itself, so that each one is counted
// and logged: ten are followed, the eleventh fails; 303 switches to GET without body, the other
// redirects keep the method. TLS is 1.2 or newer with the peer and its host name always
// verified against the system's CA store plus the settings' additional CA file (WapiTrustStore.h).
//
// With a connection pool the exchange runs on a handle of the pool and leaves its connection
// open for the next one when it ended with a whole response; a cancelled or failed exchange
// closes its connections. A new connection resumes a TLS session of the pool where the server
// allows it; a resumed session skips the certificate verification (and its lines), which the
// first connection to the server did.
//
// Log lines emitted through onLine: Info "OpenSSL loaded (%s from \"%s\")", "PROXY: Host=%s,
// Port=%d" (after a separator), "PROXY: Scheme=%s" (not for http), "PROXY: NoProxy=%s",
// "PROXY: BasicAuthorization: UserName=%s", "PROXY: not used",
// "HTTP: BasicAuthorization: UserName=%s", "SSL: VerifyPeer: Certificate: Subject=\"%s\",
// Issuer=\"%s\", Serial=%s", "SSL: Session resumed", "HTTP: Redirect(%d) %s: %s" (after a
// separator); Progress "HTTP: Connect", "HTTP: Disconnect", and with traceWire "HTTP: %s" and
// "SSL: %s"; Debug "HTTP: Connection reused" or "HTTP: New connection" for each request sent,
// and "HTTP: Early connection used" when a new connection is the pool's early one.
class TWapiTransfer final {
public:
    static constexpr int kMaxRedirects = 10;
    // A body kept in memory (every one without a sink) may be this long; a longer one ends the
    // exchange with the general failure "EWapiReplyTooLong" instead of growing without bound.
    static constexpr qint64 kMaxContentInMemory = qint64(16) << 20;

    TWapiTransfer(TWapiTransferRequest request, TWapiTransferSettings settings);
    TWapiTransfer(const TWapiTransfer&) = delete;
    TWapiTransfer& operator=(const TWapiTransfer&) = delete;

    // Runs the exchange; may be called again for a new one. Raises only what a callback raised
    // (after the connection is closed) and assertion failures for a method it does not know.
    [[nodiscard]] TWapiTransferResult Perform();

private:
    const TWapiTransferRequest fRequest;
    const TWapiTransferSettings fSettings;
};
