#pragma once

#include "TWapiTransferResult.h"

#include <optional>

#include <QByteArrayList>
#include <QList>
#include <QString>

// How a request of the transfer engine goes on the wire: which methods it knows and which of
// them send a body, the header lines that go out, and the origin its own credentials belong to.

// "GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH" and "TRACE".
[[nodiscard]] bool WapiIsKnownMethod(const QString& method);
// POST, PUT and PATCH.
[[nodiscard]] bool WapiSendsBody(const QString& method);

// Scheme, host and port of a URL, as libcurl understands it; the port is the scheme's default
// when the URL names none, and an IPv6 host is without its brackets.
struct TWapiOrigin {
    QString scheme;
    QString host;
    QString port;
    bool operator==(const TWapiOrigin&) const = default;
};
// Empty for a URL libcurl rejects or one without scheme or host.
[[nodiscard]] std::optional<TWapiOrigin> WapiOriginOf(const QString& url);

// The header lines for libcurl. The request's User-Agent and Accept replace the client's own;
// headers the client sets itself (Host, Content-Length, Connection, Transfer-Encoding, and the
// authorization headers of the credentials it sends: ownAuthorization, proxyLoginUsed) keep the
// client's values; every other header goes out unchanged, line breaks made blanks.
[[nodiscard]] QByteArrayList WapiHeaderLines(const QList<TWapiHeaderField>& headers, bool ownAuthorization,
                                             bool proxyLoginUsed);
