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

// ---- The download page, the install-or-save page, the folder page and the saving page ----

const QString DownloadTitle = u"Stahování programu"_s;
const QString DownloadSubTitle = u"Probíhá stahování instalačních souborů"_s;
const QString DownloadFileNameCaption = u"Stahování souborů..."_s;

const QString InstallOrSaveTitle = u"Instalovat nebo uložit"_s;
const QString InstallOrSaveSubTitle = u"Rozhodněte zda chcete nyní spustit instalaci"_s;
const QString InstallOrSaveNextInstall = u"&Instalovat"_s;
const QString InstallOrSaveRunCaption = u"Instalovat program"_s;
const QString InstallOrSaveRunDescription =
    u"Zvolte, pokud chcete nyní nainstalovat program na tento počítač."_s;
const QString InstallOrSaveSaveCaption = u"Uložit instalaci programu "_s;
const QString InstallOrSaveSaveDescription =
    u"Zvolte, pokud chcete uložit instalační soubory programu do složky, odkud můžete instalaci později "
    u"spustit (např. na jiném počítači)."_s;

const QString SelectFolderTitle = u"Uložení instalace"_s;
const QString SelectFolderSubTitle = u"Vyberte složku pro uložení instalačních souborů"_s;
const QString SelectFolderNextCaption = u"&Uložit"_s;
const QString SelectFolderDesktopCaption = u"Uložit na plochu"_s;
const QString SelectFolderDesktopDescription =
    u"Zvolte, pro uložení instalačních souborů do následující složky na ploše:"_s;
const QString SelectFolderCustomCaption = u"Uložit do vlastního umístění"_s;
const QString SelectFolderCustomDescription =
    u"Zvolte, pro uložení instalačních souborů do následující složky:"_s;
const QString SelectFolderCustomCue = u"Vyplňte nebo vyberte cestu ke složce"_s;
const QString SelectFolderSelectCaption = u"Vybrat"_s;
const QString TitledFolderMissing =
    u"Složka není vyplněna|Musíte vyplnit nebo vybrat složku do které budou uloženy instalační soubory."_s;
const QString TitledFolderMalformed =
    u"Složka je vyplněna chybně|Musíte vyplnit úplnou cestu ke složce do které chcete uložit instalační "
    u"soubory.<br>Úplná cesta začíná lomítkem, například /home/novak/Instalace."_s;

const QString FolderDialogTitle = u"Složka pro uložení instalačních souborů"_s;
const QString FolderDialogNewFolderButton = u"Nová složka"_s;
const QString TitledUnusableLocation =
    u"Nepoužitelné umístění|Vybrané umístění není složka do které by bylo možné uložit instalační soubory."_s;
const QString TitledChosenFolderNotEmpty =
    u"Složka není prázdná|Vybraná složka %s není prázdná. Pro uložení instalačních souborů je možné použít "
    u"pouze prázdnou složku,<br>která neobsahuje žádné soubory ani podsložky. Pro vytvoření nové prázdné "
    u"složky můžete použít tlačítko %s."_s;

const QString SaveFilesTitle = u"Připrava instalace"_s;
const QString SaveFilesSubTitle = u"Probíhá ukládání instalačních souborů"_s;
