/*
 * Tests how the proxy routings pick a server. The system routing parses proxy definitions and
 * bypass masks, and builds those definitions from environment variables or from GNOME settings.
 * One desktop reading is kept for GnomeSettingsLifetime, while the environment is read again on
 * every call. The helpers ask a fresh system routing per question and print the chosen server as
 * text. ProxyEnvironment clears all proxy variables around a test so the session's own settings
 * cannot interfere. Further tests cover credential-free logging, the direct and custom routings,
 * configuration copies, and host and port validation.
 */
#include "Proxy.h"

#include "../support/QtPrinters.h"
#include "../support/TChildProcess.h"
#include "EPureException.h"
#include "TProxyConfig.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString ServerText(const YProxyServer& server) {
    if (!server)
        return u"direct"_s;
    const QString address = server->Host() + u':' + QString::number(server->Port());
    return server->Scheme() == u"http" ? address : server->Scheme() + u"://" + address;
}

// Asks a new system routing to choose from explicit definitions instead of the session's settings;
// the remaining fields are left empty or false, so only the proxies and bypass strings steer the
// choice.
QString Choose(const QString& proxies, const QString& bypass, const QString& protocol, const QString& host) {
    auto routing = PureNew<TProxySystemRouting>();
    return ServerText(
        routing->ServerFromDefinitions({u"test"_s, proxies, bypass, {}, false, {}}, protocol, host));
}

// Sets proxy variables for one test and removes them afterwards.
class ProxyEnvironment {
public:
    // Clears all eight names before setting the given ones, so a variable the session already had
    // cannot compete; an empty list therefore means no proxy from the environment at all.
    ProxyEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : kNames)
            qunsetenv(name);
        for (const auto& [name, value] : values)
            qputenv(name, value);
    }
    // Clears the names again instead of restoring earlier values, so proxy variables the test
    // process started with are gone once any ProxyEnvironment has run.
    ~ProxyEnvironment() {
        for (const char* name : kNames)
            qunsetenv(name);
    }

private:
    // Both spellings are listed because the routing reads either; the lower-case one takes
    // precedence, as a later test checks.
    static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY",
                                             "all_proxy",   "ALL_PROXY",   "no_proxy",   "NO_PROXY"};
};

} // namespace

TEST(TProxySystemRouting, ChoosesFromTheDefinitions) {
    const struct {
        const char16_t* proxies;
        const char16_t* bypass;
        const char16_t* protocol;
        const char16_t* host;
        const char16_t* expected;
    } cases[] = {
        {u"proxy1:8080", u"", u"https", u"kelvo.example", u"proxy1:8080"},
        {u"proxy1:8080", u"", u"ftp", u"kelvo.example", u"proxy1:8080"},
        {u"http=a:80 https=b:443", u"", u"HTTPS", u"kelvo.example", u"b:443"},
        {u"http=a:80 https=b:443", u"", u"ftp", u"kelvo.example", u"direct"},
        {u"https=b:443", u"", u"http", u"kelvo.example", u"direct"},
        {u"http://a:3128", u"", u"http", u"kelvo.example", u"a:3128"},
        {u"a a:80:90 :80 a:x", u"", u"https", u"kelvo.example", u"direct"},
        {u"HTTP://a:3128", u"", u"https", u"kelvo.example", u"direct"}, // only the lower-case prefix goes
        {u"a:1 b:2", u"", u"https", u"kelvo.example", u"b:2"},
        {u"https=a:1 HTTPS=b:2", u"", u"https", u"kelvo.example", u"b:2"},
        {u"x=y=z:1 c:3", u"", u"https", u"kelvo.example", u"c:3"},
        {u"p:99999", u"", u"https", u"kelvo.example", u"p:99999"},
        {u"p:8080", u"*.local <local>", u"https", u"srv.LOCAL", u"direct"},
        {u"p:8080", u"*.local <local>", u"https", u"srv.com", u"p:8080"},
        {u"p:8080", u"srv?.corp", u"https", u"srv1.corp", u"direct"},
        {u"p:8080", u"srv[0-4].corp", u"https", u"srv5.corp", u"p:8080"},
        {u"p:8080", u"srv[!0-4].corp", u"https", u"srv5.corp", u"direct"},
        {u"", u"", u"https", u"kelvo.example", u"direct"},
        {u"https=socks5h://s:1080 http://a:1", u"", u"https", u"kelvo.example", u"socks5h://s:1080"},
        {u"https=https://tls.proxy:443", u"", u"https", u"kelvo.example", u"https://tls.proxy:443"},
        {u"ftp://f:21 Socks5://g:1", u"", u"https", u"kelvo.example", u"direct"},
    };
    // Streams the proxies and host of a failing row so it can be told apart from the others.
    for (const auto& c : cases) {
        EXPECT_EQ(Choose(QString::fromUtf16(c.proxies), QString::fromUtf16(c.bypass),
                         QString::fromUtf16(c.protocol), QString::fromUtf16(c.host)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.proxies).toStdString() << " / "
            << QString::fromUtf16(c.host).toStdString();
    }
}

TEST(TProxySystemRouting, TurnsTheEnvironmentIntoDefinitions) {
    const struct {
        const char16_t* httpsProxy;
        const char16_t* httpProxy;
        const char16_t* allProxy;
        const char16_t* noProxy;
        const char16_t* proxies;
        const char16_t* bypass;
    } cases[] = {
        {u"http://user:secret@b:443/", u"a:80", u"", u"", u"https=b:443 http=a:80", u""},
        {u"", u"", u"http://proxy", u"", u"proxy:1080", u""},
        {u"socks5://s:1080", u"", u"SOCKS5H://user:pw@t", u"", u"https=socks5://s:1080 socks5h://t:1080",
         u""},
        {u"https://tls.proxy:8443", u"ftp://f:21", u"", u"", u"https=https://tls.proxy:8443", u""},
        {u"", u"http://a:3128", u"", u".corp.example, localhost:8080, *.lan,*", u"http=a:3128",
         u"corp.example *.corp.example localhost *.localhost lan *.lan *"},
    };
    for (const auto& c : cases) {
        const auto definitions = TProxySystemRouting::DefinitionsFromEnvironment(
            QString::fromUtf16(c.httpsProxy), QString::fromUtf16(c.httpProxy), QString::fromUtf16(c.allProxy),
            QString::fromUtf16(c.noProxy));
        EXPECT_EQ(definitions.proxies, QString::fromUtf16(c.proxies));
        EXPECT_EQ(definitions.bypass, QString::fromUtf16(c.bypass));
        // Host names never reach libcurlNoProxy; only address ranges and IPv6 addresses do, as the
        // next block shows.
        EXPECT_EQ(definitions.libcurlNoProxy, QString());
    }
    // Address ranges and IPv6 addresses are no masks: libcurl's own no_proxy rules test them,
    // unchanged but for the brackets and port of an IPv6 address.
    const auto ranges = TProxySystemRouting::DefinitionsFromEnvironment(
        u"http://p:3128"_s, {}, {}, u"127.0.0.0/8,::1, [::1]:8080,fd00::/8,[2001:db8::1],host.lan"_s);
    EXPECT_EQ(ranges.bypass, u"host.lan *.host.lan"_s);
    // Of the six no_proxy items only host.lan becomes masks. The IPv4 range, both IPv6 forms and
    // the IPv6 range go to libcurlNoProxy, with [::1]:8080 cut to ::1 and [2001:db8::1] to its
    // bare address, joined by commas without blanks.
    EXPECT_EQ(ranges.libcurlNoProxy, u"127.0.0.0/8,::1,::1,fd00::/8,2001:db8::1"_s);
    // A host that only libcurl's list excludes still gets the proxy from the routing; the
    // exclusion travels with the server.
    EXPECT_EQ(ServerText(PureNew<TProxySystemRouting>()->ServerFromDefinitions(ranges, u"https"_s, u"::1"_s)),
              u"p:3128"_s)
        << "the routing names the proxy; libcurl sends ::1 past it";
    // The chosen server carries the libcurl list in NoProxy for an unrelated host too.
    EXPECT_EQ(PureNew<TProxySystemRouting>()->ServerFromDefinitions(ranges, u"https"_s, u"a"_s)->NoProxy(),
              ranges.libcurlNoProxy);
}

TEST(TProxySystemRouting, ReadsTheSessionEnvironmentOnEveryCall) {
    // One routing object serves both blocks, so changed variables must show without a new routing.
    auto routing = PureNew<TProxySystemRouting>();
    {
        ProxyEnvironment environment{{"HTTPS_PROXY", "http://b:443"}, {"no_proxy", "internal.example"}};
        EXPECT_EQ(ServerText(routing->ServerForConnectTo(u"https"_s, u"kelvo.example"_s)), u"b:443"_s);
        // The no_proxy name also bypasses its subdomain, and with only HTTPS_PROXY set an http
        // question goes direct.
        EXPECT_EQ(ServerText(routing->ServerForConnectTo(u"https"_s, u"api.internal.example"_s)),
                  u"direct"_s);
        EXPECT_EQ(ServerText(routing->ServerForConnectTo(u"http"_s, u"kelvo.example"_s)), u"direct"_s);
    }
    {
        // Lower case wins over upper case, as in other programs of the session.
        ProxyEnvironment environment{{"https_proxy", "lower:1"}, {"HTTPS_PROXY", "upper:2"}};
        EXPECT_EQ(ServerText(routing->ServerForConnectTo(u"https"_s, u"kelvo.example"_s)), u"lower:1"_s);
    }
}

TEST(TProxySystemRouting, TurnsGnomeSettingsIntoDefinitions) {
    // The arguments come as gsettings prints them, strings in single quotes and lists in brackets:
    // mode, https host and port, http host and port, ignore-hosts, and for automatic mode the PAC
    // address.
    const auto manual = TProxySystemRouting::DefinitionsFromGnome(
        u"'manual'"_s, u"'secure.proxy'"_s, u"3129"_s, u"'plain.proxy'"_s, u"3128"_s,
        u"['localhost', '127.0.0.0/8', '*.corp']"_s);
    EXPECT_EQ(manual.proxies, u"https=secure.proxy:3129 http=plain.proxy:3128"_s);
    EXPECT_EQ(manual.bypass, u"localhost *.localhost corp *.corp"_s);
    EXPECT_EQ(manual.libcurlNoProxy, u"127.0.0.0/8"_s);
    const auto automatic = TProxySystemRouting::DefinitionsFromGnome(u"'auto'"_s, {}, {}, {}, {}, {},
                                                                     u"'http://wpad.corp/proxy.pac'"_s);
    EXPECT_TRUE(automatic.automatic);
    EXPECT_EQ(automatic.pacUrl, u"http://wpad.corp/proxy.pac"_s);
    // Mode none ignores a configured host, and manual mode with an empty host and port 0 yields no
    // proxy either.
    EXPECT_EQ(TProxySystemRouting::DefinitionsFromGnome(u"'none'"_s, u"'a'"_s, u"1"_s, {}, {}, {}).proxies,
              QString());
    EXPECT_EQ(TProxySystemRouting::DefinitionsFromGnome(u"'manual'"_s, u"''"_s, u"0"_s, {}, {}, {}).proxies,
              QString());
}

// The desktop's proxy settings in a keyfile of a temporary configuration folder, written and
// read by the real gsettings.
TEST(TProxySystemRouting, OneReadingOfTheDesktopSettingsServesTheCallsThatFollowIt) {
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_s);
    ASSERT_FALSE(gsettings.isEmpty()) << "gsettings (libglib2.0-bin) is not installed";
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME on the temporary folder and the keyfile backend, the settings written
    // below go to a keyfile under that folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // Clearing the proxy variables leaves the desktop settings as the only source until the inner
    // block sets one.
    ProxyEnvironment none{};
    // Runs gsettings set and fails unless it exits with code 0 within five seconds; an ASSERT here
    // returns only from the lambda, so the test goes on after a failed set.
    auto set = [&](const QString& schema, const QString& key, const QString& value) {
        TChildProcess process;
        ASSERT_TRUE(process.Start(gsettings, {u"set"_s, schema, key, value}))
            << process.Error().toStdString();
        ASSERT_TRUE(process.WaitForFinished(5000) && process.ExitCode() == 0)
            << process.Errors().toStdString();
    };
    set(u"org.gnome.system.proxy"_s, u"mode"_s, u"manual"_s);
    set(u"org.gnome.system.proxy.https"_s, u"host"_s, u"first.proxy"_s);
    set(u"org.gnome.system.proxy.https"_s, u"port"_s, u"3128"_s);
    // Whatever an earlier test of this process read has expired by now.
    std::this_thread::sleep_for(TProxySystemRouting::GnomeSettingsLifetime);
    EXPECT_EQ(TProxySystemRouting::ReadDefinitions().proxies, u"https=first.proxy:3128"_s);

    set(u"org.gnome.system.proxy.https"_s, u"host"_s, u"second.proxy"_s);
    // The new host is not seen yet, because the earlier reading is still within
    // GnomeSettingsLifetime.
    EXPECT_EQ(TProxySystemRouting::ReadDefinitions().proxies, u"https=first.proxy:3128"_s);
    std::this_thread::sleep_for(TProxySystemRouting::GnomeSettingsLifetime);
    // Once the lifetime has passed, the next call reads gsettings again and sees the changed host.
    EXPECT_EQ(TProxySystemRouting::ReadDefinitions().proxies, u"https=second.proxy:3128"_s);

    // The environment is read on every question, past the shared reading.
    {
        ProxyEnvironment environment{{"https_proxy", "http://from.environment:8080"}};
        // A proxy variable takes over at once, even while the desktop reading is still kept.
        EXPECT_EQ(TProxySystemRouting::ReadDefinitions().proxies, u"https=from.environment:8080"_s);
    }
    // XDG_CONFIG_HOME gets back its earlier value, or is removed if it had none; GSETTINGS_BACKEND
    // is simply removed.
    qunsetenv("GSETTINGS_BACKEND");
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// A worker that asked the desktop's settings hands what it made to the main thread, which
// destroys it before the worker has ended: starting gsettings must not blur the order of the two
// for a race detector (the test is there for the ThreadSanitizer build).
TEST(TProxySystemRouting, AWorkerThatReadTheDesktopSettingsHandsItsWorkOverInOrder) {
    ProxyEnvironment none{};
    // Whatever an earlier test of this process read has expired by now, so gsettings is started.
    std::this_thread::sleep_for(TProxySystemRouting::GnomeSettingsLifetime);
    std::mutex mutex;
    std::condition_variable handedOver;
    std::unique_ptr<QString> work;
    // The worker builds a string, asks the routing (which starts gsettings now that the reading
    // expired), extends the string and hands it over under the mutex. The main thread frees the
    // string while the worker may still run, which a race detector would flag if starting the
    // process left the two threads unordered.
    std::thread worker([&] {
        auto made = std::make_unique<QString>(u"made before the reading"_s);
        const auto routing = PureNew<TProxySystemRouting>();
        EXPECT_FALSE(routing->ServerForConnectTo(u"https"_s, u"kelvo.example"_s));
        made->append(u", and after it"_s);
        const std::lock_guard lock(mutex);
        work = std::move(made);
        handedOver.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wakeups and a notification sent before the wait begins.
        handedOver.wait(lock, [&] { return work != nullptr; });
        EXPECT_EQ(*work, u"made before the reading, and after it"_s);
        work.reset();
    }
    // The worker is joined only after the handed-over string was destroyed, which is the order the
    // test is about.
    worker.join();
}

// A gsettings that does not answer counts as no proxy after its two seconds and is ended.
TEST(TProxySystemRouting, AGsettingsThatHangsMeansADirectConnection) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString script = bin.filePath(u"gsettings"_s);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its own process id to a .pid file beside itself and then replaces itself
    // with a 30-second sleep, so the recorded id is the process the routing must end.
    file.write("#!/bin/sh\necho $$ > \"$0.pid\"\nexec /bin/sleep 30\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only the temporary folder, so a search of PATH for gsettings finds this script.
    qputenv("PATH", QFile::encodeName(bin.path()));
    ProxyEnvironment none{};
    // Waiting out the lifetime makes ReadDefinitions start gsettings instead of reusing an earlier
    // reading.
    std::this_thread::sleep_for(TProxySystemRouting::GnomeSettingsLifetime);
    QElapsedTimer timer;
    timer.start();
    const TProxySystemRouting::TDefinitions definitions = TProxySystemRouting::ReadDefinitions();
    qputenv("PATH", oldPath);
    EXPECT_EQ(definitions.source, u"none"_s);
    // 5000 ms leaves room above the two-second limit yet lies far below the 30-second sleep.
    EXPECT_LT(timer.elapsed(), 5000);
    QFile pidFile(script + u".pid"_s);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    // Signal 0 only checks that the process exists; an unreaped zombie would still succeed, so
    // failure shows the child was both ended and reaped.
    EXPECT_NE(::kill(child, 0), 0) << "the hung gsettings is ended and reaped";
}

TEST(TProxySystemRouting, LogsEachStepWithoutLogins) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Tandrel.log"_s);
    // Logs to a file at progress level for this one call; afterwards there is no writer and the
    // level is info.
    ProxyLog().SetWriter(PureNew<TPureLogFileWriter>(path, 0));
    ProxyLog().SetLevel(llProgress);
    {
        ProxyEnvironment environment{{"https_proxy", "http://user:secret@b:443"}};
        (void)PureNew<TProxySystemRouting>()->ServerForConnectTo(u"https"_s, u"kelvo.example"_s);
    }
    ProxyLog().SetWriter(nullptr);
    ProxyLog().SetLevel(llInfo);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The fragments cover where the settings came from, the parsed definitions and masks, an "I "
    // marker, and the question with its answer.
    for (const QString& line :
         {u"TProxySystemRouting: System proxy settings from environment"_s,
          u"TProxySystemRouting: ProxyDefinitions=\"https=b:443\""_s,
          u"TProxySystemRouting: BypassDefinitions=\"\""_s, u"TProxySystemRouting: DefaultServer=nil"_s,
          u"TProxySystemRouting: BypassMasks=nil"_s, u"I "_s,
          u"TProxySystemRouting: ServerForConnectTo(aProtocol:\"https\", aHost:\"kelvo.example\") -> "
          u"<TProxyServer: Host=\"b\", Port=443>"_s})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(log.startsWith(u"# "_s)) << "a separator comes first";
    // The password from the https_proxy URL must appear nowhere in the log.
    EXPECT_FALSE(log.contains(u"secret"_s));
}

TEST(TProxyRoutings, DirectAndCustom) {
    auto direct = PureNew<TProxyDirectRouting>();
    EXPECT_FALSE(direct->ServerForConnectTo(u"https"_s, u"kelvo.example"_s));
    EXPECT_EQ(direct->Info(), u"<TProxyDirectRouting>"_s);
    EXPECT_EQ(PureNew<TProxySystemRouting>()->Info(), u"<TProxySystemRouting>"_s);

    auto custom = PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128);
    // A custom routing returns its one server for any protocol and host.
    EXPECT_EQ(ServerText(custom->ServerForConnectTo(u"ftp"_s, u"any.host"_s)), u"proxy.corp:3128"_s);
    EXPECT_EQ(custom->Info(), u"<TProxyCustomRouting: Host=\"proxy.corp\", Port=3128>"_s);
    // Copying a routing yields the same object, unlike TProxyConfig below, whose copies are
    // independent.
    EXPECT_EQ(CopyOf(YProxyRouting(custom)).get(), custom.get());
    // An empty host is refused both by a custom routing and by a server.
    EXPECT_THROW((void)PureNew<TProxyCustomRouting>(QString(), 1), EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TProxyServer>(QString(), 1), EPureAssertionFailed);
}

TEST(TProxyConfig, CopiesAreIndependentAndHideThePassword) {
    auto login = PureNew<TProxyAuthorization>(u"user"_s, u"abc"_s);
    // A non-empty password prints as three asterisks; an empty one prints empty.
    EXPECT_EQ(login->Info(), u"<TProxyAuthorization: UserName=\"user\", Password=\"***\">"_s);
    EXPECT_EQ(PureNew<TProxyAuthorization>(u"user"_s, QString())->Info(),
              u"<TProxyAuthorization: UserName=\"user\", Password=\"\">"_s);

    auto config = PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), login);
    EXPECT_EQ(config->Info(),
              u"<TProxyConfig: Routing=<TProxyDirectRouting>, Authorization=" + login->Info() + u">");
    // Changing the copy's authorization and routing must leave the original's login and direct
    // routing in place.
    YProxyConfig copy = CopyOf(config);
    copy->SetAuthorization(nullptr);
    copy->SetRouting(PureNew<TProxySystemRouting>());
    EXPECT_EQ(config->Authorization().get(), login.get());
    EXPECT_TRUE(config->Routing()->Supporting<TProxyDirectRouting>());
    EXPECT_EQ(copy->Info(), u"<TProxyConfig: Routing=<TProxySystemRouting>, Authorization=nil>"_s);

    // A default configuration uses the system routing; a null routing is refused by SetRouting and
    // by the constructor.
    EXPECT_TRUE(PureNew<TProxyConfig>()->Routing()->Supporting<TProxySystemRouting>());
    EXPECT_THROW(config->SetRouting(nullptr), EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TProxyConfig>(nullptr, nullptr), EPureAssertionFailed);
}

TEST(ProxyValidation, HostsAndPorts) {
    // Valid hosts include dotted IPv4 with leading zeros and names whose labels begin and end with
    // a letter or digit. Invalid ones include an octet over 255, a leading or trailing hyphen, a
    // trailing dot, a scheme, an empty string, a last label starting with a digit, a blank and
    // non-ASCII letters.
    for (const QString& valid :
         {u"10.0.0.1"_s, u"my-proxy.corp"_s, u"proxy"_s, u"010.000.000.001"_s, u"a.b2"_s})
        EXPECT_TRUE(IsValidProxyHost(valid)) << valid.toStdString();
    for (const QString& invalid : {u"256.1.1.1"_s, u"-proxy"_s, u"proxy-"_s, u"proxy.corp."_s,
                                   u"http://proxy"_s, u""_s, u"proxy.2corp"_s, u"prox y"_s, u"příklad.cz"_s})
        EXPECT_FALSE(IsValidProxyHost(invalid)) << invalid.toStdString();
    // Ports from 1 to 65535 inclusive are valid; 0 and 65536 are not.
    EXPECT_FALSE(IsValidProxyPort(0));
    EXPECT_TRUE(IsValidProxyPort(1));
    EXPECT_TRUE(IsValidProxyPort(65535));
    EXPECT_FALSE(IsValidProxyPort(65536));
}
