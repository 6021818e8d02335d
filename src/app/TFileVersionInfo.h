#pragma once

#include "EPureException.h"
#include "TPureVersion.h"

#include <QFlags>
#include <QHash>

enum TFileFlag {
    ffDebug = 0x01,
    ffPreRelease = 0x02,
    ffPatched = 0x04,
    ffPrivateBuild = 0x08,
    ffInfoInferred = 0x10,
    ffSpecialBuild = 0x20
};
Q_DECLARE_FLAGS(TFileFlags, TFileFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileFlags)

class EFileVersionInfo : public EPureException {
public:
    using EPureException::EPureException;
};

// Reads the version block embedded in an executable file (docs/version-block.md): the fixed
// file and product versions, the file flags, the translation table and the string entries.
// It reads the file, never the running process's memory, so it can inspect any executable.
class TFileVersionInfo final : public TPureObject {
public:
    // Raises EFileVersionInfo when the file has no block or the block cannot be read.
    explicit TFileVersionInfo(const QString& filePath);

    [[nodiscard]] static bool ExistsInFile(const QString& filePath);
    // The reader, or null when the file has no version block.
    [[nodiscard]] static TRef<TFileVersionInfo> TryReadFromFile(const QString& filePath);

    [[nodiscard]] YPureVersion FileVersion() const { return fFileVersion; }
    [[nodiscard]] YPureVersion ProductVersion() const { return fProductVersion; }
    [[nodiscard]] TFileFlags FileFlags() const noexcept { return fFileFlags; }
    // The language identifier of the first translation; 0 without a translation table.
    [[nodiscard]] quint32 Language() const;
    // The string entry of the first translation; empty when there is none.
    [[nodiscard]] QString TextValue(const QString& name) const;

private:
    [[nodiscard]] QString Query(const QString& path) const { return fEntries.value(path); }

    QHash<QString, QString> fEntries;
    YPureVersion fFileVersion;
    YPureVersion fProductVersion;
    TFileFlags fFileFlags;
};

using YFileVersionInfo = TRef<TFileVersionInfo>;
