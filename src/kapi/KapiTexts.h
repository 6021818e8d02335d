#pragma once

#include <QString>

// The protocol library's user-visible texts, in one place so that they read as a whole. Titled
// texts are "title|explanation", the explanation in the program's small HTML; a %s stands for
// an inserted name, already escaped and highlighted by the caller.

// The target folder holds files or folders that are not hidden; %s: the folder's name.
extern const QString TitledFolderNotEmpty;
// Writing the installation files failed; %s: the folder's name.
extern const QString TitledSaveFailed;

// The temporary folder cannot hold the downloaded files; TextDiskSpaceNeeded's %s are the MB
// needed, the folder's name and the MB free, TextDiskFilled's the folder's name.
extern const QString TitleDiskFull;
extern const QString TextDiskSpaceNeeded;
extern const QString TextDiskFilled;
// A downloaded file cannot be written to the temporary folder for another reason; %s: the
// folder's name.
extern const QString TitledStagingFailed;

// The page "Popis instalace.htm" saved with an installation. The keys [Name], [Version],
// [ReleaseDate], [LicenseOwner], [LicenseNumber] and [InstallStartFileName] are filled in; the
// lines end with CR LF, the last one too.
extern const QString InstallationDescriptionTemplate;

// ---- Communication failures ----
// The solutions are put together from these parts; *Advice* (TextDownloadFromWeb with the
// edition's download page and web site) ends most of them.

extern const QString TitleCommunication;
extern const QString TitleUnexpected;
extern const QString TitleProxyLogin;
extern const QString TitleCannotContinue;
extern const QString TextProxyRejected;
extern const QString TextHttpLevel;
extern const QString TextCheckBrowser;
extern const QString TextCompanyNetwork;
extern const QString TextServerTrouble;
extern const QString TextTryLater;
extern const QString TextIncompleteFile;
extern const QString TextTemporary;
extern const QString TextRedirects;
extern const QString TextTlsLevel;
extern const QString TextYourConnection;
extern const QString TextSocketLevel;
extern const QString TextTimeout;
extern const QString TextAntivirus;
extern const QString TextLibraries;
extern const QString TextProgramError;
// %s: the download page's address, then the web site's name shown as the link.
extern const QString TextDownloadFromWeb;
extern const QString TitledBadReply;
extern const QString TitledUnexpectedKelvoError;
extern const QString TitledAccessDenied;
// %s: the server's error identifier; the message of an error report that came without one.
extern const QString TextErrorWithoutMessage;
