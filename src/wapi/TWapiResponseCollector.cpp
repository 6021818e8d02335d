/*
 * libcurl's callbacks feed the collector in order: header lines, then the start of the body with
 * its status and announced length, then body bytes. TakeResponse moves the hop's status line,
 * fields and body into a transfer response and clears the collector for the next hop. SinkRefused
 * and TooLong are never reset by Clear, so once set they stay for the collector's life.
 */
#include "TWapiResponseCollector.h"

#include "TWapiBodySink.h"

#include <algorithm>

namespace {

// A body kept in memory is reserved in one piece from its announced length, up to this much;
// a larger announcement (or a false one) grows the buffer as bytes really arrive.
constexpr qint64 kMaxReservation = qint64(1) << 20;

} // namespace

void TWapiResponseCollector::Clear() {
    fStatusLine.clear();
    fHeaders.clear();
    fContent.clear();
    fToSink = false;
    fSinkBegun = false;
    fReceived = 0;
}

void TWapiResponseCollector::AddHeaderLine(QByteArrayView line) {
    // Trailing CR and LF are dropped, so "Content-Type: x\r\n" and "Content-Type: x" are read the
    // same way.
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        fStatusLine = QString::fromLatin1(line);
        // The fields of an earlier response in the same exchange are dropped; only the last
        // response's fields remain.
        fHeaders.clear();
    } else if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) {
        // A continuation line with no field before it is ignored.
        if (!fHeaders.isEmpty())
            fHeaders.back().value += u' ' + QString::fromUtf8(line.trimmed());
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        fHeaders.append({QString::fromUtf8(line.first(colon).trimmed()),
                         QString::fromUtf8(line.sliced(colon + 1).trimmed())});
    }
}

bool TWapiResponseCollector::BeginBody(int status, qint64 announced) {
    // Only a 2xx status goes to the sink; a 404 body, for example, stays in memory under the
    // limit.
    fToSink = fSink && status >= 200 && status <= 299;
    if (fToSink && !BeginSink(status))
        return false;
    // One allocation for the announced body instead of repeated doubling.
    if (!fToSink && announced > 0)
        fContent.reserve(qsizetype(std::min({announced, kMaxReservation, fMaxContentInMemory})));
    return true;
}

bool TWapiResponseCollector::AddBody(QByteArrayView bytes) {
    if (fToSink) {
        if (!fSink->Write(bytes)) {
            fSinkRefused = true;
            return false;
        }
    } else {
        // The check runs before the append, so the buffer never exceeds the limit, and refused
        // bytes are not counted in fReceived.
        if (fContent.size() + qint64(bytes.size()) > fMaxContentInMemory) {
            fTooLong = true;
            return false;
        }
        fContent.append(bytes);
    }
    fReceived += qint64(bytes.size());
    return true;
}

bool TWapiResponseCollector::BeginSink(int status) {
    // A second call in the same hop returns true without telling the sink again.
    if (!fSink || fSinkBegun)
        return true;
    fSinkBegun = true;
    const QList<TWapiHeaderField>& headers = fHeaders;
    // The sink looks up fields by name without regard to letter case; it gets the first match, or
    // an empty string when the field is absent.
    const bool accepted = fSink->Begin(status, [&headers](QStringView name) {
        for (const TWapiHeaderField& field : headers)
            if (name.compare(field.name, Qt::CaseInsensitive) == 0)
                return field.value;
        return QString();
    });
    fSinkRefused = !accepted;
    return accepted;
}

TWapiTransferResponse TWapiResponseCollector::TakeResponse(const QString& url, const QString& method,
                                                           int status) {
    TWapiTransferResponse response;
    response.statusCode = status;
    // The status text is the status line from its third word on: "HTTP/1.1 404 Not Found" gives
    // "Not Found".
    response.statusText = fStatusLine.section(u' ', 2, -1, QString::SectionSkipEmpty);
    response.headers = std::move(fHeaders);
    response.bytesReceived = fReceived;
    response.content = std::move(fContent);
    bool isNumber = false;
    const QString lengthText = response.HeaderValue(u"Content-Length").trimmed();
    const qint64 length = lengthText.toLongLong(&isNumber);
    // A missing, non-numeric or negative Content-Length leaves contentLength at its default.
    if (isNumber && length >= 0)
        response.contentLength = length;
    response.contentEncoding = response.HeaderValue(u"Content-Encoding");
    response.transferEncoding = response.HeaderValue(u"Transfer-Encoding");
    response.contentType = response.HeaderValue(u"Content-Type");
    response.url = url;
    response.method = method;
    Clear();
    return response;
}
