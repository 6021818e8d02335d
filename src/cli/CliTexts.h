#pragma once

#include <QString>

// The command line's user-visible texts, in one place. Titled texts are "title|explanation"
// with the explanation in the program's small HTML, as the wizard's messages are.

extern const QString CliProgramName;
// The two forms of the command line and a hint at --help; printed after a usage error.
extern const QString CliShortUsage;
// --help; %s: the default edition ("CZ").
extern const QString CliUsage;

// Usage errors of the command line alone (those the wizard shares are in ProgramOptions.h); %s:
// the option or argument concerned.
extern const QString CliMissingCommand;
extern const QString CliUnknownCommand;
extern const QString CliRepeatedOption;
extern const QString CliMissingLicenseNumber;
extern const QString CliMissingTargetFolder;
extern const QString CliTargetFolderOnlyForDownload;
extern const QString CliPasswordOnCommandLine;
extern const QString CliEmptyUserId;
extern const QString CliBadEdition;
extern const QString CliBadProxy;
extern const QString CliBadProxyHost;
extern const QString CliBadProxyPort;
extern const QString CliTargetNotFolder;
extern const QString CliNoUserId;
extern const QString CliNoPassword;
extern const QString CliNoProxyPassword;
extern const QString CliEmptyStdin;

// Prompts on the terminal; %s: the user id or proxy user name.
extern const QString CliPasswordPrompt;
extern const QString CliProxyPasswordPrompt;

// The product list: "IČ: %s"; a company without products (%s: its name); a product's
// subscription (%s: the date).
extern const QString CliCompanyIc;
extern const QString CliNoProducts;
extern const QString CliSubscriptionValid;
extern const QString CliSubscriptionEnded;

// Refusals of a download, titled; %s: the licence number, or the highlighted product name and
// the end date.
extern const QString TitledProductNotFound;
extern const QString TitledSubscriptionEnded;

// Progress on the terminal.
extern const QString CliSigningIn;
extern const QString CliPreparing;
extern const QString CliDownloading;
extern const QString CliSaving;

extern const QString CliInterrupted;
// After "tandrel-cli: "; %s: the system's reason.
extern const QString CliOutputNotWritten;
// %s: why the configuration could not be written.
extern const QString CliConfigNotSaved;
