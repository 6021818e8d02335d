#include "Wapi.h"

#include "PureAssert.h"
#include "PureGlobals.h"
#include "TPureLog.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

std::atomic<TPureLog*> gWapiLog;

bool IsJsonSpace(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

int HexDigit(char byte) {
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

// A JSON string token: its text as the characters it stands for, how many UTF-16 code units
// they are, and where the token ends (after its closing quote; the end of the bytes when it has
// none).
struct TJsonString {
    QString text;
    qsizetype units = 0;
    qsizetype end = 0;
    bool terminated = false;
};

// Reads the string token whose opening quote is at start. Bytes that are no valid UTF-8 count
// as one character each.
TJsonString ReadString(QByteArrayView bytes, qsizetype start) {
    TJsonString result;
    QByteArray raw; // the unescaped bytes of a run, decoded when the run ends
    auto flushRaw = [&] {
        const QString decoded = QString::fromUtf8(raw);
        result.text += decoded;
        result.units += decoded.size();
        raw.clear();
    };
    qsizetype position = start + 1;
    while (position < bytes.size()) {
        const char byte = bytes[position];
        if (byte == '"') {
            result.terminated = true;
            ++position;
            break;
        }
        if (byte != '\\') {
            raw += byte;
            ++position;
            continue;
        }
        flushRaw();
        if (position + 1 >= bytes.size()) {
            position = bytes.size();
            break;
        }
        const char escaped = bytes[position + 1];
        if (escaped == 'u' && position + 5 < bytes.size()) {
            int code = 0;
            bool valid = true;
            for (qsizetype digit = position + 2; digit < position + 6; ++digit) {
                const int value = HexDigit(bytes[digit]);
                valid = valid && value >= 0;
                code = code * 16 + std::max(value, 0);
            }
            if (valid) {
                result.text += QChar(char16_t(code));
                ++result.units;
                position += 6;
                continue;
            }
        }
        // \" \\ \/ \b \f \n \r \t, and anything malformed, as one character.
        static const QByteArray simple = "\"\\/bfnrt";
        static const QString meaning = u"\"\\/\b\f\n\r\t"_s;
        const qsizetype index = simple.indexOf(escaped);
        result.text += index >= 0 ? meaning[index] : QChar(u'\\');
        ++result.units;
        position += 2;
    }
    flushRaw();
    result.end = std::min(position, bytes.size());
    return result;
}

qsizetype SkipSpaces(QByteArrayView bytes, qsizetype position) {
    while (position < bytes.size() && IsJsonSpace(bytes[position]))
        ++position;
    return position;
}

} // namespace

QString WapiOneLine(QString text) {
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
    PureAssertionFailed("known method", __FILE__, __LINE__);
}

QString DataFlowName(TWapiDataFlow flow) {
    return flow == dfSending ? u"Sending"_s : u"Receiving"_s;
}

QString DataFlowDoneName(TWapiDataFlow flow) {
    return flow == dfSending ? u"Sended"_s : u"Received"_s;
}

QByteArray WapiMaskedPasswords(QByteArrayView bytes) {
    QByteArray masked;
    qsizetype copied = 0; // bytes before this position are already in masked
    qsizetype position = 0;
    while (position < bytes.size()) {
        if (bytes[position] != '"') {
            ++position;
            continue;
        }
        const TJsonString name = ReadString(bytes, position);
        position = name.end;
        if (!name.terminated || name.text != u"Password")
            continue;
        qsizetype next = SkipSpaces(bytes, position);
        if (next >= bytes.size() || bytes[next] != ':')
            continue; // a string value "Password", not a member name
        next = SkipSpaces(bytes, next + 1);
        if (next >= bytes.size() || bytes[next] != '"')
            continue; // a number, null, an object ...: nothing to hide
        const TJsonString value = ReadString(bytes, next);
        const qsizetype valueEnd = value.terminated ? value.end - 1 : value.end;
        masked += bytes.sliced(copied, next + 1 - copied);
        masked += QByteArray(value.units, '*');
        copied = valueEnd;
        position = value.end;
    }
    if (copied == 0)
        return bytes.toByteArray();
    masked += bytes.sliced(copied);
    return masked;
}

QString WapiEncodedUrl(const QString& url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    QByteArray encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return QString::fromLatin1(encoded);
}
