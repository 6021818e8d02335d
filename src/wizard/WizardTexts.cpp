/*
 * Defines the wizard's user-visible Czech texts as QString constants built from UTF-16 literals.
 * Many are titled texts, with a title and an explanation separated by one "|", for the titled
 * message and question functions. Others are formats whose %s slots callers fill, as
 * NotEmptyMessage does with TitledChosenFolderNotEmpty. In button and link captions, "&" marks the
 * letter that works with Alt as a keyboard accelerator.
 */
#include "WizardTexts.h"

using namespace Qt::Literals::StringLiterals;

// The "&" before the first letter lets Alt with that letter press the Next button.
const QString CaptionNextDefault = u"&Další >"_s;

// The window's caption.
const QString WizardCaption = u"Ondrava"_s;
const QString WizardDebugCaptionSuffix = u" (Debug)"_s;
// The arrow and the accelerator match the style of the Next caption.
const QString CaptionBack = u"< &Zpět"_s;
const QString LogoHint = u"Otevřít web Velmora"_s;
// A titled question: the part before "|" becomes the bold title and the rest becomes the
// explanation under it.
const QString StopDownloadQuestion =
    u"Přerušit stahování?|Instalační soubory se ještě stahují. Po přerušení bude nutné stahovat "
    u"znovu od začátku."_s;
const QString StopSavingQuestion =
    u"Přerušit stahování?|Stažené instalační soubory se právě ukládají. Po přerušení se neuloží "
    u"a bude nutné je stáhnout znovu."_s;

// Two slots: the start file's name, shown in bold, then the folder that holds the files.
const QString InstallationNotStartedTitled =
    u"Instalaci nelze spustit|V tomto počítači není nastaven program, který otevírá soubor <b>%s</b>. "
    u"Instalační soubory jsou uloženy ve složce %s, odkud můžete instalaci spustit."_s;
// Kept in English, unlike the user-facing Czech texts around it.
const QString DebugModeAlreadyActive = u"Debug mode is already active."_s;
const QString LogFileDoesNotExist = u"Log file does not exist."_s;

// ---- The download page, the install-or-save page, the folder page and the saving page ----

const QString DownloadTitle = u"Stahování programu"_s;
// The page's subtitle, shown with DownloadTitle.
const QString DownloadSubTitle = u"Probíhá stahování instalačních souborů"_s;
const QString DownloadFileNameCaption = u"Stahování souborů..."_s;

const QString InstallOrSaveTitle = u"Instalovat nebo uložit"_s;
const QString InstallOrSaveSubTitle = u"Rozhodněte zda chcete nyní spustit instalaci"_s;
// A caption with its own accelerator letter, in the same style as CaptionNextDefault.
const QString InstallOrSaveNextInstall = u"&Instalovat"_s;
const QString InstallOrSaveRunCaption = u"Instalovat program"_s;
// Each choice on this page has a caption and a longer description.
const QString InstallOrSaveRunDescription =
    u"Zvolte, pokud chcete nyní nainstalovat program na tento počítač."_s;
const QString InstallOrSaveSaveCaption = u"Uložit instalaci programu "_s;
// The description is split over two literals, which the compiler joins into one string.
const QString InstallOrSaveSaveDescription =
    u"Zvolte, pokud chcete uložit instalační soubory programu do složky, odkud můžete instalaci později "
    u"spustit (např. na jiném počítači)."_s;

// The folder page offers two ways to save, the desktop or a custom place, each with a caption and
// a description.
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
// A titled warning for an empty folder box on the folder page.
const QString TitledFolderMissing =
    u"Složka není vyplněna|Musíte vyplnit nebo vybrat složku do které budou uloženy instalační soubory."_s;
// The explanation uses "<br>", one of the small HTML tags that titled explanations may contain.
const QString TitledFolderMalformed =
    u"Složka je vyplněna chybně|Musíte vyplnit úplnou cestu ke složce do které chcete uložit instalační "
    u"soubory.<br>Úplná cesta začíná lomítkem, například /home/novak/Instalace."_s;

const QString FolderDialogTitle = u"Složka pro uložení instalačních souborů"_s;
const QString FolderDialogNewFolderButton = u"Nová složka"_s;
const QString TitledUnusableLocation =
    u"Nepoužitelné umístění|Vybrané umístění není složka do které by bylo možné uložit instalační soubory."_s;
// Two %s slots, filled in that order with the folder's name and the new-folder button's name. The
// "<br>" breaks the long explanation.
const QString TitledChosenFolderNotEmpty =
    u"Složka není prázdná|Vybraná složka %s není prázdná. Pro uložení instalačních souborů je možné použít "
    u"pouze prázdnou složku,<br>která neobsahuje žádné soubory ani podsložky. Pro vytvoření nové prázdné "
    u"složky můžete použít tlačítko %s."_s;

// The title and subtitle of the saving page.
const QString SaveFilesTitle = u"Příprava instalace"_s;
const QString SaveFilesSubTitle = u"Probíhá ukládání instalačních souborů"_s;

const QString KapiLoginTitle = u"Přihlašovací údaje"_s;
const QString KapiLoginSubTitle = u"Vyplňte přihlašovací údaje pro stahování programů"_s;
// Shown as rich text: the font tag colours the word that names the Next button.
const QString KapiLoginDescription =
    u"Tento průvodce vám pomůže se stažením a nainstalováním programů od společnosti Velmora. "
    u"Přihlašovací údaje pro stahování programů jste obdrželi na základě vaší objednávky. Tyto údaje "
    u"jsou shodné pro všechny programy zakoupené v rámci jedné firmy. Po kliknutí na tlačítko "
    u"<font color=\"#0000C6\">Další</font> získáte seznam zaplacených programů, které si můžete ihned "
    u"stáhnout a nainstalovat."_s;
// "&" marks the link's accelerator (Alt+N), as in the buttons' captions.
const QString ConnectionSetupLink = u"&Nastavení připojení"_s;
// One %s slot for each item built from this format.
const QString KelvoItemFormat = u"Kelvo %s"_s;
const QString UserIdCaption = u"ID uživatele"_s;
const QString PasswordCaption = u"Heslo"_s;
const QString SaveAuthorizationCaption = u"Uložit přihlašovací údaje"_s;
const QString ShowPasswordCaption = u"Zobrazit heslo"_s;
// Single sentences without a "|" title, the kind of text ShowEditWarning takes.
const QString UserIdMissing = u"Uživatelský identifikátor musí být vyplněn."_s;
const QString PasswordMissing = u"Heslo musí být vyplněno."_s;
const QString ProxyLoginTitle = u"Přihlášení k proxy serveru"_s;
const QString ProxyLoginSubTitle = u"Vyplňte přihlašovací údaje pro připojení k internetu"_s;
// Opens with a bold phrase, so this text is also shown as rich text.
const QString ProxyLoginDescription =
    u"<b>Proxy server ve vaší firemní síti</b> vyžaduje přihlášení pro připojení k internetu. "
    u"Přihlašovací údaje získáte od správce vaší firemní sítě. Tento Ondrava umožňuje autorizaci "
    u"k proxy serveru metodou BASIC (jiné metody nejsou podporovány)."_s;
const QString UserNameCaption = u"Uživatelské jméno"_s;
const QString UserNameMissing = u"Uživatelské jméno musí být vyplněno."_s;
const QString ProxyRoutingCaption = u"Nastavení připojení"_s;
const QString RoutingGroupCaption = u" Nastavení serveru proxy "_s;
// The settings come from the desktop and the environment here.
const QString SystemRoutingCaption = u"Převzít nastavení serveru proxy ze systému (doporučeno)"_s;
const QString DirectRoutingCaption = u"Přímé připojení na internet (nepoužívat server proxy)"_s;
const QString CustomRoutingCaption = u"Použít toto zadané nastavení serveru proxy:"_s;
const QString HostCaption = u"Adresa"_s;
const QString PortCaption = u"Port"_s;
// Dialog button captions with accelerator letters.
const QString OkCaption = u"&OK"_s;
const QString CancelCaption = u"&Storno"_s;
// Missing and invalid values have separate sentences for both the proxy host and the port.
const QString ProxyHostMissing = u"Adresa (nebo URL) proxy serveru musí být vyplněna."_s;
const QString ProxyHostInvalid = u"Adresa (nebo URL) proxy serveru není vyplněna správně."_s;
const QString ProxyPortMissing = u"Port proxy serveru musí být vyplněn."_s;
const QString ProxyPortInvalid = u"Port proxy serveru není vyplněn správně."_s;

const QString FetchProductsSubTitle = u"Ověřování přihlašovacích údajů"_s;
const QString SelectProductTitle = u"Seznam programů"_s;
const QString SelectProductSubTitle = u"Vyberte program který chcete stáhnout"_s;
// One slot for the company's number.
const QString CompanyIcFormat = u"IČ: %s"_s;
const QString NoProductsFormat = u"%s aktuálně nemá předplaceny žádné programy."_s;
// Two slots each; the running and the ended subscription differ only in the words before the first
// slot.
const QString SubscriptionValidFormat = u"předplatné do %s licence %s"_s;
const QString SubscriptionEndedFormat = u"předplatné skončilo %s licence %s"_s;
// A titled warning, shown when no product is marked.
const QString NoProductSelected =
    u"Není vybrán žádný program|Musíte označit program který chcete stáhnout."_s;
// A titled text with two %s slots in its explanation, separated by a "<br>".
const QString SubscriptionEndedMessage =
    u"Předplatné skončilo|Program %s nyní nemáte předplacen.<br>Předplatné umožňující stahování "
    u"aktualizací programu skončilo %s."_s;
