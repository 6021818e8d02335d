#pragma once

#include <QString>

// Rules for the folder that receives installation files. Hidden entries (names starting with
// ".") do not count: file managers create them in folders the user regards as empty.

// False when the folder holds an entry that is not hidden; true otherwise, also when it cannot
// be read at all (missing, no access): writing into it will then tell what is wrong.
[[nodiscard]] bool IsFolderEmpty(const QString& path);
// True when no folder of that path exists yet, or it exists and IsFolderEmpty.
[[nodiscard]] bool IsUsableFolder(const QString& path);
// The last name of the path without trailing "/" ("Program" for "/home/u/Program/"); the root
// as "/".
[[nodiscard]] QString FolderDisplayName(const QString& path);
