#include "TProxySystemRouting.h"

#include "Proxy.h"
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

using namespace Qt::Literals::StringLiterals;

namespace {

// "host:port" of a proxy URL such as "http://user:secret@proxy:3128/"; empty for a scheme other
// than http (an HTTPS or SOCKS proxy cannot be used here). The login in the URL is dropped: it
// must never reach the definitions, which are logged. Without a port, curl's default 1080.
QString ProxyFromUrl(QString url) {
    url = url.trimmed();
    if (url.isEmpty())
        return {};
    const qsizetype scheme = url.indexOf(u"://");
    if (scheme >= 0) {
        if (url.left(scheme).compare(u"http", Qt::CaseInsensitive) != 0)
            return {};
        url = url.mid(scheme + 3);
    }
    url = url.left(url.indexOf(u'/'));
    url = url.mid(url.lastIndexOf(u'@') + 1);
    if (url.isEmpty())
        return {};
    return url.contains(u':') ? url : url + u":1080";
}

// Masks for one no_proxy or ignore-hosts entry: a domain and every host below it.
QStringList BypassMasks(QString entry) {
    entry = entry.trimmed().toLower();
    static const QRegularExpression port(u":\\d+$"_s);
    if (!entry.startsWith(u'['))
        entry.remove(port);
    if (entry.isEmpty() || entry.contains(u'/')) // address ranges cannot be written as masks
        return {};
    if (entry == u"*")
        return {entry};
    if (entry.startsWith(u"*."))
        entry = entry.mid(2);
    else if (entry.startsWith(u'.'))
        entry = entry.mid(1);
    if (entry.isEmpty() || entry.contains(u'*'))
        return {};
    return {entry, u"*."_s + entry};
}

QString BypassDefinitions(const QStringList& entries) {
    QStringList masks;
    for (const QString& entry : entries)
        masks << BypassMasks(entry);
    return masks.join(u' ');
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
        return {u"none"_s, {}, {}};
    return {u"environment"_s, items.join(u' '), BypassDefinitions(noProxy.split(u',', Qt::SkipEmptyParts))};
}

TProxySystemRouting::TDefinitions
TProxySystemRouting::DefinitionsFromGnome(const QString& mode, const QString& httpsHost,
                                          const QString& httpsPort, const QString& httpHost,
                                          const QString& httpPort, const QString& ignoreHosts) {
    if (Unquoted(mode) != u"manual")
        return {u"none"_s, {}, {}};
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
        return {u"none"_s, {}, {}};
    // A GVariant string array: ['localhost', '127.0.0.0/8', '*.corp']
    QString list = ignoreHosts.trimmed();
    if (list.startsWith(u'[') && list.endsWith(u']'))
        list = list.mid(1, list.size() - 2);
    QStringList entries;
    for (const QString& entry : list.split(u',', Qt::SkipEmptyParts))
        entries << Unquoted(entry);
    return {u"GNOME settings"_s, items.join(u' '), BypassDefinitions(entries)};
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
    if (Unquoted(mode) != u"manual")
        return none;
    return DefinitionsFromGnome(mode, Gsettings(gsettings, schema + u".https", u"host"_s),
                                Gsettings(gsettings, schema + u".https", u"port"_s),
                                Gsettings(gsettings, schema + u".http", u"host"_s),
                                Gsettings(gsettings, schema + u".http", u"port"_s),
                                Gsettings(gsettings, schema, u"ignore-hosts"_s));
}

YProxyServer TProxySystemRouting::ServerForConnectTo(const QString& protocol, const QString& host) const {
    return ServerFromDefinitions(ReadDefinitions(), protocol, host);
}

YProxyServer TProxySystemRouting::ServerFromDefinitions(const TDefinitions& definitions,
                                                        const QString& protocol, const QString& host) const {
    TPureLog& log = ProxyLog();
    log.Separate(llInfo);
    log.Progress(this, u"System proxy settings from %s", definitions.source);
    log.Progress(this, u"ProxyDefinitions=\"%s\"", definitions.proxies);
    log.Progress(this, u"BypassDefinitions=\"%s\"", definitions.bypass);

    YProxyServer defaultServer;
    YProxyServersByString serversByProtocol;
    for (const QString& item : Items(definitions.proxies)) {
        const QStringList parts = item.split(u'=');
        if (parts.size() > 2)
            continue;
        const QString protocolName = parts.size() == 2 ? parts[0] : QString();
        QString serverText = parts.back();
        if (serverText.startsWith(u"http://"))
            serverText = serverText.mid(7);
        const QStringList hostAndPort = serverText.split(u':');
        bool isNumber = false;
        const int port = hostAndPort.value(1).toInt(&isNumber);
        if (hostAndPort.size() != 2 || hostAndPort[0].isEmpty() || !isNumber)
            continue;
        YProxyServer server = PureNew<TProxyServer>(hostAndPort[0], port);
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
