#include "WapiClassification.h"

#include "TWapiTransfer.h"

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
    if (!announcedLength || *announcedLength == receivedLength || isHeadRequest)
        return false;
    if (statusCode < 200 || statusCode > 203)
        return false;
    const QStringView encoding = contentEncoding.trimmed();
    if (!encoding.isEmpty() && encoding.compare(u"identity", Qt::CaseInsensitive) != 0)
        return false;
    return !transferEncoding.contains(u"chunked", Qt::CaseInsensitive) &&
           !contentType.contains(u"multipart/byteranges", Qt::CaseInsensitive);
}

bool WapiContentLengthMismatch(QStringView method, const TWapiTransferResponse& response) {
    return WapiContentLengthMismatch(method.compare(u"HEAD", Qt::CaseInsensitive) == 0, response.statusCode,
                                     response.contentLength, response.bytesReceived, response.contentEncoding,
                                     response.transferEncoding, response.contentType);
}

TWapiStatusClass WapiClassifyResponse(QStringView method, const TWapiTransferResponse& response) {
    return WapiClassifyStatus(response.statusCode, WapiContentLengthMismatch(method, response),
                              response.fromProxyTunnel);
}
