#pragma once

#include "KapiStaging.h"
#include "TPureData.h"

class TKapiFile;
using YKapiFile = TRef<TKapiFile>;

// An installation file until it is saved: a downloaded one as a file in a staging folder, a
// small generated one (install.txi, the description page) as bytes in memory.
class TKapiFile final : public TPureObject {
public:
    // In memory. The name is a plain file name without folder; the content is required.
    TKapiFile(QString name, YPureData content);
    // On disk: the staged file's absolute path and size in its staging folder, which the file
    // keeps alive, and the SHA-256 of its bytes when it was computed as they arrived. Name, path
    // and folder are required.
    TKapiFile(QString name, QString stagedPath, qint64 size, YKapiStagingFolder stagingFolder,
              QString sha256 = {});

    [[nodiscard]] const QString& Name() const noexcept { return fName; }
    [[nodiscard]] bool IsStaged() const noexcept { return !fStagedPath.isEmpty(); }
    // In memory: the bytes; staged: null.
    [[nodiscard]] const YPureData& Content() const noexcept { return fContent; }
    // Staged: where the bytes are; in memory: empty.
    [[nodiscard]] const QString& StagedPath() const noexcept { return fStagedPath; }
    [[nodiscard]] const YKapiStagingFolder& StagingFolder() const noexcept { return fStagingFolder; }
    [[nodiscard]] qint64 Size() const noexcept { return fSize; }
    // The SHA-256 of the bytes in lower-case hexadecimal: of a file in memory always, of a
    // staged file when the download computed it (else empty).
    [[nodiscard]] QString Sha256() const;

    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fName;
    const YPureData fContent;
    const QString fStagedPath;
    const qint64 fSize;
    const YKapiStagingFolder fStagingFolder;
    const QString fSha256;
};
