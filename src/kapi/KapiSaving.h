#pragma once

#include "TKapiFileList.h"
#include "TKapiTask.h"

#include <functional>

using TKapiSaveFilesDone = std::function<void()>;

// Writes the installation files into the folder on a worker thread of its own and reports on
// the main thread: onDone when every file is written, else onFailed with an eiSaveFilesError.
// The folder must not exist yet or hold only hidden entries; it is created with its parents.
// A failure or Cancel removes every file written so far (a created folder stays); after Cancel
// no callback runs. Files and a non-empty folder path are required.
[[nodiscard]] YKapiTask SaveFilesToFolder(const YKapiFileList& files, const QString& folderPath,
                                          TKapiSaveFilesDone onDone, TKapiFailed onFailed);
