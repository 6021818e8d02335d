#include "KapiReplies.h"

#include "KapiExceptions.h"
#include "Pure.h"

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

YKapiFileLinkList ReadDownloadFiles(const TJsonValue& root) {
    YKapiFileLinkList links = TKapiFileLinkList::Create(GetJsonValue(root, u"DownloadFiles"));
    if (links->IsEmpty())
        throw EKapiInvalidKelvoResponse(u"Server Kelvo did not return links of installation files"_s);
    // The files are run or saved for the user to run: they must not travel unprotected.
    for (const YKapiFileLink& link : *links)
        if (!StartsWithTextIgnoreCase(link->Url(), u"https://"))
            throw EKapiInvalidKelvoResponse(
                u"Server Kelvo returned link of installation file without HTTPS: \"%s\"", link->Url());
    return links;
}

YPureData ReadInstallTxiContent(const TJsonValue& root) {
    const TJsonValue* value = FindJsonValue(root, u"InstallTxiContent");
    if (!value || value->is_null())
        return nullptr;
    return TPureData::DecodedFromBase64(JsonAsString(*value, false, true));
}

} // namespace

QString ReadApiBaseUrl(const TJsonValue& root) {
    QString url = JsonAsString(GetJsonValue(root, u"ApiBaseUrl"), false, true);
    // The credentials go to this address next: it must be reached over TLS like the start.
    if (!StartsWithTextIgnoreCase(url, u"https://"))
        throw EKapiInvalidKelvoResponse(u"Server Kelvo returned API address without HTTPS: \"%s\"", url);
    return url;
}

TKapiPreparedDownload ReadPreparedDownload(const TJsonValue& root) {
    YKapiFileLinkList links = ReadDownloadFiles(root);
    const QString startFileName = JsonAsString(GetJsonValue(root, u"InstallationStartFileName"), false, true);
    // The server's name matches its link in any letter case; the file is saved under the
    // link's spelling, and on this system only that spelling opens it.
    const YKapiFileLink startLink = links->LinkWithFileName(startFileName);
    if (!startLink)
        throw EKapiInvalidKelvoResponse(u"Server Kelvo returned installation files without file \"%s\" "
                                        u"required by InstallationStartFileName",
                                        startFileName);
    YPureData installTxi = ReadInstallTxiContent(root);
    return {std::move(links), std::move(installTxi), startLink->FileName()};
}
