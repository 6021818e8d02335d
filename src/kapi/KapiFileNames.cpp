/*
 * Decides which characters and names are acceptable for saved files, gives a folder's last name
 * for messages, and turns percent-encoded names into plain ones. PercentDecodedFileName only
 * decodes and rejects invalid UTF-8 and control characters. Forbidden characters and the dot names
 * are left to IsUsableFileName, which the caller applies afterwards.
 */
#include "KapiFileNames.h"

#include <QStringDecoder>

namespace {

bool IsControlChar(QChar c) noexcept {
    // C0 is below 0x20, DEL is 0x7F and C1 is 0x80 to 0x9F: U+0085 counts as a control character,
    // while U+00A0 does not.
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // -1 marks a character that is not a hexadecimal digit; the decoder reads it as "no escape
    // here".
    return -1;
}

} // namespace

bool IsForbiddenFileNameChar(QChar c) noexcept {
    if (IsControlChar(c))
        return true;
    switch (c.unicode()) {
    case u'"':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool IsUsableFileName(QStringView name) noexcept {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (IsForbiddenFileNameChar(c))
            return false;
    return true;
}

QString FolderDisplayName(const QString& path) {
    QStringView name(path);
    // "/home/u/Program//" chops to "/home/u/Program" and gives "Program". "///" chops to nothing
    // and gives "/". "Program" has no "/", so lastIndexOf gives -1 and the whole name is kept.
    while (name.endsWith(u'/'))
        name.chop(1);
    if (name.isEmpty())
        return path.isEmpty() ? QString() : QStringLiteral("/");
    return name.sliced(name.lastIndexOf(u'/') + 1).toString();
}

QString PercentDecodedFileName(QStringView written) {
    // Without "%" there is nothing to decode, and the UTF-8 round trip and its checks are skipped.
    if (!written.contains(u'%'))
        return written.toString();
    const QByteArray bytes = written.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Works on UTF-8 bytes so that "%C3%A9" yields two bytes that decode together as one
        // character. The i + 2 < size test requires two characters after "%", so a trailing "%4"
        // is copied as it stands.
        const int high = bytes[i] == '%' && i + 2 < bytes.size() ? HexDigitValue(bytes[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(bytes[i + 2]) : -1;
        // Also catches a valid first digit with an invalid second one: "%4G" copies the "%" and
        // goes on at "4".
        if (low < 0) {
            decoded.append(bytes[i]);
            continue;
        }
        decoded.append(char(high * 16 + low));
        // Skips both digits. A "%" produced by decoding is never read again, which is why "%2541"
        // gives "%41".
        i += 2;
    }
    // The stateless decoder takes the whole buffer at once. An invalid or cut sequence sets
    // hasError, and then the name is rejected as empty.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(decoded);
    if (decoder.hasError())
        return {};
    // Checked after decoding because "%0A" only becomes a newline at that point.
    for (const QChar c : name)
        if (IsControlChar(c))
            return {};
    return name;
}
