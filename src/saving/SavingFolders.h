#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The rules for the folder that receives installation files, for the wizard and the command
// line alike. Hidden entries (names starting with ".") do not count: file managers create them
// in folders the user regards as empty.

// False when the folder holds an entry that is not hidden; true otherwise, also when it cannot
// be read at all (missing, no access): writing into it will then tell what is wrong.
[[nodiscard]] bool IsFolderEmpty(const QString& path);
// True when no folder of that path exists yet, or it exists and IsFolderEmpty.
[[nodiscard]] bool IsUsableFolder(const QString& path);
// The first of name, "name (1)", "name (2)" ... that IsUsableFolder accepts in the parent.
[[nodiscard]] QString UniqueFolderName(const QString& parent, const QString& name);

// ---- A folder path typed into the wizard ----

// False for an empty path, a control character or one of " * < > ? |: names that are refused
// where installations are often carried to.
[[nodiscard]] bool HasValidPathChars(const QString& path);
// An absolute path ("/..." or "~/..." for the home folder) with valid characters.
[[nodiscard]] bool IsFullFolderPath(const QString& path);
// The full folder path with a leading "~/" replaced by the home folder.
[[nodiscard]] QString ExpandedFolderPath(const QString& fullFolderPath);

// ---- A folder path given on the command line ----
// The command line takes the path as the shell hands it over, which differs from the wizard's
// full folder path on purpose: a relative path is taken from the current folder, as with every
// command; a "~" is not expanded, since the shell has expanded it already and one that still
// arrives was quoted to name a folder "~"; and the characters are not checked: a script names
// a folder of this computer exactly (blanks around a name are part of it), and the folder
// checked, made, written and reported is this very path.

// The path as an absolute, cleaned path with a trailing "/"; nullopt when something that is no
// folder (a file, a link to one, a dangling link) stands under that path.
[[nodiscard]] std::optional<QString> AbsoluteTargetFolder(const QString& given);
// Why the files could not be saved under the path (absolute, ending in "/"): the folder, or
// where it does not exist yet its nearest existing parent, must be a folder this process may
// write. Empty when it may.
[[nodiscard]] QString UnwritableTargetReason(const QString& path);
// Makes the missing folders of the path (absolute, ending in "/") one level after the other,
// under exactly these names: the saving makes missing levels with the blanks around the path
// trimmed, which would be another folder. The folders made are appended to created, outermost
// first, so that a run that fails can remove them again. Returns an empty text on success, else
// why a level could not be made (what was made stays listed).
[[nodiscard]] QString CreateTargetFolders(const QString& path, QStringList& created);
