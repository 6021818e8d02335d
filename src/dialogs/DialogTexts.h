#pragma once

#include <QString>

// The dialogs' user-visible texts, in one place.

// Button captions, "&" before the accelerator letter.
extern const QString CaptionYes;
extern const QString CaptionNo;
extern const QString CaptionOK;
extern const QString CaptionCancel;
extern const QString CaptionAbort;
extern const QString CaptionRetry;
extern const QString CaptionIgnore;
extern const QString CaptionAll;
extern const QString CaptionNoToAll;
extern const QString CaptionYesToAll;
extern const QString CaptionHelp;
extern const QString CaptionClose;

// Window captions of the dialog types (the custom type has none).
extern const QString TitleWarning;
extern const QString TitleError;
extern const QString TitleInformation;
extern const QString TitleConfirmation;

// The context menu of the details view.
extern const QString MenuSelectAll;
extern const QString MenuCopy;
