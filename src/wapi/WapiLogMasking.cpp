#include "WapiLogMasking.h"

#include <algorithm>

#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace {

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

QByteArray WapiMaskedAuthorization(QByteArrayView block) {
    QByteArray masked = block.toByteArray();
    qsizetype lineStart = 0;
    while (lineStart < masked.size()) {
        qsizetype lineEnd = masked.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = masked.size();
        const QByteArrayView line(masked.constData() + lineStart, lineEnd - lineStart);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
            if (name == "authorization" || name == "proxy-authorization") {
                qsizetype position = lineStart + colon + 1;
                auto skipSpaces = [&] {
                    while (position < lineEnd && (masked[position] == ' ' || masked[position] == '\t'))
                        ++position;
                };
                skipSpaces();
                while (position < lineEnd && masked[position] != ' ' && masked[position] != '\t')
                    ++position; // the scheme
                skipSpaces();
                for (; position < lineEnd; ++position)
                    if (masked[position] != '\r')
                        masked[position] = '*';
            }
        }
        lineStart = lineEnd + 1;
    }
    return masked;
}
