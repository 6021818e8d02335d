#pragma once

#include "TWapiTransferResult.h"

#include <optional>

#include <QString>
#include <QStringView>
#include <QtGlobal>

// How a web call classifies a response that arrived, first match winning: 200 to 299 are
// successes unless the content-length check finds a mismatch, 401 and 407 are authorization
// errors of the server and of the proxy, and every other status (a 3xx that was not followed
// too) is an HTTP error. A proxy's refusal of the tunnel to an https server is its own answer,
// never the server's: there a 401 (which some proxies send for a wrong proxy login) is the
// proxy's authorization error as well.
enum TWapiStatusClass {
    scSuccess,
    scContentLengthMismatch,
    scHttpAuthorizationError,
    scProxyAuthorizationError,
    scHttpError
};

[[nodiscard]] TWapiStatusClass WapiClassifyStatus(int statusCode, bool contentLengthMismatch,
                                                  bool fromProxyTunnel = false);
// The class of a response of the transfer engine to a request with the given method, its
// content length checked; a success whose body the connection cut short (bodyCutShort) is a
// content-length mismatch too, also when it was chunked or a 206.
[[nodiscard]] TWapiStatusClass WapiClassifyResponse(QStringView method,
                                                    const TWapiTransferResponse& response);

// Whether the body is shorter or longer than announced. Only a plain, complete representation
// is compared: a mismatch needs all of an announced length, a different number of bytes, a
// method other than HEAD, a status of 200 to 203, no content encoding other than "identity",
// and neither a chunked transfer encoding nor a multipart/byteranges content type.
[[nodiscard]] bool WapiContentLengthMismatch(bool isHeadRequest, int statusCode,
                                             std::optional<qint64> announcedLength, qint64 receivedLength,
                                             QStringView contentEncoding, QStringView transferEncoding,
                                             QStringView contentType);
// The same for a response of the transfer engine to a request with the given method.
[[nodiscard]] bool WapiContentLengthMismatch(QStringView method, const TWapiTransferResponse& response);

// How an exchange that brought no response is classified: libcurl's result code (any but
// success) picks the kind, and each kind has the exception-like name its "ERROR: %s: %s" line
// shows. TLS failures carry the verification's refusal as a detail; a socket failure that the
// system reports as a time-out is a time-out, and other socket failures show the system's own
// text for its error number (libcurl's message where it gave none).
[[nodiscard]] QString WapiFailureName(TWapiFailureKind kind);
// A failure of that kind under its name, the message made one line.
[[nodiscard]] TWapiTransferFailure WapiFailure(TWapiFailureKind kind, const QString& message,
                                               int errorNumber = 0);
// curlCode is libcurl's CURLcode, message its text for it, systemError the system's error
// number it saw (CURLINFO_OS_ERRNO, 0 for none), verifyFailure the refusal of the certificate
// verification (empty for none).
[[nodiscard]] TWapiTransferFailure WapiCurlFailure(int curlCode, const QString& message, int systemError,
                                                   const QString& verifyFailure);
