/*
 * Defines the Czech user-visible texts that the header declares. A titled text is one string,
 * split at "|" into a title and an HTML explanation. Each %s is filled by the caller, with
 * FormatWithObjects in the saving code, so the count and the order of the %s in a text must match
 * what its callers pass.
 */
#include "KapiTexts.h"

using namespace Qt::Literals::StringLiterals;

// The title says that the folder is not empty. The text allows only an empty folder, with no files
// and no subfolders, and offers a path to a folder that does not exist yet, which is then created
// while saving. It has one %s, the highlighted folder name.
const QString TitledFolderNotEmpty =
    u"Složka není prázdná|Vybraná složka %s není prázdná. Pro uložení instalačních souborů je možné "
    u"použít pouze prázdnou složku, která neobsahuje žádné soubory ani podsložky. Můžete vyplnit i cestu "
    u"k nové zatím neexistující složce která bude automaticky vytvořena při ukládání instalačních "
    u"souborů."_s;

// One %s, the folder name. It asks the user to check the write permissions, above all on a network
// folder, and the free space on the target disk or flash drive.
const QString TitledSaveFailed =
    u"Chyba při ukládání instalačních souborů|Instalační soubory nebylo možné uložit do vybrané "
    u"složky %s. Ujistěte se, že máte potřebná oprávnění pro zápis do složky (zejména pokud jde o "
    u"složku na jiném počítači ve firemní síti). Zkontrolujte, zda je na cílovém disku (nebo flash "
    u"disku) dostatek volného místa pro uložení instalačních souborů."_s;

// The placeholders in square brackets are replaced literally, so their spelling must match the
// filling code. The meta tag declares UTF-8, so the page must be written in that encoding for its
// Czech text to show right.
const QString InstallationDescriptionTemplate =
    u"<html>\r\n"
    u"<head>\r\n"
    u"    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
    u"    <meta http-equiv=\"Content-Language\" content=\"cs\" />\r\n"
    u"    <style type=\"text/css\">\r\n"
    u"    <!--\r\n"
    u"        BODY {font-family: Segoe UI, Tahoma, Arial, Sans-Serif; line-height: 140%; font-size: 75%; "
    u"margin-top: 25px; margin-left: 30px;}\r\n"
    u"        P {margin-bottom: 10px; margin-top: 5px;}\r\n"
    u"        H4 {font-size: 120%; font-weight: bold; margin-bottom: 10px}\r\n"
    u"        .navigate {font-weight: bold;}\r\n"
    u"    -->\r\n"
    u"    </style>\r\n"
    u"    <title>Popis instalace</title>\r\n"
    u"</head>\r\n"
    u"<body>\r\n"
    u"    <h4>[Name]</h4>\r\n"
    u"    <p>\r\n"
    u"        Verze: <b>[Version]</b>&nbsp;[ReleaseDate]\r\n"
    u"    </p>\r\n"
    u"    <p>\r\n"
    u"        Vlastník licence: <b>[LicenseOwner]</b><br/>\r\n"
    u"        Licenční číslo: <b>[LicenseNumber]</b>\r\n"
    u"    </p>\r\n"
    u"    <p>\r\n"
    u"        Instalaci spustíte otevřením souboru <b>[InstallStartFileName]</b>\r\n"
    u"    </p>\r\n"
    u"</body>\r\n"
    u"</html>\r\n"_s;

const QString TitleDiskFull = u"Nedostatek místa na disku"_s;
// Three %s in order: megabytes needed, folder name, megabytes free. With 850, the folder and 120,
// it reads that 850 MB are needed and only 120 MB are free. Swapping the arguments would put the
// folder name where a number belongs.
const QString TextDiskSpaceNeeded =
    u"Pro stažení instalačních souborů je potřeba %s MB volného místa ve složce %s, volných je jen %s MB. "
    u"Uvolněte místo na disku a zkuste stažení znovu."_s;
// One %s, the folder name. It is shown when the disk fills up during the download, as distinct
// from the check made before it starts.
const QString TextDiskFilled = u"Při stahování instalačních souborů došlo místo na disku ve složce %s. "
                               u"Uvolněte místo na disku a zkuste stažení znovu."_s;
// One %s, the temporary folder's name. It asks the user to check write access and the free space
// on the disk.
const QString TitledStagingFailed =
    u"Chyba při stahování instalačních souborů|Stažené instalační soubory nebylo možné zapsat do dočasné "
    u"složky %s. Ujistěte se, že do složky můžete zapisovat a že je na disku dostatek volného místa."_s;

// Plain titles without "|": a communication error, an unexpected error, a failed proxy login and a
// case that cannot continue. The solution text is assembled separately from the Text parts below.
const QString TitleCommunication = u"Chyba při komunikaci"_s;
const QString TitleUnexpected = u"Neočekávaná chyba"_s;
const QString TitleProxyLogin = u"Přihlášení k proxy serveru se nezdařilo"_s;
const QString TitleCannotContinue = u"Nelze pokračovat"_s;

// Names the Basic authentication scheme in bold and sends the user to the network administrator.
// It has no %s.
const QString TextProxyRejected =
    u"Proxy server odmítnul přihlašovací údaje nebo metodu přihlášení <b>Basic</b> použitou pro "
    u"autorizaci. Pro vyřešení problému kontaktujte správce vaší firemní sítě."_s;
const QString TextHttpLevel = u"Při komunikaci došlo k chybě na úrovni protokolu HTTP."_s;
const QString TextCheckBrowser =
    u"Proveďte základní kontrolu vašeho internetového připojení pomocí internetového prohlížeče."_s;
// For company networks: it asks the user to contact the administrator and says that a firewall may
// have blocked the connection.
const QString TextCompanyNetwork =
    u"Pokud jste ve firemní síti, kontaktujte vašeho správce sítě. Protože tato chyba může také "
    u"znamenat, že firewall ve vaší síti zablokoval připojení."_s;
const QString TextServerTrouble = u"Systém Velmora (server Kelvo) má pravděpodobně technické potíže."_s;
const QString TextTryLater = u"Zkuste se připojit později."_s;
const QString TextIncompleteFile =
    u"Při stahování souboru došlo k chybě. Nepodařilo se stáhnout celý soubor."_s;
// Used after the browser check: if the browser connects, the fault may be a passing network error,
// and the user should retry in a few minutes.
const QString TextTemporary =
    u"Pokud se připojení přes prohlížeč jeví jako funkční, může jít o dočasnou chybu sítě. V tom "
    u"případě se zkuste znova připojit za několik minut."_s;
const QString TextRedirects = u"Při komunikaci došlo k překročení počtu přesměrování."_s;
const QString TextTlsLevel = u"Při komunikaci došlo k chybě na úrovni protokolu SSL/TLS."_s;
const QString TextYourConnection = u"Pravděpodobně je problém ve vašem připojení k internetu."_s;
const QString TextSocketLevel = u"Při komunikaci došlo k chybě na úrovni síťového připojení (socketu)."_s;
const QString TextTimeout = u"Spojení se nepodařilo v časovém limitu navázat."_s;
// Contains <br><br>, so it is meant to be rendered as HTML. It suggests pausing the antivirus and,
// if that helps, adding this program to the antivirus exceptions.
const QString TextAntivirus =
    u"Proveďte základní kontrolu vašeho internetového připojení pomocí internetového prohlížeče. "
    u"Pokud se připojení přes prohlížeč jeví jako funkční, je další možností, že antivirový systém "
    u"ve vašem počítači (např. Avast nebo ESET) zablokoval tomuto průvodci připojení k internetu. "
    u"Pro ověření této možnosti dočasně pozastavte antivir a zkuste se průvodcem znovu připojit."
    u"<br><br>Pokud je připojení s pozastaveným antivirem funkční, je třeba přidat Ondrava mezi "
    u"výjimky ve vašem antivirovém systému. Pro pomoc s nastavením antiviru kontaktujte svého "
    u"správce počítače nebo dodavatele antivirového systému."_s;
// Says that the communication libraries failed to load, perhaps blocked by antivirus, and gives
// the same pause-and-exception advice.
const QString TextLibraries =
    u"Nepodařilo se načíst komunikační knihovny. Je možné, že antivirový systém v tomto počítači "
    u"(např. Avast nebo ESET) zablokoval Ondrava. Pro ověření této možnosti dočasně pozastavte "
    u"antivir a zkuste se znovu připojit. <br><br>Pokud je připojení s pozastaveným antivirem "
    u"funkční, je třeba přidat Ondrava mezi výjimky ve vašem antivirovém systému. Pro pomoc s "
    u"nastavením antiviru kontaktujte svého správce počítače nebo dodavatele antivirového systému."_s;
const QString TextProgramError = u"V programu došlo k neočekávané chybě (viz. popis pro odborníky)."_s;
// Two %s: the address goes inside the href quotes, and the second is the link's visible text.
const QString TextDownloadFromWeb =
    u"Pokud se vám nedaří připojení pomocí tohoto průvodce, můžete program stáhnout také přímo z "
    u"webových stránek. Pro stažení programu přímo z webu klikněte na <a href=\"%s\">%s</a>."_s;

// Titled texts for a malformed server reply and an unexpected server error. Both suggest retrying
// later and have no %s.
const QString TitledBadReply =
    u"Problém při komunikaci se systémem Velmora|Server Kelvo neodpověděl správně, pravděpodobně má "
    u"technické potíže. Zkuste se připojit později."_s;
const QString TitledUnexpectedKelvoError =
    u"Problém při komunikaci se systémem Velmora|Server Kelvo vrátil neočekávanou chybu, "
    u"pravděpodobně má technické potíže. Zkuste se připojit později."_s;
// Titled text for wrong credentials. It says the user ID and password were issued with the order
// and are shared by all programs bought by one company.
const QString TitledAccessDenied =
    u"Nesprávné přihlašovací údaje|Zkontrolujte zda máte správně vyplněn ID uživatele a Heslo. "
    u"Přihlašovací údaje pro stahování programů jste obdrželi od společnosti Velmora na základě Vaší "
    u"objednávky. Přihlašovací údaje jsou shodné pro všechny programy zakoupené v rámci jedné firmy."_s;
// One %s, the server's error identifier, shown in quotes.
const QString TextErrorWithoutMessage = u"Server Kelvo vrátil chybu \"%s\" bez dalšího popisu."_s;
