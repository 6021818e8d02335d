/*
 * Holds the command line's user-visible texts as QString constants built from UTF-16 literals.
 * Texts with %s are filled by FormatWithObjects where they are used, for example CliUsage with the
 * default edition's name and CliOutputNotWritten with strerror's reason. The other texts are
 * written as they stand, and the callers add any line ending.
 */
#include "CliTexts.h"

using namespace Qt::Literals::StringLiterals;

// Used as the prefix "tandrel-cli: " of usage errors and of the output-not-written message; the
// usage texts below spell the name out in full instead of using this constant.
const QString CliProgramName = u"tandrel-cli"_s;

// UsageError prints this right after the error message and its newline and adds nothing after it,
// so this text's own final newline ends the output.
const QString CliShortUsage = u"Použití:\n"
                              u"  tandrel-cli [volby] products\n"
                              u"  tandrel-cli [volby] download LICENČNÍ_ČÍSLO --to SLOŽKA\n"
                              u"Nápověda: tandrel-cli --help\n"_s;

// --help writes this to standard output in one piece after FormatWithObjects fills its single %s.
// The exit codes listed at the end are plain text here and are not built from ecSuccess and the
// other code constants.
const QString CliUsage =
    u"Použití:\n"
    u"  tandrel-cli [volby] products\n"
    u"  tandrel-cli [volby] download LICENČNÍ_ČÍSLO --to SLOŽKA\n"
    u"\n"
    u"Stáhne instalaci programu společnosti Velmora ze serveru Kelvo, stejně jako průvodce.\n"
    u"\n"
    u"Příkazy:\n"
    u"  products                  vypíše firmu a její programy\n"
    u"  download LICENČNÍ_ČÍSLO   stáhne instalační soubory programu s tímto licenčním číslem\n"
    u"                            a uloží je s popisem instalace do prázdné nebo nové složky\n"
    u"\n"
    u"Volby:\n"
    u"  --to SLOŽKA               cílová složka příkazu download (prázdná nebo nová)\n"
    u"  --user ID                 ID uživatele; bez ní uložené přihlašovací údaje\n"
    u"  --password-stdin          heslo z prvního řádku standardního vstupu; jinak z proměnné\n"
    u"                            TANDREL_PASSWORD, uložené heslo, nebo dotaz na terminálu\n"
    u"  --save-credentials        po úspěšném přihlášení uloží přihlašovací údaje (i k proxy)\n"
    u"  --edition CZ|SK           edice serveru Kelvo (výchozí %s)\n"
    u"  --proxy system|direct|HOST:PORT\n"
    u"                            připojení: nastavení systému, přímo, nebo přes proxy server;\n"
    u"                            výchozí je uložené nastavení\n"
    u"  --proxy-user JMÉNO        přihlášení k proxy serveru; heslo z proměnné\n"
    u"                            TANDREL_PROXY_PASSWORD, nebo dotaz na terminálu\n"
    u"  --kelvo-url URL           adresa zahájení relace serveru Kelvo (https://...)\n"
    u"  --ca-file PEM             další důvěryhodné certifikáty (soubor PEM)\n"
    u"  --debug                   zapíše podrobný protokol Tandrel.log do datové složky\n"
    u"  --json                    výsledek ve formátu JSON\n"
    u"  --checksums               příkaz download uloží do cílové složky také kontrolní součty\n"
    u"                            SHA-256 všech souborů (SHA256SUMS, pro sha256sum -c)\n"
    u"  --help                    tato nápověda\n"
    u"  --version                 verze programu\n"
    u"\n"
    u"Heslo nikdy nepatří do příkazového řádku: ostatní uživatelé počítače jej mohou přečíst.\n"
    u"\n"
    u"Návratové kódy:\n"
    u"  0 úspěch, 2 chybné použití, 3 nesprávné přihlašovací údaje, 4 přihlášení k proxy serveru,\n"
    u"  5 služba nebo stažení nedostupné, 6 chyba komunikace, 7 chyba při ukládání, 130 přerušeno\n"_s;

const QString CliMissingCommand = u"Chybí příkaz products nebo download."_s;
const QString CliUnknownCommand = u"Neznámý příkaz „%s“."_s;
const QString CliRepeatedOption = u"Volba %s je uvedena vícekrát."_s;
const QString CliMissingLicenseNumber = u"Chybí licenční číslo programu."_s;
const QString CliMissingTargetFolder = u"Chybí cílová složka: --to SLOŽKA."_s;
const QString CliTargetFolderOnlyForDownload = u"Volba --to patří jen k příkazu download."_s;
const QString CliPasswordOnCommandLine =
    u"Heslo nelze zadat v příkazovém řádku, ostatní uživatelé počítače jej mohou přečíst. Použijte "
    u"--password-stdin nebo proměnnou TANDREL_PASSWORD (k proxy TANDREL_PROXY_PASSWORD)."_s;
const QString CliEmptyUserId = u"Volba %s vyžaduje neprázdné jméno."_s;
const QString CliBadEdition = u"Neznámá edice „%s“: použijte CZ nebo SK."_s;
const QString CliBadProxy = u"Neplatné připojení „%s“: použijte system, direct nebo HOST:PORT."_s;
const QString CliBadProxyHost = u"Neplatný název proxy serveru „%s“."_s;
const QString CliBadProxyPort = u"Neplatný port proxy serveru „%s“: použijte číslo od 1 do 65535."_s;
// PrepareSettings raises this as a usage error with --to's path as given, when
// AbsoluteTargetFolder rejects that path.
const QString CliTargetNotFolder = u"Cílová cesta „%s“ existuje a není složka."_s;
const QString CliNoUserId =
    u"Chybí ID uživatele: zadejte --user ID, nebo uložte přihlašovací údaje volbou --save-credentials."_s;
const QString CliNoPassword =
    u"Chybí heslo: použijte --password-stdin nebo proměnnou TANDREL_PASSWORD, nebo spusťte program "
    u"na terminálu."_s;
const QString CliNoProxyPassword =
    u"Chybí heslo k proxy serveru: použijte proměnnou TANDREL_PROXY_PASSWORD, nebo spusťte program "
    u"na terminálu."_s;
const QString CliEmptyStdin = u"Volba --password-stdin: standardní vstup je prázdný."_s;

// There is no line ending, so the hidden input follows on the same line as the prompt.
const QString CliPasswordPrompt = u"Heslo pro %s: "_s;
const QString CliProxyPasswordPrompt = u"Heslo k proxy serveru pro %s: "_s;

const QString CliCompanyIc = u"IČ: %s"_s;
const QString CliNoProducts = u"%s aktuálně nemá předplaceny žádné programy."_s;
const QString CliSubscriptionValid = u"předplatné do %s"_s;
const QString CliSubscriptionEnded = u"předplatné skončilo %s"_s;

// DownloadProduct fills %s with the licence number wrapped by HighlightedHtml and reports it as
// eiDownloadUnavailable. Its exit code therefore comes from ExitCodeFor of that identifier.
const QString TitledProductNotFound =
    u"Program nenalezen|Vaše firma nemá program s licenčním číslem %s. Seznam programů a jejich "
    u"licenčních čísel vypíše příkaz <b>tandrel-cli products</b>."_s;
// This takes two %s in order: first the highlighted product name, then KapiDateText of the
// subscription's end date.
const QString TitledSubscriptionEnded =
    u"Předplatné skončilo|Program %s nyní nemáte předplacen.<br>Předplatné umožňující stahování "
    u"aktualizací programu skončilo %s."_s;

// This is shown both while the session starts and while the product list is requested, so one line
// covers the whole sign-in.
const QString CliSigningIn = u"Ověřování přihlašovacích údajů..."_s;
const QString CliPreparing = u"Příprava stahování..."_s;
// DownloadProgress appends a space and DownloadProgressText(total, received) to this text. It does
// so only while the progress line is enabled and a report is due.
const QString CliDownloading = u"Stahování souborů..."_s;
const QString CliSaving = u"Ukládání instalačních souborů..."_s;

// CliRun writes this with a newline when a prompt is interrupted, and TCliFlow::Interrupt does the
// same; both lead to ecInterrupted.
const QString CliInterrupted = u"Přerušeno."_s;
// CheckedExitCode reports this only when the run otherwise succeeded, and then turns ecSuccess
// into ecFailure; a failed run keeps its own exit code.
const QString CliOutputNotWritten = u"výsledek se nepodařilo zapsat na standardní výstup (%s)."_s;
// This is only a warning: SaveConfiguration writes it to standard error and the sign-in and
// download carry on.
const QString CliConfigNotSaved = u"Upozornění: nastavení se nepodařilo uložit do Config.json (%s)."_s;
