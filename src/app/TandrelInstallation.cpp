/*
 * Builds new file lists for an installation by copying a given list and appending at most one
 * extra file: the server's install.txi content, or a description page that the product generates.
 * The caller's list is only read, never changed.
 */
#include "TandrelInstallation.h"

#include "Pure.h"
#include "PureAssert.h"

using namespace Qt::Literals::StringLiterals;

const QString InstallTxiFileName = u"install.txi"_s;
const QString InstallationDescriptionFileName = u"Popis instalace.htm"_s;

namespace {

YKapiFileList CopyWith(const YKapiFileList& files, const YKapiFile& extra) {
    // Reserves room for one more file than the source list holds, for the optional extra.
    auto result = PureNew<TKapiFileList>(files->Count() + 1);
    for (const YKapiFile& file : *files)
        result->Add(file);
    // A null extra gives a plain copy, which is how WithInstallTxiFile handles a preparation that
    // delivered no content.
    if (extra)
        result->Add(extra);
    return result;
}

} // namespace

YKapiFileList WithInstallTxiFile(const YKapiFileList& downloadedFiles, const YPureData& installTxiContent) {
    PURE_ASSERT(downloadedFiles);
    return CopyWith(downloadedFiles, installTxiContent
                                         ? PureNew<TKapiFile>(InstallTxiFileName, installTxiContent)
                                         : YKapiFile());
}

YKapiFileList WithInstallationDescription(const YKapiFileList& files, const YKapiProduct& product,
                                          const QString& licenseOwner, const QString& installStartFileName) {
    PURE_ASSERT(files && product);
    PURE_ASSERT(!installStartFileName.isEmpty());
    return CopyWith(
        files, PureNew<TKapiFile>(InstallationDescriptionFileName,
                                  product->InstallationDescriptionHtml(licenseOwner, installStartFileName)));
}
