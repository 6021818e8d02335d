#include "TProxySystemRouting.h"

#include "Proxy.h"
#include "ProxyAutomatic.h"
#include "TProxyServersByString.h"
#include "TPureLog.h"
#include "TPureStringList.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The schemes libcurl can speak to a proxy; "http" is the default and is not written out.
bool IsProxyScheme(const QString& scheme) {
    static const QStringList schemes{u"http"_s,    u"https"_s,  u"socks4"_s,
                                     u"socks4a"_s, u"socks5"_s, u"socks5h"_s};
    return schemes.contains(scheme);
}

// "host:port", or "scheme://host:port" for a proxy other than plain HTTP, of a proxy URL such
// as "http://user:secret@proxy:3128/"; empty for a scheme libcurl cannot use as a proxy. The
// login in the URL is dropped: it must never reach the definitions, which are logged. Without
// a port, curl's default 1080.
QString ProxyFromUrl(QString url) {
    url = url.trimmed();
    if (url.isEmpty())
        return {};
    QString scheme = u"http"_s;
    if (const qsizetype end = url.indexOf(u"://"); end >= 0) {
        scheme = url.left(end).toLower();
        if (!IsProxyScheme(scheme))
            return {};
        url = url.mid(end + 3);
    }
    url = url.left(url.indexOf(u'/'));
    url = url.mid(url.lastIndexOf(u'@') + 1);
    if (url.isEmpty())
        return {};
    if (!url.contains(u':'))
        url += u":1080"_s;
    return scheme == u"http" ? url : scheme + u"://" + url;
}

// One no_proxy or ignore-hosts entry: masks for a domain and every host below it, or, for
// address ranges and IPv6 addresses, which no mask can express, an entry of libcurl's own
// no_proxy list (without brackets and port).
void AddBypass(QString entry, QStringList& masks, QStringList& libcurlEntries) {
    entry = entry.trimmed().toLower();
    if (entry.startsWith(u'[')) {
        const qsizetype end = entry.indexOf(u']');
        if (end > 1)
            libcurlEntries << entry.mid(1, end - 1);
        return;
    }
    if (entry.count(u':') > 1 || entry.contains(u'/')) {
        libcurlEntries << entry;
        return;
    }
    static const QRegularExpression port(u":\\d+$"_s);
    entry.remove(port);
    if (entry.isEmpty())
        return;
    if (entry == u"*") {
        masks << entry;
        return;
    }
    if (entry.startsWith(u"*."))
        entry = entry.mid(2);
    else if (entry.startsWith(u'.'))
        entry = entry.mid(1);
    if (entry.isEmpty() || entry.contains(u'*'))
        return;
    masks << entry << u"*."_s + entry;
}

// The bypass definitions and libcurl's no_proxy list of the entries.
std::pair<QString, QString> Bypass(const QStringList& entries) {
    QStringList masks;
    QStringList libcurlEntries;
    for (const QString& entry : entries)
        AddBypass(entry, masks, libcurlEntries);
    return {masks.join(u' '), libcurlEntries.join(u',')};
}

QString Environment(const char* lowerName, const char* upperName) {
    const QString lower = qEnvironmentVariable(lowerName);
    return !lower.isEmpty() ? lower : qEnvironmentVariable(upperName);
}

// The printed value of one GNOME proxy key; empty when gsettings cannot tell within two seconds.
// Started with posix_spawn, not QProcess: QProcess runs code of its own in a child that shares the
// calling thread's memory until the exec, and a race detector takes that for the calling worker's
// own steps and loses the order of everything the worker hands over afterwards.
QString Gsettings(const QString& program, const QString& schema, const QString& key) {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QByteArray path = QFile::encodeName(program);
    QByteArray get("get");
    QByteArray schemaName = schema.toUtf8();
    QByteArray keyName = key.toUtf8();
    char* arguments[] = {path.data(), get.data(), schemaName.data(), keyName.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, path.constData(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return {};
    }
    QByteArray printed;
    bool complete = false;
    const QDeadlineTimer deadline(2000);
    for (;;) {
        pollfd ready{output[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[4096];
        const ssize_t length = ::read(output[0], buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            complete = length == 0;
            break;
        }
        printed.append(buffer, qsizetype(length));
    }
    ::close(output[0]);
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return QString::fromUtf8(printed).trimmed();
}

// The items of a definitions text split at every space; an empty text has none.
QStringList Items(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(u' ');
}

QString Unquoted(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

TProxySystemRouting::TDefinitions TProxySystemRouting::DefinitionsFromEnvironment(const QString& httpsProxy,
                                                                                  const QString& httpProxy,
                                                                                  const QString& allProxy,
                                                                                  const QString& noProxy) {
    QStringList items;
    if (const QString server = ProxyFromUrl(httpsProxy); !server.isEmpty())
        items << u"https="_s + server;
    if (const QString server = ProxyFromUrl(httpProxy); !server.isEmpty())
        items << u"http="_s + server;
    if (const QString server = ProxyFromUrl(allProxy); !server.isEmpty())
        items << server;
    if (items.isEmpty())
        return {u"none"_s, {}, {}, {}, false, {}};
    const auto [bypass, libcurlNoProxy] = Bypass(noProxy.split(u',', Qt::SkipEmptyParts));
    return {u"environment"_s, items.join(u' '), bypass, libcurlNoProxy, false, {}};
}

TProxySystemRouting::TDefinitions TProxySystemRouting::DefinitionsFromGnome(
    const QString& mode, const QString& httpsHost, const QString& httpsPort, const QString& httpHost,
    const QString& httpPort, const QString& ignoreHosts, const QString& autoconfigUrl) {
    const QString modeName = Unquoted(mode);
    if (modeName == u"auto") {
        TDefinitions automatic{u"GNOME settings"_s, {}, {}, {}, true, {}};
        automatic.automatic = true;
        automatic.pacUrl = Unquoted(autoconfigUrl);
        return automatic;
    }
    if (modeName != u"manual")
        return {u"none"_s, {}, {}, {}, false, {}};
    QStringList items;
    auto add = [&items](const QString& protocol, const QString& host, const QString& port) {
        const QString name = Unquoted(host);
        const int number = port.trimmed().toInt();
        if (!name.isEmpty() && number > 0)
            items << protocol + u'=' + name + u':' + QString::number(number);
    };
    add(u"https"_s, httpsHost, httpsPort);
    add(u"http"_s, httpHost, httpPort);
    if (items.isEmpty())
        return {u"none"_s, {}, {}, {}, false, {}};
    // A GVariant string array: ['localhost', '127.0.0.0/8', '*.corp']
    QString list = ignoreHosts.trimmed();
    if (list.startsWith(u'[') && list.endsWith(u']'))
        list = list.mid(1, list.size() - 2);
    QStringList entries;
    for (const QString& entry : list.split(u',', Qt::SkipEmptyParts))
        entries << Unquoted(entry);
    const auto [bypass, libcurlNoProxy] = Bypass(entries);
    return {u"GNOME settings"_s, items.join(u' '), bypass, libcurlNoProxy, false, {}};
}

TProxySystemRouting::TDefinitions TProxySystemRouting::ReadDefinitions() {
    TDefinitions definitions = DefinitionsFromEnvironment(
        Environment("https_proxy", "HTTPS_PROXY"), Environment("http_proxy", "HTTP_PROXY"),
        Environment("all_proxy", "ALL_PROXY"), Environment("no_proxy", "NO_PROXY"));
    if (!definitions.proxies.isEmpty())
        return definitions;
    return GnomeDefinitions(definitions);
}

TProxySystemRouting::TDefinitions TProxySystemRouting::GnomeDefinitions(const TDefinitions& none) {
    // Each reading starts gsettings up to six times, about 50 ms apiece. The web calls of one
    // sign-in or download follow each other within seconds, so they share one reading; a change
    // of the desktop's settings counts from the next reading.
    // Never destroyed: a worker that the ending program no longer waits for may still read it.
    struct TCache {
        std::mutex lock;
        std::optional<TDefinitions> definitions;
        QDeadlineTimer expiry;
    };
    static auto* const cache = new TCache;
    const std::scoped_lock guard(cache->lock);
    if (cache->definitions && !cache->expiry.hasExpired())
        return *cache->definitions;
    cache->definitions = ReadGnomeDefinitions(none);
    cache->expiry = QDeadlineTimer(GnomeSettingsLifetime);
    return *cache->definitions;
}

TProxySystemRouting::TDefinitions TProxySystemRouting::ReadGnomeDefinitions(const TDefinitions& none) {
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_s);
    if (gsettings.isEmpty())
        return none;
    const QString schema = u"org.gnome.system.proxy"_s;
    const QString mode = Gsettings(gsettings, schema, u"mode"_s);
    if (Unquoted(mode) == u"auto")
        return DefinitionsFromGnome(mode, {}, {}, {}, {}, {},
                                    Gsettings(gsettings, schema, u"autoconfig-url"_s));
    if (Unquoted(mode) != u"manual")
        return none;
    return DefinitionsFromGnome(mode, Gsettings(gsettings, schema + u".https", u"host"_s),
                                Gsettings(gsettings, schema + u".https", u"port"_s),
                                Gsettings(gsettings, schema + u".http", u"host"_s),
                                Gsettings(gsettings, schema + u".http", u"port"_s),
                                Gsettings(gsettings, schema, u"ignore-hosts"_s));
}

YProxyServer TProxySystemRouting::ServerForConnectTo(const QString& protocol, const QString& host) const {
    QString authority = host;
    if (authority.contains(u':') && !authority.startsWith(u'['))
        authority = u'[' + authority + u']';
    return ChoiceForUrl(protocol + u"://" + authority + u'/').server;
}

TProxyChoice TProxySystemRouting::ChoiceForUrl(const QString& url) const {
    const QUrl parsed(url);
    const QString protocol = parsed.scheme().toLower();
    const QString host = parsed.host();
    const TDefinitions definitions = ReadDefinitions();
    if (!definitions.automatic)
        return {ServerFromDefinitions(definitions, protocol, host), {}};

    TPureLog& log = ProxyLog();
    log.Separate(llInfo);
    log.Progress(this, u"System proxy settings from %s", definitions.source);
    if (definitions.pacUrl.isEmpty())
        log.Progress(this, u"Automatic configuration by WPAD");
    else
        log.Progress(this, u"Automatic configuration from PAC %s", definitions.pacUrl);
    // The script sees the address without a login or fragment, as in a browser.
    const QString asked =
        parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    // How a problem names the configuration: "PAC <address>" or "WPAD <address>".
    const QString configuration =
        definitions.pacUrl.isEmpty() ? u"WPAD http://wpad/wpad.dat"_s : u"PAC "_s + definitions.pacUrl;
    const QString libraryError = ProxyLibraryError();
    const std::optional<QStringList> proxies =
        libraryError.isEmpty() ? ProxiesFromLibrary(asked, LibraryAnswerWait) : std::nullopt;
    TProxyChoice choice;
    if (!libraryError.isEmpty()) {
        choice.problem =
            FormatWithObjects(u"%s: libproxy cannot be loaded (%s)", configuration, libraryError);
    } else if (!proxies) {
        choice.problem = FormatWithObjects(u"%s: no answer from the proxy library within %d s", configuration,
                                           int(LibraryAnswerWait.count() / 1000));
    } else {
        log.Progress(this, u"Proxies=\"%s\"", proxies->join(u' '));
        if (const std::optional<TLibraryProxy> proxy = FirstUsableProxy(*proxies))
            choice.server = PureNew<TProxyServer>(proxy->host, proxy->port, proxy->scheme);
        else
            choice.problem = AutomaticConfigurationProblem(definitions.pacUrl);
    }
    if (!choice.problem.isEmpty())
        log.Warning(this, u"Automatic configuration not used: %s", choice.problem);
    log.Info(this, u"ServerForConnectTo(aProtocol:\"%s\", aHost:\"%s\") -> %o", protocol, host,
             choice.server);
    return choice;
}

YProxyServer TProxySystemRouting::ServerFromDefinitions(const TDefinitions& definitions,
                                                        const QString& protocol, const QString& host) const {
    TPureLog& log = ProxyLog();
    log.Separate(llInfo);
    log.Progress(this, u"System proxy settings from %s", definitions.source);
    log.Progress(this, u"ProxyDefinitions=\"%s\"", definitions.proxies);
    log.Progress(this, u"BypassDefinitions=\"%s\"", definitions.bypass);
    if (!definitions.libcurlNoProxy.isEmpty())
        log.Progress(this, u"NoProxy=\"%s\" (left to libcurl)", definitions.libcurlNoProxy);

    YProxyServer defaultServer;
    YProxyServersByString serversByProtocol;
    for (const QString& item : Items(definitions.proxies)) {
        const QStringList parts = item.split(u'=');
        if (parts.size() > 2)
            continue;
        const QString protocolName = parts.size() == 2 ? parts[0] : QString();
        QString serverText = parts.back();
        // Only the exact lower-case prefix counts, as for "http://".
        QString scheme = u"http"_s;
        if (const qsizetype end = serverText.indexOf(u"://"); end >= 0) {
            scheme = serverText.left(end);
            if (!IsProxyScheme(scheme))
                continue;
            serverText = serverText.mid(end + 3);
        }
        const QStringList hostAndPort = serverText.split(u':');
        bool isNumber = false;
        const int port = hostAndPort.value(1).toInt(&isNumber);
        if (hostAndPort.size() != 2 || hostAndPort[0].isEmpty() || !isNumber)
            continue;
        YProxyServer server = PureNew<TProxyServer>(hostAndPort[0], port, scheme, definitions.libcurlNoProxy);
        if (protocolName.isEmpty()) {
            defaultServer = server;
        } else {
            if (!serversByProtocol)
                serversByProtocol = PureNew<TProxyServersByString>();
            serversByProtocol->SetServer(protocolName, server);
        }
    }
    log.Progress(this, u"DefaultServer=%o", defaultServer);
    log.Progress(this, u"ServersByProtocol=%o", serversByProtocol);

    YPureStringList masks;
    for (const QString& item : Items(definitions.bypass)) {
        if (item.contains(u'<') || item.contains(u'>'))
            continue;
        if (!masks)
            masks = PureNew<TPureStringList>();
        masks->Add(item);
    }
    log.Progress(this, u"BypassMasks=%o", masks);

    bool bypassed = false;
    if (masks)
        for (const QString& mask : *masks)
            bypassed = bypassed || MatchesMask(host, mask);
    YProxyServer result;
    if (!bypassed)
        result = serversByProtocol && serversByProtocol->Server(protocol)
                     ? serversByProtocol->Server(protocol)
                     : defaultServer;
    log.Info(this, u"ServerForConnectTo(aProtocol:\"%s\", aHost:\"%s\") -> %o", protocol, host, result);
    return result;
}
