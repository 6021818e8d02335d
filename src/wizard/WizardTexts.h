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
// Asked before Storno, Esc or the close box throw away a download or its saving.
extern const QString StopDownloadQuestion;
extern const QString StopSavingQuestion;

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

// The sign-in pages and the connection settings.
extern const QString KapiLoginTitle;
extern const QString KapiLoginSubTitle;
extern const QString KapiLoginDescription;
extern const QString ConnectionSetupLink;
extern const QString KelvoItemFormat;
extern const QString UserIdCaption;
extern const QString PasswordCaption;
extern const QString SaveAuthorizationCaption;
extern const QString ShowPasswordCaption;
extern const QString UserIdMissing;
extern const QString PasswordMissing;
extern const QString ProxyLoginTitle;
extern const QString ProxyLoginSubTitle;
extern const QString ProxyLoginDescription;
extern const QString UserNameCaption;
extern const QString UserNameMissing;
extern const QString ProxyRoutingCaption;
extern const QString RoutingGroupCaption;
extern const QString SystemRoutingCaption;
extern const QString DirectRoutingCaption;
extern const QString CustomRoutingCaption;
extern const QString HostCaption;
extern const QString PortCaption;
extern const QString OkCaption;
extern const QString CancelCaption;
extern const QString ProxyHostMissing;
extern const QString ProxyHostInvalid;
extern const QString ProxyPortMissing;
extern const QString ProxyPortInvalid;

// The product pages.
extern const QString FetchProductsSubTitle;
extern const QString SelectProductTitle;
extern const QString SelectProductSubTitle;
extern const QString CompanyIcFormat;
extern const QString NoProductsFormat;
extern const QString SubscriptionValidFormat;
extern const QString SubscriptionEndedFormat;
extern const QString NoProductSelected;
extern const QString SubscriptionEndedMessage;
