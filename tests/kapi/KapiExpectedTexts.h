/*
 * Holds the expected user texts as const QString constants in namespace KapiExpected. Titles are
 * named kTitle*, bodies kText*, and kTitled* texts join a title and a body with '|'. The texts
 * keep their HTML markup (<b>, <br><br>, <a href>) and unfilled %s placeholders, so a test
 * compares them exactly as the program stores them. A const object at namespace scope has internal
 * linkage, so each source file that includes this header gets its own copy without a
 * duplicate-symbol error.
 */
#pragma once

#include <QString>

// The protocol's user-visible texts as the users read them, written out once more here so that
// a changed letter in the program's own copy shows up.

namespace KapiExpected {

using namespace Qt::Literals::StringLiterals;

const QString kTitleCommunication = u"Chyba při komunikaci"_s;
const QString kTitleUnexpected = u"Neočekávaná chyba"_s;
const QString kTitleProxyLogin = u"Přihlášení k proxy serveru se nezdařilo"_s;
const QString kTitleCannotContinue = u"Nelze pokračovat"_s;
// The word Basic is wrapped in <b>…</b>, so a comparison against text with the markup stripped
// will not match.
const QString kTextProxyRejected =
    u"Proxy server odmítnul přihlašovací údaje nebo metodu přihlášení <b>Basic</b> použitou pro "
    u"autorizaci. Pro vyřešení problému kontaktujte správce vaší firemní sítě."_s;
const QString kTextHttpLevel = u"Při komunikaci došlo k chybě na úrovni protokolu HTTP."_s;
// This sentence also opens kTextAntivirus, which repeats it rather than being built from this
// constant.
const QString kTextCheckBrowser =
    u"Proveďte základní kontrolu vašeho internetového připojení pomocí internetového prohlížeče."_s;
const QString kTextCompanyNetwork =
    u"Pokud jste ve firemní síti, kontaktujte vašeho správce sítě. Protože tato chyba může také "
    u"znamenat, že firewall ve vaší síti zablokoval připojení."_s;
const QString kTextServerTrouble = u"Systém Velmora (server Kelvo) má pravděpodobně technické potíže."_s;
const QString kTextTryLater = u"Zkuste se připojit později."_s;
const QString kTextIncompleteFile =
    u"Při stahování souboru došlo k chybě. Nepodařilo se stáhnout celý soubor."_s;
const QString kTextTemporary =
    u"Pokud se připojení přes prohlížeč jeví jako funkční, může jít o dočasnou chybu sítě. V tom "
    u"případě se zkuste znova připojit za několik minut."_s;
const QString kTextRedirects = u"Při komunikaci došlo k překročení počtu přesměrování."_s;
const QString kTextTlsLevel = u"Při komunikaci došlo k chybě na úrovni protokolu SSL/TLS."_s;
const QString kTextYourConnection = u"Pravděpodobně je problém ve vašem připojení k internetu."_s;
const QString kTextSocketLevel = u"Při komunikaci došlo k chybě na úrovni síťového připojení (socketu)."_s;
const QString kTextTimeout = u"Spojení se nepodařilo v časovém limitu navázat."_s;
// The text contains <br><br> and runs past this one sentence, so it equals neither
// kTextCheckBrowser nor kTextTemporary.
const QString kTextAntivirus =
    u"Proveďte základní kontrolu vašeho internetového připojení pomocí internetového prohlížeče. "
    u"Pokud se připojení přes prohlížeč jeví jako funkční, je další možností, že antivirový systém ve "
    u"vašem počítači (např. Avast nebo ESET) zablokoval tomuto průvodci připojení k internetu. Pro "
    u"ověření této možnosti dočasně pozastavte antivir a zkuste se průvodcem znovu "
    u"připojit.<br><br>Pokud je připojení s pozastaveným antivirem funkční, je třeba přidat Ondrava "
    u"mezi výjimky ve vašem antivirovém systému. Pro pomoc s nastavením antiviru kontaktujte svého "
    u"správce počítače nebo dodavatele antivirového systému."_s;
// The blank before <br><br> belongs to the expected text, so trimming or collapsing spaces breaks
// equality.
const QString kTextLibraries =
    u"Nepodařilo se načíst komunikační knihovny. Je možné, že antivirový systém v tomto počítači "
    u"(např. Avast nebo ESET) zablokoval Ondrava. Pro ověření této možnosti dočasně pozastavte "
    u"antivir a zkuste se znovu připojit. <br><br>Pokud je připojení s pozastaveným antivirem "
    u"funkční, je třeba přidat Ondrava mezi výjimky ve vašem antivirovém systému. Pro pomoc s "
    u"nastavením antiviru kontaktujte svého správce počítače nebo dodavatele antivirového systému."_s;
const QString kTextProgramError = u"V programu došlo k neočekávané chybě (viz. popis pro odborníky)."_s;
// Two %s placeholders stay unfilled, one inside the href attribute and one as the link text; a
// test must fill both the same way the program does or compare before filling.
const QString kTextDownloadFromWeb =
    u"Pokud se vám nedaří připojení pomocí tohoto průvodce, můžete program stáhnout také přímo z "
    u"webových stránek. Pro stažení programu přímo z webu klikněte na <a href=\"%s\">%s</a>."_s;
// The part before '|' is the title and the rest is the body, so splitting at the first '|' yields
// the two fields.
const QString kTitledBadReply =
    u"Problém při komunikaci se systémem Velmora|Server Kelvo neodpověděl správně, pravděpodobně má "
    u"technické potíže. Zkuste se připojit později."_s;
const QString kTitledUnexpectedKelvoError =
    u"Problém při komunikaci se systémem Velmora|Server Kelvo vrátil neočekávanou chybu, "
    u"pravděpodobně má technické potíže. Zkuste se připojit později."_s;
const QString kTitledAccessDenied =
    u"Nesprávné přihlašovací údaje|Zkontrolujte zda máte správně vyplněn ID uživatele a Heslo. "
    u"Přihlašovací údaje pro stahování programů jste obdrželi od společnosti Velmora na základě Vaší "
    u"objednávky. Přihlašovací údaje jsou shodné pro všechny programy zakoupené v rámci jedné firmy."_s;
// The %s sits inside escaped double quotes, so the quotes are part of the expected text around the
// filled-in value.
const QString kTextErrorWithoutMessage = u"Server Kelvo vrátil chybu \"%s\" bez dalšího popisu."_s;

} // namespace KapiExpected
