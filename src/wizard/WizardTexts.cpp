#include "WizardTexts.h"

using namespace Qt::Literals::StringLiterals;

const QString CaptionNextDefault = u"&Další >"_s;

const QString KapiLoginTitle = u"Přihlašovací údaje"_s;
const QString KapiLoginSubTitle = u"Vyplňte přihlašovací údaje pro stahování programů"_s;
const QString KapiLoginDescription =
    u"Tento průvodce vám pomůže se stažením a nainstalováním programů od společnosti Velmora. "
    u"Přihlašovací údaje pro stahování programů jste obdrželi na základě vaší objednávky. Tyto údaje "
    u"jsou shodné pro všechny programy zakoupené v rámci jedné firmy. Po kliknutí na tlačítko "
    u"<font color=\"#0000C6\">Další</font> získáte seznam zaplacených programů, které si můžete ihned "
    u"stáhnout a nainstalovat."_s;
const QString ConnectionSetupLink = u"Nastavení připojení"_s;
const QString KelvoItemFormat = u"Kelvo %s"_s;
const QString UserIdCaption = u"ID uživatele"_s;
const QString PasswordCaption = u"Heslo"_s;
const QString SaveAuthorizationCaption = u"Uložit přihlašovací údaje"_s;
const QString ShowPasswordCaption = u"Zobrazit heslo"_s;
const QString UserIdMissing = u"Uživatelský identifikátor musí být vyplněn."_s;
const QString PasswordMissing = u"Heslo musí být vyplněno."_s;
const QString ProxyLoginTitle = u"Přihlášení k proxy serveru"_s;
const QString ProxyLoginSubTitle = u"Vyplňte přihlašovací údaje pro připojení k internetu"_s;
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
const QString OkCaption = u"&OK"_s;
const QString CancelCaption = u"&Storno"_s;
const QString ProxyHostMissing = u"Adresa (nebo URL) proxy serveru musí být vyplněna."_s;
const QString ProxyHostInvalid = u"Adresa (nebo URL) proxy serveru není vyplněna správně."_s;
const QString ProxyPortMissing = u"Port proxy serveru musí být vyplněn."_s;
const QString ProxyPortInvalid = u"Port proxy serveru není vyplněn správně."_s;

const QString FetchProductsSubTitle = u"Ověřování přihlašovacích údajů"_s;
const QString SelectProductTitle = u"Seznam programů"_s;
const QString SelectProductSubTitle = u"Vyberte program který chcete stáhnout"_s;
const QString CompanyIcFormat = u"IČ: %s"_s;
const QString NoProductsFormat = u"%s aktuálně nemá předplaceny žádné programy."_s;
const QString SubscriptionValidFormat = u"předplatné do %s licence %s"_s;
const QString SubscriptionEndedFormat = u"předplatné skončilo %s licence %s"_s;
const QString NoProductSelected =
    u"Není vybrán žádný program|Musíte označit program který chcete stáhnout."_s;
const QString SubscriptionEndedMessage =
    u"Předplatné skončilo|Program %s nyní nemáte předplacen.<br>Předplatné umožňující stahování "
    u"aktualizací programu skončilo %s."_s;
