#include "WapiRequestWire.h"

#include <memory>

#include <QStringList>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Header names and values cannot carry line breaks: a break would start a header of its own.
QByteArray HeaderBytes(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', ' ');
    bytes.replace('\n', ' ');
    return bytes.trimmed();
}

} // namespace

bool WapiSendsBody(const QString& method) {
    return method == u"POST" || method == u"PUT" || method == u"PATCH";
}

bool WapiIsKnownMethod(const QString& method) {
    static const QStringList methods = {u"GET"_s,  u"POST"_s,    u"PUT"_s,   u"DELETE"_s,
                                        u"HEAD"_s, u"OPTIONS"_s, u"PATCH"_s, u"TRACE"_s};
    return methods.contains(method);
}

std::optional<TWapiOrigin> WapiOriginOf(const QString& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(), 0) != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK)
            return QString();
        QString result = QString::fromUtf8(text);
        curl_free(text);
        return result;
    };
    TWapiOrigin origin{part(CURLUPART_SCHEME, 0), part(CURLUPART_HOST, 0),
                       part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    // A bracketed IPv6 address is a host without its brackets for the proxy routing.
    if (origin.host.startsWith(u'[') && origin.host.endsWith(u']'))
        origin.host = origin.host.mid(1, origin.host.size() - 2);
    if (origin.scheme.isEmpty() || origin.host.isEmpty())
        return std::nullopt;
    return origin;
}

QByteArrayList WapiHeaderLines(const QList<TWapiHeaderField>& headers, bool ownAuthorization,
                               bool proxyLoginUsed) {
    QStringList clientOwned = {u"host"_s, u"content-length"_s, u"connection"_s, u"transfer-encoding"_s};
    if (ownAuthorization)
        clientOwned.append(u"authorization"_s);
    if (proxyLoginUsed)
        clientOwned.append(u"proxy-authorization"_s);
    QByteArrayList lines;
    bool hasAccept = false;
    bool hasContentType = false;
    bool hasExpect = false;
    for (const TWapiHeaderField& field : headers) {
        const QByteArray name = HeaderBytes(field.name);
        const QString lowerName = QString::fromUtf8(name).toLower();
        if (name.isEmpty() || name.contains(':') || clientOwned.contains(lowerName))
            continue;
        hasAccept = hasAccept || lowerName == u"accept";
        hasContentType = hasContentType || lowerName == u"content-type";
        hasExpect = hasExpect || lowerName == u"expect";
        const QByteArray value = HeaderBytes(field.value);
        // "Name:" would remove a header of libcurl's; "Name;" sends it empty.
        lines.append(value.isEmpty() ? QByteArray(name + ';') : QByteArray(name + ": " + value));
    }
    // libcurl's defaults that the client would not send: its "Accept: */*", a form content
    // type for bodies, and the 100-continue handshake.
    if (!hasAccept)
        lines.append("Accept:");
    if (!hasContentType)
        lines.append("Content-Type:");
    if (!hasExpect)
        lines.append("Expect:");
    return lines;
}
