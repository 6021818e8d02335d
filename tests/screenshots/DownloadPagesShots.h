#pragma once

#include <QDir>

// Saves page-download.png, page-install-or-save.png, page-select-folder.png and
// page-save-files.png into the folder; false when one could not be made.
bool RenderDownloadPages(const QDir& dir);
