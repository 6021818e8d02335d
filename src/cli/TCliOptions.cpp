/*
 * Turns the command-line arguments into TCliOptions in two passes. A first scan looks only for
 * --help and --version, so they win even over arguments the second pass would reject. The second
 * pass separates options from positional words, checks each option's value through the small
 * parsers above it and refuses repeats. The positional words then pick the command and, for
 * download, the license number, and a last check ties --to to download. Every problem raises
 * EUsageError with its message and the offending word, so no half-filled options are ever
 * returned.
 */
#include "TCliOptions.h"

#include "CliTexts.h"
#include "Proxy.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"

#include <QSet>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The options that take a value; every other option is a switch.
const QSet<QString> kValueOptions = {u"--to"_s,         u"--user"_s,      u"--edition"_s, u"--proxy"_s,
                                     u"--proxy-user"_s, u"--kelvo-url"_s, u"--ca-file"_s};
// Switches take no value: "--json=yes" is refused below as an unexpected value.
const QSet<QString> kSwitches = {u"--password-stdin"_s, u"--save-credentials"_s, u"--debug"_s,
                                 u"--json"_s,           u"--checksums"_s,        u"--help"_s,
                                 u"--version"_s};
// Options someone may try for a password; they get an explanation instead of "unknown option".
const QSet<QString> kPasswordOptions = {u"--password"_s, u"--pass"_s, u"--proxy-password"_s};

// Judges an argument by its name before any "=", so "--to=x" counts as known and "--user --to=x"
// reports a missing value instead of taking "--to=x" as the user. Without "=", indexOf gives -1
// and left(-1) keeps the whole argument.
bool IsKnownOption(const QString& argument) {
    const QString name = argument.left(argument.indexOf(u'='));
    return kValueOptions.contains(name) || kSwitches.contains(name) || kPasswordOptions.contains(name);
}

// Case does not matter: "cz" and "Sk" pass, and any other text raises. An empty value never gets
// here, since it is refused as missing first.
TKapiKelvo ParseEdition(const QString& text) {
    if (text.compare(u"CZ", Qt::CaseInsensitive) == 0)
        return ggCZ;
    if (text.compare(u"SK", Qt::CaseInsensitive) == 0)
        return ggSK;
    throw EUsageError(CliBadEdition, text);
}

QString ParseKelvoUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        throw EUsageError(UsageBadKelvoUrl, text);
    return text;
}

// Refuses values made only of blanks, such as "  ", but keeps an accepted value untrimmed. The
// error names the option it came from.
QString NonEmptyName(const QString& option, const QString& value) {
    if (value.trimmed().isEmpty())
        throw EUsageError(CliEmptyUserId, option);
    return value;
}

} // namespace

// The last colon separates host from port, so "proxy:8080" gives host "proxy" and port 8080. A
// text with no colon, or one that starts with ":", has colon <= 0 and is refused before host or
// port is looked at.
YProxyRouting ParseProxyRouting(const QString& text) {
    if (text.compare(u"system", Qt::CaseInsensitive) == 0)
        return PureNew<TProxySystemRouting>();
    if (text.compare(u"direct", Qt::CaseInsensitive) == 0)
        return PureNew<TProxyDirectRouting>();
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        throw EUsageError(CliBadProxy, text);
    const QString host = text.left(colon);
    const QString portText = text.mid(colon + 1);
    if (!IsValidProxyHost(host))
        throw EUsageError(CliBadProxyHost, host);
    bool isNumber = false;
    const int port = portText.toInt(&isNumber);
    // Digits only: toInt would also take "+80" or " 80".
    const bool digitsOnly = !portText.isEmpty() && std::all_of(portText.begin(), portText.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    // Both checks must pass. digitsOnly refuses signs and blanks, and isNumber refuses digit
    // strings too long for an int, such as "99999999999". The port's range is left to
    // IsValidProxyPort.
    if (!isNumber || !digitsOnly || !IsValidProxyPort(port))
        throw EUsageError(CliBadProxyPort, portText);
    return PureNew<TProxyCustomRouting>(host, port);
}

// The first pass stops at "--" like the second, so in "-- --help" the "--help" is a positional
// word. --help returns at once. --version only marks the command, so a --help later in the
// arguments still wins.
TCliOptions ParseCliOptions(const QStringList& arguments) {
    TCliOptions options;
    for (const QString& argument : arguments) {
        if (argument == u"--")
            break;
        if (argument == u"--help") {
            options.command = ccHelp;
            return options;
        }
        if (argument == u"--version")
            options.command = ccVersion;
    }
    // Returning here means unknown options or a missing command do not prevent showing the
    // version.
    if (options.command == ccVersion)
        return options;

    QStringList positional;
    QSet<QString> seen;
    // An index loop, because a value option may consume the following argument and skip it.
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == u"--") {
            positional.append(arguments.mid(index + 1));
            break;
        }
        // A word with a single leading dash, such as "-v", is an unknown option. A lone "-" and
        // plain words are positional.
        if (!argument.startsWith(u"--") || argument.size() == 2) {
            if (argument.startsWith(u'-') && argument.size() > 1)
                throw EUsageError(UsageUnknownOption, argument);
            positional.append(argument);
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        // Password options are caught by name alone, so even "--password=x" gets the explanation
        // and its value is never read.
        if (kPasswordOptions.contains(name))
            throw EUsageError(CliPasswordOnCommandLine);
        if (!kValueOptions.contains(name) && !kSwitches.contains(name))
            throw EUsageError(UsageUnknownOption, name);
        // Repeats are refused whatever their form, so "--to a --to=b" fails instead of the last
        // value winning.
        if (seen.contains(name))
            throw EUsageError(CliRepeatedOption, name);
        seen.insert(name);

        if (kSwitches.contains(name)) {
            if (equals >= 0)
                throw EUsageError(UsageUnexpectedValue, name);
            if (name == u"--password-stdin")
                options.passwordStdin = true;
            else if (name == u"--save-credentials")
                options.saveCredentials = true;
            else if (name == u"--debug")
                options.debug = true;
            else if (name == u"--json")
                options.json = true;
            else if (name == u"--checksums")
                options.checksums = true;
            continue;
        }

        // "--user --json" is a forgotten value, not a user called "--json".
        QString value;
        // A value after "=" is taken even when empty, so "--to=" fails below as a missing value.
        // Otherwise the next argument is taken unless it is a known option. At the end of the
        // arguments the value stays empty.
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (index + 1 < arguments.size() && !IsKnownOption(arguments[index + 1]))
            value = arguments[++index];
        if (value.isEmpty())
            throw EUsageError(UsageMissingValue, name);

        if (name == u"--to")
            options.targetFolder = value;
        else if (name == u"--user")
            options.userId = NonEmptyName(name, value);
        else if (name == u"--edition")
            options.edition = ParseEdition(value);
        else if (name == u"--proxy")
            options.proxyRouting = ParseProxyRouting(value);
        else if (name == u"--proxy-user")
            options.proxyUser = NonEmptyName(name, value);
        else if (name == u"--kelvo-url")
            options.kelvoUrl = ParseKelvoUrl(value);
        else if (name == u"--ca-file")
            options.caFile = value;
    }

    // The first positional word is the command. download also needs a non-blank license number
    // next, which is stored as given.
    if (positional.isEmpty())
        throw EUsageError(CliMissingCommand);
    const QString command = positional.takeFirst();
    if (command == u"products") {
        options.command = ccProducts;
    } else if (command == u"download") {
        options.command = ccDownload;
        if (positional.isEmpty() || positional.first().trimmed().isEmpty())
            throw EUsageError(CliMissingLicenseNumber);
        options.licenseNumber = positional.takeFirst();
    } else {
        throw EUsageError(CliUnknownCommand, command);
    }
    // Any word still left is one too many. For "download 123 extra", this reports "extra".
    if (!positional.isEmpty())
        throw EUsageError(UsageExtraArgument, positional.first());
    // --to is required for download and refused for products. Help and version returned earlier
    // and never reach these checks.
    if (options.command == ccDownload && options.targetFolder.isEmpty())
        throw EUsageError(CliMissingTargetFolder);
    if (options.command != ccDownload && !options.targetFolder.isEmpty())
        throw EUsageError(CliTargetFolderOnlyForDownload);
    return options;
}
