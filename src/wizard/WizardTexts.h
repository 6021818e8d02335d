#pragma once

#include <QString>

// The wizard's user-visible texts, in one place.

// The Next button's caption of a page that names none.
extern const QString CaptionNextDefault;

// The window.
extern const QString WizardCaption;
extern const QString WizardDebugCaptionSuffix;
extern const QString CaptionBack;
extern const QString LogoHint;

// The coordinator.
extern const QString InstallationNotStartedTitled;
extern const QString DebugModeAlreadyActive;
extern const QString LogFileDoesNotExist;

// ---- The download page, the install-or-save page, the folder page and the saving page ----

extern const QString DownloadTitle;
extern const QString DownloadSubTitle;
extern const QString DownloadFileNameCaption;

extern const QString InstallOrSaveTitle;
extern const QString InstallOrSaveSubTitle;
extern const QString InstallOrSaveNextInstall;
extern const QString InstallOrSaveRunCaption;
extern const QString InstallOrSaveRunDescription;
extern const QString InstallOrSaveSaveCaption;
extern const QString InstallOrSaveSaveDescription;

extern const QString SelectFolderTitle;
extern const QString SelectFolderSubTitle;
extern const QString SelectFolderNextCaption;
extern const QString SelectFolderDesktopCaption;
extern const QString SelectFolderDesktopDescription;
extern const QString SelectFolderCustomCaption;
extern const QString SelectFolderCustomDescription;
extern const QString SelectFolderCustomCue;
extern const QString SelectFolderSelectCaption;
// Titled texts of the folder page.
extern const QString TitledFolderMissing;
extern const QString TitledFolderMalformed;

// The folder dialog: its title, the name of its button for new folders, the titled warning
// about a place that is no folder, and the titled warning about a folder that holds files (%s:
// the folder's name, then the button's name, both highlighted).
extern const QString FolderDialogTitle;
extern const QString FolderDialogNewFolderButton;
extern const QString TitledUnusableLocation;
extern const QString TitledChosenFolderNotEmpty;

extern const QString SaveFilesTitle;
extern const QString SaveFilesSubTitle;
