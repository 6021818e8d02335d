#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// What came of one exchange of the transfer engine: the response that arrived, or why none did.

struct TWapiHeaderField {
    QString name;
    QString value;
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
    // The connection ended before the body's end: fewer bytes than Content-Length, or a chunked
    // body without its last chunk (libcurl's partial-file result).
    bool bodyCutShort = false;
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
