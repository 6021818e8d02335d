/*
 * Builds the two kinds of installation file and asserts their invariants. A file in memory needs
 * content, and a staged one needs an absolute path, its folder and a non-negative size. A
 * non-empty staged path is what tells the two kinds apart.
 */
#include "TKapiFile.h"

#include "KapiFileNames.h"
#include "PureAssert.h"
#include "PureFormat.h"
#include "TKapiSha256.h"

// The size comes from the content, or is 0 when the content is null, which the assertion below
// then rejects.
TKapiFile::TKapiFile(QString name, YPureData content)
    : fName(std::move(name))
    , fContent(std::move(content))
    , fSize(fContent ? fContent->Size() : 0) {
    // The file is written to its folder under this name, so it must not lead out of it.
    PURE_ASSERT(IsUsableFileName(fName));
    PURE_ASSERT(fContent);
}

TKapiFile::TKapiFile(QString name, QString stagedPath, qint64 size, YKapiStagingFolder stagingFolder,
                     QString sha256)
    : fName(std::move(name))
    , fStagedPath(std::move(stagedPath))
    , fSize(size)
    , fStagingFolder(std::move(stagingFolder))
    , fSha256(std::move(sha256)) {
    PURE_ASSERT(IsUsableFileName(fName));
    PURE_ASSERT(fStagedPath.startsWith(u'/'));
    PURE_ASSERT(fStagingFolder);
    PURE_ASSERT(fSize >= 0);
}

QString TKapiFile::Sha256() const {
    // For a file in memory the hash is computed again from the bytes on every call.
    return IsStaged() ? fSha256 : TKapiSha256::HexOf(fContent->Bytes());
}

QString TKapiFile::InfoDetails() const {
    if (IsStaged())
        return FormatWithObjects(u"Name=\"%s\", Path=\"%s\", Size=%d", fName, fStagedPath, fSize);
    return FormatWithObjects(u"Name=\"%s\", Content=%o", fName, fContent);
}
