/*
 * Tests ParseCliOptions and ParseProxyRouting on argument lists alone, without starting a process.
 * Options may stand before or after the command, in both the --name value and --name=value forms.
 * --help and --version take precedence over anything else. Every other mistake raises EUsageError,
 * whose message is compared word for word. Proxy text becomes one of three routing objects, and
 * only the custom one carries a host and a port.
 */
#include "../support/QtPrinters.h"
#include "TCliOptions.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a QStringList from UTF-16 literals, which keeps the argument tables short.
QStringList Args(std::initializer_list<const char16_t*> items) {
    QStringList list;
    for (const char16_t* item : items)
        list.append(QString::fromUtf16(item));
    return list;
}

// Returns the EUsageError message, or a marker text when parsing succeeds, so each table row
// compares one string. Exceptions of other types propagate and fail the test.
QString UsageErrorOf(const QStringList& arguments) {
    try {
        (void)ParseCliOptions(arguments);
        return u"(no error)"_s;
    } catch (const EUsageError& error) {
        return error.Message();
    }
}

} // namespace

TEST(CliOptions, OptionsStandBeforeAndAfterTheCommandInBothForms) {
    // The value forms are mixed on purpose: --user with a separate value before the command, --to=
    // and --edition= after the licence number, and flags anywhere.
    const TCliOptions options = ParseCliOptions(
        Args({u"--user", u"horak", u"download", u"QVX-1", u"--to=/tmp/x", u"--edition=sk", u"--json",
              u"--proxy", u"proxy.firma.cz:3128", u"--kelvo-url",
              u"https://127.0.0.1:8443/installgate/iginfo/StartSession", u"--ca-file", u"ca.pem",
              u"--password-stdin", u"--save-credentials", u"--debug", u"--proxy-user", u"jan"}));
    EXPECT_EQ(options.command, ccDownload);
    EXPECT_EQ(options.licenseNumber, u"QVX-1"_s);
    EXPECT_EQ(options.targetFolder, u"/tmp/x"_s);
    EXPECT_EQ(options.userId.value(), u"horak"_s);
    EXPECT_EQ(options.edition.value(), ggSK);
    EXPECT_TRUE(options.json && options.passwordStdin && options.saveCredentials && options.debug);
    EXPECT_EQ(options.proxyUser.value(), u"jan"_s);
    EXPECT_EQ(options.caFile, u"ca.pem"_s);
    EXPECT_EQ(options.kelvoUrl, u"https://127.0.0.1:8443/installgate/iginfo/StartSession"_s);
    // Hiding checks the concrete routing type before GetHidden casts to it. The ASSERT stops the
    // test before a null or wrong type is dereferenced.
    ASSERT_TRUE(options.proxyRouting && options.proxyRouting->Hiding<TProxyCustomRouting>());
    const auto* custom = options.proxyRouting->GetHidden<TProxyCustomRouting>();
    EXPECT_EQ(custom->Host(), u"proxy.firma.cz"_s);
    EXPECT_EQ(custom->Port(), 3128);

    const TCliOptions plain = ParseCliOptions(Args({u"products"}));
    EXPECT_EQ(plain.command, ccProducts);
    // Options that are absent stay empty: the optionals have no value and every flag is false.
    EXPECT_FALSE(plain.userId || plain.edition || plain.proxyRouting || plain.json || plain.debug);

    // After "--" a licence number may begin with a dash.
    EXPECT_EQ(ParseCliOptions(Args({u"--to", u"dir", u"download", u"--", u"-L7"})).licenseNumber, u"-L7"_s);
}

TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
    // --help is honoured even next to an unknown option, and it wins over --version whichever
    // comes first. --version wins over a command.
    EXPECT_EQ(ParseCliOptions(Args({u"--bogus", u"--help"})).command, ccHelp);
    EXPECT_EQ(ParseCliOptions(Args({u"download", u"--version"})).command, ccVersion);
    EXPECT_EQ(ParseCliOptions(Args({u"--version", u"--help"})).command, ccHelp);
}

TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    // Each row is one rule. An option that takes a value rejects a missing value, an empty value,
    // a value that is itself an option, and a user name made only of blanks. A flag rejects =value
    // and repetition. --to belongs only to download. The server URL must use https and name a
    // host. Password options are refused outright, in favour of standard input or environment
    // variables.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{}, u"Chybí příkaz products nebo download."_s},
        {Args({u"list"}), u"Neznámý příkaz „list“."_s},
        {Args({u"products", u"-v"}), u"Neznámá volba -v."_s},
        {Args({u"products", u"--verbose=1"}), u"Neznámá volba --verbose."_s},
        {Args({u"products", u"--user"}), u"Volba --user vyžaduje hodnotu."_s},
        {Args({u"products", u"--user", u"--json"}), u"Volba --user vyžaduje hodnotu."_s},
        {Args({u"products", u"--user="}), u"Volba --user vyžaduje hodnotu."_s},
        {Args({u"products", u"--user", u"  "}), u"Volba --user vyžaduje neprázdné jméno."_s},
        {Args({u"products", u"--json=yes"}), u"Volba --json nemá hodnotu."_s},
        {Args({u"products", u"--json", u"--json"}), u"Volba --json je uvedena vícekrát."_s},
        {Args({u"products", u"extra"}), u"Nadbytečný argument „extra“."_s},
        {Args({u"download", u"--to", u"x"}), u"Chybí licenční číslo programu."_s},
        {Args({u"download", u"L1"}), u"Chybí cílová složka: --to SLOŽKA."_s},
        {Args({u"products", u"--to", u"x"}), u"Volba --to patří jen k příkazu download."_s},
        {Args({u"products", u"--edition", u"CS"}), u"Neznámá edice „CS“: použijte CZ nebo SK."_s},
        {Args({u"products", u"--kelvo-url", u"http://kelvo.example/start"}),
         u"Neplatná adresa serveru Kelvo „http://kelvo.example/start“: musí začínat https:// a obsahovat server."_s},
        {Args({u"products", u"--password", u"tajne"}),
         u"Heslo nelze zadat v příkazovém řádku, ostatní uživatelé počítače jej mohou přečíst. Použijte "
         u"--password-stdin nebo proměnnou TANDREL_PASSWORD (k proxy TANDREL_PROXY_PASSWORD)."_s},
        {Args({u"products", u"--proxy-password=tajne"}),
         u"Heslo nelze zadat v příkazovém řádku, ostatní uživatelé počítače jej mohou přečíst. Použijte "
         u"--password-stdin nebo proměnnou TANDREL_PASSWORD (k proxy TANDREL_PROXY_PASSWORD)."_s},
    };
    // The joined arguments are attached to a failure, which identifies the row.
    for (const auto& each : cases)
        EXPECT_EQ(UsageErrorOf(each.arguments), each.message) << each.arguments.join(u' ').toStdString();
}

// system and direct are matched regardless of case. HOST:PORT needs a valid host name or IPv4
// address and a decimal port from 1 to 65535 with no sign.
TEST(CliOptions, ProxyRoutingIsValidatedLikeTheConnectionSettings) {
    EXPECT_TRUE(ParseProxyRouting(u"system"_s)->Hiding<TProxySystemRouting>());
    EXPECT_TRUE(ParseProxyRouting(u"DIRECT"_s)->Hiding<TProxyDirectRouting>());
    EXPECT_EQ(ParseProxyRouting(u"10.0.0.1:8080"_s)->GetHidden<TProxyCustomRouting>()->Port(), 8080);

    const struct {
        // The first two rows do not split into a host and a port at all. The others fail on the
        // host or on the port, and each names the faulty part.
        QString text;
        QString message;
    } bad[] = {
        {u"proxy"_s, u"Neplatné připojení „proxy“: použijte system, direct nebo HOST:PORT."_s},
        {u":8080"_s, u"Neplatné připojení „:8080“: použijte system, direct nebo HOST:PORT."_s},
        {u"pro xy:8080"_s, u"Neplatný název proxy serveru „pro xy“."_s},
        {u"300.1.1.1:8080"_s, u"Neplatný název proxy serveru „300.1.1.1“."_s},
        {u"proxy:0"_s, u"Neplatný port proxy serveru „0“: použijte číslo od 1 do 65535."_s},
        {u"proxy:65536"_s, u"Neplatný port proxy serveru „65536“: použijte číslo od 1 do 65535."_s},
        {u"proxy:+80"_s, u"Neplatný port proxy serveru „+80“: použijte číslo od 1 do 65535."_s},
        {u"proxy:"_s, u"Neplatný port proxy serveru „“: použijte číslo od 1 do 65535."_s},
    };
    // Each value goes through the full parser behind --proxy, so these are the messages a user
    // sees.
    for (const auto& each : bad)
        EXPECT_EQ(UsageErrorOf({u"products"_s, u"--proxy"_s, each.text}), each.message)
            << each.text.toStdString();
}
