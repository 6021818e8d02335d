#pragma once

#include <QString>

// The rules for the folder that receives a saved installation, beside those the saving itself
// applies (KapiFolders.h: IsFolderEmpty, IsUsableFolder, FolderDisplayName).

// The first of name, "name (1)", "name (2)" ... that IsUsableFolder accepts in the parent.
[[nodiscard]] QString UniqueFolderName(const QString& parent, const QString& name);

// False for an empty path, a control character or one of " * < > ? |: names that are refused
// where installations are often carried to.
[[nodiscard]] bool HasValidPathChars(const QString& path);

// An absolute path ("/..." or "~/..." for the home folder) with valid characters.
[[nodiscard]] bool IsFullFolderPath(const QString& path);

// The full folder path with a leading "~/" replaced by the home folder.
[[nodiscard]] QString ExpandedFolderPath(const QString& fullFolderPath);

// The titled warning about a chosen folder that holds files: its name and the button that
// makes a new folder are highlighted.
[[nodiscard]] QString NotEmptyMessage(const QString& path, const QString& buttonName);
