#include "KapiTexts.h"

using namespace Qt::Literals::StringLiterals;

const QString TitledFolderNotEmpty =
    u"Složka není prázdná|Vybraná složka %s není prázdná. Pro uložení instalačních souborů je možné "
    u"použít pouze prázdnou složku, která neobsahuje žádné soubory ani podsložky. Můžete vyplnit i cestu "
    u"k nové zatím neexistující složce která bude automaticky vytvořena při ukládání instalačních "
    u"souborů."_s;

const QString TitledSaveFailed =
    u"Chyba při ukládání instalačních souborů|Instalační soubory nebylo možné uložit do vybrané "
    u"složky %s. Ujistěte se, že máte potřebná oprávnění pro zápis do složky (zejména pokud jde o "
    u"složku na jiném počítači ve firemní síti). Zkontrolujte, zda je na cílovém disku (nebo flash "
    u"disku) dostatek volného místa pro uložení instalačních souborů."_s;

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
