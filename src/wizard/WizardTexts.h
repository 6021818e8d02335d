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
