/*
 * Gathers the module's shared helpers: the "Wapi" log, created on first use, the texts for methods
 * and data directions, the one-line form of messages, and the percent-encoding of URLs.
 */
#include "Wapi.h"

#include "PureAssert.h"
#include "PureGlobals.h"
#include "TPureLog.h"

#include <atomic>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

std::atomic<TPureLog*> gWapiLog;

} // namespace

QString WapiOneLine(QString text) {
    // CR LF goes first, so that a CR LF pair becomes one space and not two.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

TPureLog& WapiLog() {
    return PureGlobal(gWapiLog, [] { return PureNew<TPureLog>(u"Wapi"_s); });
}

QString MethodName(TWapiMethod method) {
    switch (method) {
    case wmGet:
        return u"GET"_s;
    case wmPost:
        return u"POST"_s;
    case wmPut:
        return u"PUT"_s;
    case wmDelete:
        return u"DELETE"_s;
    case wmHead:
        return u"HEAD"_s;
    case wmOptions:
        return u"OPTIONS"_s;
    case wmPatch:
        return u"PATCH"_s;
    case wmTrace:
        return u"TRACE"_s;
    }
    // Reached only when the method holds a value outside the enumeration.
    PureAssertionFailed("known method", __FILE__, __LINE__);
}

QString DataFlowName(TWapiDataFlow flow) {
    return flow == dfSending ? u"Sending"_s : u"Receiving"_s;
}

QString DataFlowDoneName(TWapiDataFlow flow) {
    return flow == dfSending ? u"Sended"_s : u"Received"_s;
}

QString WapiEncodedUrl(const QString& url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    QByteArray encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Because the byte <= 0x20 test comes first, strchr never receives the NUL byte, which it
        // would match as its terminator. For example, a blank (0x20) becomes '%', kHex[2] and
        // kHex[0], that is "%20".
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    // Every byte of the encoded URL is ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(encoded);
}
