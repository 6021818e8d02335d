#pragma once

#include "TKapiFileList.h"
#include "TKapiTask.h"

#include <functional>

using TKapiSaveFilesDone = std::function<void()>;

// Puts the installation files into the folder on a worker thread of its own and reports on
// the main thread: onDone when every file is saved, else onFailed with an eiSaveFilesError.
// Files in memory are written; staged files are moved (renamed on the same file system, else
// copied in the kernel and synced), and their staging folders are removed once all is saved.
// The folder must not exist yet or hold only hidden entries, none of them under a name of the
// files (TitledFolderNotEmpty, nothing written); it is created with its parents. Nothing is
// ever replaced or written through a link. A failure or Cancel takes back exactly what this
// saving placed (moved files go back to their staging folder, a created folder stays); after
// Cancel no callback runs. Files and a non-empty folder path are required.
[[nodiscard]] YKapiTask SaveFilesToFolder(const YKapiFileList& files, const QString& folderPath,
                                          TKapiSaveFilesDone onDone, TKapiFailed onFailed);
