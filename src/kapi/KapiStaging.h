#pragma once

#include "TPureObject.h"

#include <chrono>

#include <QString>

class TKapiStagingFolder;
using YKapiStagingFolder = TRef<TKapiStagingFolder>;

// A private folder in the temporary folder where downloaded files are written as their bytes
// arrive, until they are saved: "tandrel-staging-" + eight digits, owner-only, with a marker
// file inside. Name and marker together tell it apart from the numbered folders of the install
// path, which are never removed by the program. The folder and everything in it goes when the
// last reference is released, when Remove is called, and at the end of the process.
//
// While the folder lives, its process holds a lock on the marker, so that the removal of stale
// folders at start never takes one that is in use.
class TKapiStagingFolder final : public TPureObject {
public:
    static constexpr QStringView kNamePrefix = u"tandrel-staging-";
    static constexpr QStringView kMarkerName = u".tandrel-staging";

    // Creates a new folder; raises EPureFileError when it cannot.
    [[nodiscard]] static YKapiStagingFolder Create();
    ~TKapiStagingFolder() override;

    // With a trailing "/".
    [[nodiscard]] const QString& Path() const noexcept { return fPath; }
    // Removes the folder with its files; later calls do nothing. Thread-safe.
    void Remove() noexcept;

    [[nodiscard]] QString InfoDetails() const override;

    // Use Create; public for PureNew only.
    TKapiStagingFolder(QString path, int markerFd);

    // Remove with the registry's lock held.
    void RemoveLocked() noexcept;

private:
    const QString fPath;
    int fMarkerFd;
    bool fRemoved = false; // guarded by the registry's lock
};

// Removes every staging folder of this process that still exists (at the end of the program).
void RemoveAllStagingFolders() noexcept;

// Removes the staging folders of earlier runs of this user that are older than maxAge and not in
// use; other entries of the temporary folder are never touched. Returns how many it removed.
int RemoveStaleStagingFolders(std::chrono::seconds maxAge = std::chrono::hours(24)) noexcept;

// Bytes that an unprivileged user may still write on the file system of the path; -1 when the
// system cannot tell.
[[nodiscard]] qint64 FreeDiskSpace(const QString& path) noexcept;
