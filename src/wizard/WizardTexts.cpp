#include "WizardTexts.h"

using namespace Qt::Literals::StringLiterals;

const QString CaptionNextDefault = u"&Další >"_s;

const QString WizardCaption = u"Ondrava"_s;
const QString WizardDebugCaptionSuffix = u" (Debug)"_s;
const QString CaptionBack = u"< &Zpět"_s;
const QString LogoHint = u"Otevřít web Velmora"_s;

const QString InstallationNotStartedTitled =
    u"Instalaci nelze spustit|V tomto počítači není nastaven program, který otevírá soubor <b>%s</b>. "
    u"Instalační soubory jsou uloženy ve složce %s, odkud můžete instalaci spustit."_s;
const QString DebugModeAlreadyActive = u"Debug mode is already active."_s;
const QString LogFileDoesNotExist = u"Log file does not exist."_s;
