/*
 * Tests three pieces of proxy handling against a local HTTP server that serves PAC files.
 * FirstUsableProxy picks from a list the first proxy libcurl can use.
 * AutomaticConfigurationProblem explains why a PAC URL gave no proxy. TProxySystemRouting follows
 * GNOME's automatic mode through libproxy. That last test writes GNOME settings into a temporary
 * keyfile backend with gsettings and waits out the settings lifetime. It then routes URLs and
 * searches the proxy log for the expected lines. It changes environment variables and the proxy
 * log's writer and level, and resets them at its end.
 */
#include "ProxyAutomatic.h"

#include "../support/QtPrinters.h"
#include "../support/TChildProcess.h"
#include "Proxy.h"
#include "TProxySystemRouting.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"
#include "TTestHttpServer.h"

#include <thread>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ProxyAutomatic, TakesTheFirstProxyLibcurlCanUse) {
    const struct {
        QStringList proxies;
        const char16_t* expected;
    } cases[] = {
        {{u"http://p:3128"_s, u"direct://"_s}, u"http://p:3128"},
        {{u"ftp://f:21"_s, u"socks5://s:1080"_s}, u"socks5://s:1080"},
        {{u"socks://s:1080"_s}, u"socks4://s:1080"}, // a PAC's plain "SOCKS"
        {{u"https://[::1]:8443"_s}, u"https://::1:8443"},
        {{u"http://p"_s}, u"http://p:1080"},
        {{u"direct://"_s, u"http://p:3128"_s}, u"direct"},
        {{u"kerberos://x:1"_s}, u"direct"},
        {{}, u"direct"},
    };
    for (const auto& c : cases) {
        // An empty optional means a direct connection.
        const std::optional<TLibraryProxy> proxy = FirstUsableProxy(c.proxies);
        const QString text =
            proxy ? proxy->scheme + u"://" + proxy->host + u':' + QString::number(proxy->port) : u"direct"_s;
        EXPECT_EQ(text, QString::fromUtf16(c.expected)) << c.proxies.join(u' ').toStdString();
    }
}

// What a fetch of the configuration's file shows, for a configuration that gave no proxy.
TEST(ProxyAutomatic, TellsWhyAnAutomaticConfigurationGivesNoProxy) {
    TTestHttpServer server;
    server.Routes().Get("/empty.pac", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "application/x-ns-proxy-autoconfig");
    });
    server.Routes().Get("/portal.pac", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>Přihlaste se k síti</html>", "text/html");
    });
    server.Routes().Get("/direct.pac", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("function FindProxyForURL(url, host) { return \"DIRECT\"; }",
                             "application/x-ns-proxy-autoconfig");
    });
    server.Start();
    // Port 9 on the local host is expected to refuse the connection. Some expectations are only
    // the tail of the message, since the check below uses contains.
    const struct {
        QString url;
        QString expected;
    } cases[] = {
        {u"http://127.0.0.1:9/proxy.pac"_s,
         u"PAC http://127.0.0.1:9/proxy.pac: Failed to connect to 127.0.0.1 port 9"_s},
        {server.Url(u"/missing.pac"_s), u"PAC "_s + server.Url(u"/missing.pac"_s) + u": HTTP 404"_s},
        {server.Url(u"/empty.pac"_s), u": empty file"_s},
        {server.Url(u"/portal.pac"_s), u": no FindProxyForURL function in the file"_s},
        {server.Url(u"/direct.pac"_s), u": the file was read; its answer is DIRECT, or its script failed"_s},
        {u"file:///nonexistent/proxy.pac"_s, u"PAC file:///nonexistent/proxy.pac: No such file"_s},
    };
    // The second call only builds the failure text, so a mismatch shows the whole message.
    for (const auto& c : cases)
        EXPECT_TRUE(AutomaticConfigurationProblem(c.url).contains(c.expected))
            << AutomaticConfigurationProblem(c.url).toStdString();
}

// GNOME's mode "auto" through libproxy, asked for each URL: a PAC file may route hosts and
// paths differently. libproxy takes the desktop's settings when it starts, so this is the only
// test of the process that starts it.
TEST(TProxySystemRouting, FollowsTheDesktopsPacFileForEachUrl) {
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_s);
    ASSERT_FALSE(gsettings.isEmpty()) << "gsettings (libglib2.0-bin) is not installed";
    TTestHttpServer pacServer;
    pacServer.Routes().Get("/proxy.pac", [](const httplib::Request&, httplib::Response& response) {
        // files.example goes through SOCKS5 on 1081, URLs with /direct/ go direct, and everything
        // else tries the proxy on 3128 first and then direct.
        response.set_content(R"(function FindProxyForURL(url, host) {
  if (host == "files.example") return "SOCKS5 127.0.0.1:1081";
  if (shExpMatch(url, "*/direct/*")) return "DIRECT";
  return "PROXY 127.0.0.1:3128; DIRECT";
})",
                             "application/x-ns-proxy-autoconfig");
    });
    pacServer.Start();
    const QString pacUrl = pacServer.Url(u"/proxy.pac"_s);

    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Clearing the usual proxy variables means routing can come only from the settings written
    // below.
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The keyfile backend stores settings in a file under XDG_CONFIG_HOME, here the temporary
    // folder, so the desktop's own settings are not changed.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("DESKTOP_SESSION", "gnome"); // libproxy reads GNOME's settings only there
    for (const auto& [key, value] :
         {std::pair{u"mode"_s, u"auto"_s}, std::pair{u"autoconfig-url"_s, pacUrl}}) {
        TChildProcess process;
        // Each key is written by its own gsettings run, which must finish with status 0 within 5
        // seconds.
        ASSERT_TRUE(process.Start(gsettings, {u"set"_s, u"org.gnome.system.proxy"_s, key, value}))
            << process.Error().toStdString();
        ASSERT_TRUE(process.WaitForFinished(5000) && process.ExitCode() == 0)
            << process.Errors().toStdString();
    }
    // Whatever an earlier test of this process read has expired by now.
    std::this_thread::sleep_for(TProxySystemRouting::GnomeSettingsLifetime);

    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(u"Tandrel.log"_s);
    ProxyLog().SetWriter(PureNew<TPureLogFileWriter>(logPath, 0));
    // Progress level makes the routing lines checked below reach the log file.
    ProxyLog().SetLevel(llProgress);
    const auto routing = PureNew<TProxySystemRouting>();
    auto text = [](const TProxyChoice& choice) -> QString {
        const YProxyServer& server = choice.server;
        if (!server)
            return u"direct: "_s + choice.problem;
        return server->Scheme() + u"://" + server->Host() + u':' + QString::number(server->Port());
    };
    EXPECT_EQ(text(routing->ChoiceForUrl(u"https://kelvo.example/api/GetProducts"_s)),
              u"http://127.0.0.1:3128"_s);
    EXPECT_EQ(text(routing->ChoiceForUrl(u"https://files.example/setup.exe"_s)),
              u"socks5://127.0.0.1:1081"_s);
    // The /direct/ path makes the PAC answer DIRECT, so the choice has no server and carries the
    // explanation instead.
    EXPECT_EQ(text(routing->ChoiceForUrl(u"https://kelvo.example/direct/setup.exe"_s)),
              u"direct: PAC "_s + pacUrl +
                  u": the file was read; its answer is DIRECT, or its script failed"_s);
    // Asked by protocol and host alone, kelvo.example falls to the PAC's default rule, the proxy
    // on port 3128.
    const YProxyServer byHost = routing->ServerForConnectTo(u"https"_s, u"kelvo.example"_s);
    ASSERT_TRUE(byHost);
    EXPECT_EQ(byHost->Port(), 3128);
    // Detaching the writer before the temporary folder is removed, and restoring the level, keeps
    // later tests off this log.
    ProxyLog().SetWriter(nullptr);
    ProxyLog().SetLevel(llInfo);

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // Each line is searched on its own, so their order in the log does not matter.
    for (const QString& line : QStringList{
             u"TProxySystemRouting: Automatic configuration from PAC "_s + pacUrl,
             u"TProxySystemRouting: Proxies=\"http://127.0.0.1:3128 direct://\""_s,
             u"TProxySystemRouting: Automatic configuration not used: PAC "_s + pacUrl,
             u"TProxySystemRouting: ServerForConnectTo(aProtocol:\"https\", aHost:\"files.example\") -> "
             u"<TProxyServer: Host=\"127.0.0.1\", Port=1081, Scheme=\"socks5\">"_s})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.toStdString();

    // The settings variables are unset so later code in the process does not read the temporary
    // GNOME settings.
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("GSETTINGS_BACKEND");
    qunsetenv("XDG_CONFIG_HOME");
}
