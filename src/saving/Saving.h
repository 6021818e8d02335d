#pragma once

#include "TKapiFileList.h"
#include "TKapiTask.h"

#include <functional>

using TKapiSaveFilesDone = std::function<void()>;

// Puts the installation files into the folder on a worker thread of its own and reports on
// the main thread: onDone when every file is saved, else onFailed with an eiSaveFilesError.
// Files in memory are written; staged files are moved (renamed on the same file system, else
// copied in the kernel and synced), and their staging folders are removed once all is saved.
// A written or copied file gets its name only when whole (written unnamed, else under a hidden
// temporary name), so that a process killed meanwhile leaves no part of a file under its name.
// The folder must not exist yet or hold only hidden entries, none of them under a name of the
// files (TitledFolderNotEmpty, nothing written); it is created with its parents. Nothing is
// ever replaced or written through a link. A failure or Cancel takes back exactly what this
// saving placed (moved files go back to their staging folder, a created folder stays); after
// Cancel no callback runs. Files and a non-empty folder path are required.
[[nodiscard]] YKapiTask SaveFilesToFolder(const YKapiFileList& files, const QString& folderPath,
                                          TKapiSaveFilesDone onDone, TKapiFailed onFailed);

// The errors of a saving, also for callers that check or make the folder themselves; the
// folder's name is highlighted in them.
// The folder holds an entry that is not hidden (TitledFolderNotEmpty).
[[nodiscard]] YKapiFriendlyError FolderNotEmptyError(const QString& folderPath);
// The files could not be written (TitledSaveFailed); the technical lines name the folder and
// the reason.
[[nodiscard]] YKapiFriendlyError SaveFailedError(const QString& folderPath, const QString& reason);
// The folder (absolute, ending in "/") checked before anything is signed in or downloaded, so
// that nobody waits for a download that cannot be saved: FolderNotEmptyError unless
// IsUsableFolder, SaveFailedError with the UnwritableTargetReason; null when the files may go
// there.
[[nodiscard]] YKapiFriendlyError TargetFolderError(const QString& folder);

namespace SavingDetail {
// Where the folder's file system allows it, a file is written unnamed and linked in when whole;
// tests switch that off to take the other road, a hidden temporary name renamed at the end.
void AllowUnnamedFiles(bool allowed) noexcept;
} // namespace SavingDetail
