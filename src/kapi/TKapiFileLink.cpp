#include "TKapiFileLink.h"

#include "KapiExceptions.h"
#include "KapiFileNames.h"
#include "Pure.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace {

// The last path segment as written, still percent-encoded. QUrl only decides whether the text
// is a URL at all, because it rewrites what it parses.
QString DocumentOf(const QString& url) {
    if (!QUrl(url, QUrl::TolerantMode).isValid())
        return {};
    // The generic syntax: [scheme ":"] ["//" authority] path ["?" query] ["#" fragment].
    QStringView rest(url);
    rest = rest.left(rest.indexOf(u'#'));
    rest = rest.left(rest.indexOf(u'?'));
    const qsizetype colon = rest.indexOf(u':');
    const qsizetype slash = rest.indexOf(u'/');
    if (colon > 0 && (slash < 0 || colon < slash))
        rest = rest.mid(colon + 1);
    if (rest.startsWith(u"//")) {
        const qsizetype pathStart = rest.indexOf(u'/', 2);
        rest = pathStart < 0 ? QStringView() : rest.mid(pathStart);
    }
    return rest.mid(rest.lastIndexOf(u'/') + 1).toString();
}

Opt<std::int64_t> SizeFrom(const TJsonValue& object, const QString& url) {
    const TJsonValue* size = FindJsonValue(object, u"Size");
    if (!size || size->is_null())
        return nullptr;
    const std::int64_t bytes = JsonAsInt64(*size);
    // No file has fewer than no bytes; taken as stated, a negative size would cancel out the
    // others in the free-space check.
    if (bytes < 0)
        throw EKapiInvalidKelvoResponse(u"File URL \"%s\" has negative size %d", url, bytes);
    return bytes;
}

} // namespace

TKapiFileLink::TKapiFileLink(const TJsonValue& object)
    : fUrl(JsonAsString(GetJsonValue(object, u"Url"), false, true))
    , fFileName(FileNameOfUrl(fUrl))
    , fSize(SizeFrom(object, fUrl)) {}

QString TKapiFileLink::FileNameOfUrl(const QString& url) {
    // Decoded, because the user looks for "čti mě.txt", not "%C4%8Dti%20m%C4%9B.txt"; the checks
    // come after decoding, so that "%2F" can never become a folder separator nor "%2E%2E" the
    // parent folder.
    QString name = Trimmed(PercentDecodedFileName(Trimmed(DocumentOf(url))));
    if (!IsUsableFileName(name))
        throw EKapiInvalidKelvoResponse(u"File URL \"%s\" does not contain valid file name", url);
    return name;
}

YPureCopyable TKapiFileLink::Copy() const {
    return YPureCopyable(const_cast<TKapiFileLink*>(this));
}

QString TKapiFileLink::InfoDetails() const {
    return FormatWithObjects(
        u"FileName=\"%s\", Size=%s, Url=\"%s\"", fFileName,
        fSize.ToText([](std::int64_t size) { return QString::number(size); }, QStringLiteral("nil")), fUrl);
}
