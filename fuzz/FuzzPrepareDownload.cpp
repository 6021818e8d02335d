// Arbitrary bytes as the body of a PrepareProductDownload reply: parsed as the evaluator does,
// the links, the start file and the Base64 "InstallTxiContent" read as the session reads them,
// and everything the session logs about them formatted. What is accepted is what gets saved to
// disk and run, so it is checked: https links only, file names that stay inside the target
// folder, a start file that is one of the links, and auxiliary content that survives Base64.

#include "FuzzReplyCheck.h"
#include "KapiFileNames.h"
#include "KapiReplies.h"
#include "Pure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TKapiPreparedDownload prepared;
    if (!ReadsOrRejects([&] { prepared = ReadPreparedDownload(ParseReplyBody(data, size)->Root()); }))
        return 0;
    (void)FormatWithObjects(u"DownloadFiles=%o, InstallationStartFileName=\"%s\", InstallTxiContent=%o",
                            prepared.links, prepared.installationStartFileName, prepared.installTxiContent);
    (void)prepared.links->TotalSize();
    if (!prepared.links || prepared.links->IsEmpty())
        FuzzFinding("no links accepted");
    bool startFound = false;
    for (const YKapiFileLink& link : *prepared.links) {
        if (!StartsWithTextIgnoreCase(link->Url(), u"https://"))
            FuzzFinding("a link without https accepted");
        const QString& name = link->FileName();
        if (!IsUsableFileName(name) || name.contains(u'/') || name.contains(QChar(0)))
            FuzzFinding("a file name that leaves the target folder accepted");
        startFound = startFound || name == prepared.installationStartFileName;
    }
    if (!startFound)
        FuzzFinding("the start file is none of the links");
    if (const YPureData& txi = prepared.installTxiContent) {
        const YPureData again = TPureData::DecodedFromBase64(txi->EncodeToBase64());
        if (again->Bytes() != txi->Bytes())
            FuzzFinding("InstallTxiContent does not survive Base64");
    }
    return 0;
}
