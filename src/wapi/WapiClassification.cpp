/*
 * Sorts what the transfer engine brought back into the classes a web call reports. A response gets
 * a status class: WapiClassifyResponse passes the cut-short flag, or else the verdict of
 * WapiContentLengthMismatch, to WapiClassifyStatus. An exchange with no response gets a failure:
 * WapiCurlFailure picks the kind from libcurl's result code and the system error number, and
 * builds the failure through WapiFailure, which takes its name from WapiFailureName.
 */
#include "WapiClassification.h"

#include "PureFormat.h"
#include "Wapi.h"

#include <cerrno>
#include <system_error>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

// Examples: a 204 with a mismatch is scContentLengthMismatch, a 401 from a proxy tunnel is
// scProxyAuthorizationError, and a 302 that was not followed is scHttpError.
TWapiStatusClass WapiClassifyStatus(int statusCode, bool contentLengthMismatch, bool fromProxyTunnel) {
    if (statusCode >= 200 && statusCode <= 299)
        return contentLengthMismatch ? scContentLengthMismatch : scSuccess;
    if (statusCode == 401)
        return fromProxyTunnel ? scProxyAuthorizationError : scHttpAuthorizationError;
    if (statusCode == 407)
        return scProxyAuthorizationError;
    return scHttpError;
}

bool WapiContentLengthMismatch(bool isHeadRequest, int statusCode, std::optional<qint64> announcedLength,
                               qint64 receivedLength, QStringView contentEncoding,
                               QStringView transferEncoding, QStringView contentType) {
    // When no length was announced, or the counts agree, there is nothing to compare. A HEAD
    // response carries no body, so its announced 5000 bytes against 0 received is still no
    // mismatch.
    if (!announcedLength || *announcedLength == receivedLength || isHeadRequest)
        return false;
    // 204 carries no body and 206 carries only a range, so only 200 to 203 are compared.
    if (statusCode < 200 || statusCode > 203)
        return false;
    // With a content encoding such as gzip, the announced length and the received count need not
    // measure the same bytes.
    const QStringView encoding = contentEncoding.trimmed();
    if (!encoding.isEmpty() && encoding.compare(u"identity", Qt::CaseInsensitive) != 0)
        return false;
    return !transferEncoding.contains(u"chunked", Qt::CaseInsensitive) &&
           !contentType.contains(u"multipart/byteranges", Qt::CaseInsensitive);
}

bool WapiContentLengthMismatch(QStringView method, const TWapiTransferResponse& response) {
    // The method is compared without regard to case, so "head" also counts as HEAD.
    return WapiContentLengthMismatch(method.compare(u"HEAD", Qt::CaseInsensitive) == 0, response.statusCode,
                                     response.contentLength, response.bytesReceived, response.contentEncoding,
                                     response.transferEncoding, response.contentType);
}

TWapiStatusClass WapiClassifyResponse(QStringView method, const TWapiTransferResponse& response) {
    // A body the connection cut short is no complete body, whatever its headers announced.
    return WapiClassifyStatus(response.statusCode,
                              response.bodyCutShort || WapiContentLengthMismatch(method, response),
                              response.fromProxyTunnel);
}

QString WapiFailureName(TWapiFailureKind kind) {
    switch (kind) {
    case fkCanceled:
        return u"ECallCanceled"_s;
    case fkRedirectLimitExceeded:
        return u"ERedirectLimitExceeded"_s;
    case fkSslError:
        return u"EWapiSslError"_s;
    case fkTimeout:
        return u"EWapiTimeoutError"_s;
    case fkSocketError:
        return u"EWapiSocketError"_s;
    case fkLoadLibrary:
        return u"ELoadOpenSslError"_s;
    case fkGeneralError:
        break;
    }
    // fkGeneralError leaves the switch so that it shares this name with any value the switch does
    // not list.
    return u"EWapiGeneralError"_s;
}

TWapiTransferFailure WapiFailure(TWapiFailureKind kind, const QString& message, int errorNumber) {
    TWapiTransferFailure failure;
    failure.kind = kind;
    failure.exceptionName = WapiFailureName(kind);
    failure.message = WapiOneLine(message).trimmed(); // libcurl ends its texts with a line break
    failure.errorNumber = errorNumber;
    return failure;
}

TWapiTransferFailure WapiCurlFailure(int curlCode, const QString& message, int systemError,
                                     const QString& verifyFailure) {
    switch (CURLcode(curlCode)) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED: {
        TWapiTransferFailure failure = WapiFailure(fkSslError, message);
        if (!verifyFailure.isEmpty())
            failure.details.append(verifyFailure);
        return failure;
    }
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return WapiFailure(fkLoadLibrary, FormatWithObjects(u"Cannot load OpenSSL libraries (%s)", message));
    case CURLE_OPERATION_TIMEDOUT:
        return WapiFailure(fkTimeout, message);
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        if (systemError == ETIMEDOUT)
            return WapiFailure(fkTimeout, message);
        // A system error such as ECONNREFUSED shows the system's text for it and keeps the number.
        // With 0, libcurl's own message is shown.
        return WapiFailure(fkSocketError,
                           systemError ? QString::fromStdString(std::generic_category().message(systemError))
                                       : message,
                           systemError);
    default:
        // Any result code not listed above, including those the build does not name, is a general
        // error.
        return WapiFailure(fkGeneralError, message);
    }
}
