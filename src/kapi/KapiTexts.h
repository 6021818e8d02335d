#pragma once

#include <QString>

// The protocol library's user-visible texts, in one place so that they read as a whole. Titled
// texts are "title|explanation", the explanation in the program's small HTML; a %s stands for
// an inserted name, already escaped and highlighted by the caller.

// The target folder holds files or folders that are not hidden; %s: the folder's name.
extern const QString TitledFolderNotEmpty;
// Writing the installation files failed; %s: the folder's name.
extern const QString TitledSaveFailed;

// The page "Popis instalace.htm" saved with an installation. The keys [Name], [Version],
// [ReleaseDate], [LicenseOwner], [LicenseNumber] and [InstallStartFileName] are filled in; the
// lines end with CR LF, the last one too.
extern const QString InstallationDescriptionTemplate;
