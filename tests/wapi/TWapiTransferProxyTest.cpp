/*
 * Checks that an exchange goes through a chosen HTTP proxy: a tinyproxy from TTestProxy, and a
 * squid from TTestSquid for login methods. The fixture adds a plain HTTP server next to the secure
 * server of TSecureServerTest. Both servers record what reaches them, so tests can see the Via
 * header the proxy adds or whether a Proxy-Authorization header leaked through. Through() builds
 * settings whose chooseProxy callback records each URL it is asked about and points at the local
 * proxy. The cases cover plain forwarding, CONNECT tunnels, masked logins, how refusals are
 * classified, no-proxy lists and which login method is picked.
 */
#include "../support/QtPrinters.h"
#include "TTestProxy.h"
#include "TTestSquid.h"
#include "WapiClassification.h"
#include "WapiTestSupport.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TWapiTransferRequest Get(const QString& url) {
    return TWapiTransferRequest{u"GET"_s, url, {}, {}, std::nullopt};
}

// The exchange routes over plain HTTP and HTTPS, reached through a real tinyproxy.
class WapiProxy : public TSecureServerTest {
protected:
    // The base suite is set up first. The plain server's routes write into fPlainSeen, so that
    // record is created before the server.
    static void SetUpTestSuite() {
        TSecureServerTest::SetUpTestSuite();
        fPlainSeen = new TSeenRequests;
        fPlain = new TTestHttpServer();
        AddExchangeRoutes(fPlain->Routes(), *fPlainSeen);
        fPlain->Start();
    }
    // Teardown runs in reverse order: the server goes before the record its routes write into, and
    // the base suite goes last.
    static void TearDownTestSuite() {
        delete fPlain;
        delete fPlainSeen;
        TSecureServerTest::TearDownTestSuite();
    }

    // A proxy that requires this user and password. The secure server's port is given as its
    // second option.
    static TTestProxy::TOptions WithLogin(const QString& password = u"secret"_s) {
        return {TTestProxy::TLogin{u"user"_s, password}, {fServer->Port()}};
    }
    // Settings that route through the proxy and record what the routing was asked.
    TWapiTransferSettings Through(const TTestProxy& proxy, std::optional<TWapiCredentials> login = {}) {
        // A fresh settings object per call. Nothing is routed through a proxy unless chooseProxy
        // returns one.
        TWapiTransferSettings settings;
        // Captures the fixture to record the asked URL in fAsked, and copies the port so the
        // lambda does not depend on the proxy object's address.
        settings.chooseProxy = [this, port = proxy.Port()](const QString& url) {
            fAsked.append(url);
            return std::optional<TWapiProxyServer>(TWapiProxyServer{u"127.0.0.1"_s, port});
        };
        settings.proxyLogin = std::move(login);
        return settings;
    }

    // The plain server and its record are static and shared by the whole suite. fAsked belongs to
    // each test's own fixture object, so it starts empty every time.
    static TTestHttpServer* fPlain;
    static TSeenRequests* fPlainSeen;
    QStringList fAsked;
};

TTestHttpServer* WapiProxy::fPlain = nullptr;
TSeenRequests* WapiProxy::fPlainSeen = nullptr;

} // namespace

// Over plain HTTP the proxy forwards the request itself, so the origin sees tinyproxy in Via. The
// proxy line is logged at info level as a separate line, and it has no login line when there is no
// login.
TEST_F(WapiProxy, PlainHttpGoesThroughTheChosenProxy) {
    const TTestProxy proxy({});
    const TWapiRun run = RunTransfer(Get(fPlain->Url(u"/hello"_s)), Through(proxy));
    EXPECT_EQ(run.Response().content, "Hello, Tandrel");
    EXPECT_EQ(fAsked, QStringList{fPlain->Url(u"/hello"_s)});
    EXPECT_NE(fPlainSeen->Last().Header("Via").find("tinyproxy"), std::string::npos);
    const qsizetype proxyLine = run.LineIndex(u"PROXY: Host=127.0.0.1, Port=%1"_s.arg(proxy.Port()));
    ASSERT_GE(proxyLine, 0);
    EXPECT_TRUE(run.lines[proxyLine].separate);
    EXPECT_EQ(run.lines[proxyLine].level, llInfo);
    EXPECT_FALSE(run.HasLine(u"PROXY: BasicAuthorization"_s));
}

// The two-step redirect chain ends at "arrived". chooseProxy is consulted once, which shows that
// the later hops reuse the proxy. The wire trace starts with CONNECT to the secure server's port,
// and the login's encoded form appears there only as 16 asterisks.
TEST_F(WapiProxy, HttpsTunnelsWithTheProxyLoginAndRedirectsKeepTheProxy) {
    const TTestProxy proxy(WithLogin());
    const TWapiRun run = RunTransfer(Get(fServer->Url(u"/redirect/2"_s)),
                                     Through(proxy, TWapiCredentials{u"user"_s, u"secret"_s}));
    EXPECT_EQ(run.Response().content, "arrived");
    EXPECT_EQ(fAsked, QStringList{fServer->Url(u"/redirect/2"_s)}) << "asked once, for the first URL";
    EXPECT_TRUE(run.HasLine(u"PROXY: BasicAuthorization: UserName=user"_s));
    EXPECT_TRUE(run.sent.startsWith(QByteArray("CONNECT 127.0.0.1:" + QByteArray::number(fServer->Port()))));
    EXPECT_TRUE(run.sent.contains(QByteArray("Proxy-Authorization: Basic " + QByteArray(16, '*') + "\r\n")));
    EXPECT_FALSE(run.sent.contains("dXNlcjpzZWNyZXQ="));
    EXPECT_FALSE(fSeen->Last().Has("Proxy-Authorization")); // the login is for the proxy only
}

// A missing login is refused with 407. A wrong one is refused by this tinyproxy with 401 and a
// server's challenge (fixed in later tinyproxy versions); refusing the tunnel to an https
// server, that can only be the proxy's answer.
TEST_F(WapiProxy, ARefusedLoginIsAProxyAuthorizationResponse) {
    // Without a login the proxy answers 407 for both schemes. With a wrong login it answers 401.
    // Inside a tunnel (fromProxyTunnel) that 401 can only come from the proxy and is classified as
    // a proxy authorization error. Over plain HTTP the same 401 counts as the server's own
    // authorization error.
    const TTestProxy proxy(WithLogin());
    struct Case {
        bool secure;
        std::optional<TWapiCredentials> login;
        int status;
        TWapiStatusClass expected;
    };
    const TWapiCredentials wrong{u"user"_s, u"wrong"_s};
    for (const Case& c : {Case{false, std::nullopt, 407, scProxyAuthorizationError},
                          Case{true, std::nullopt, 407, scProxyAuthorizationError},
                          Case{true, wrong, 401, scProxyAuthorizationError},
                          Case{false, wrong, 401, scHttpAuthorizationError}}) {
        SCOPED_TRACE(testing::Message()
                     << (c.secure ? "https" : "http") << (c.login ? " wrong login" : " no login"));
        const QString url = (c.secure ? fServer : fPlain)->Url(u"/hello"_s);
        const TWapiRun run = RunTransfer(Get(url), Through(proxy, c.login));
        const TWapiTransferResponse& response = run.Response();
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.fromProxyTunnel, c.secure);
        EXPECT_EQ(WapiClassifyResponse(u"GET", response), c.expected);
    }
}

// chooseProxy is left unset, so no proxy is used and the proxy login is neither logged nor sent.
TEST_F(WapiProxy, ALoginWithoutAChosenProxyIsNotUsed) {
    TWapiTransferSettings settings;
    settings.proxyLogin = TWapiCredentials{u"user"_s, u"secret"_s};
    const TWapiRun run = RunTransfer(Get(fPlain->Url(u"/hello"_s)), settings);
    EXPECT_EQ(run.Response().statusCode, 200);
    EXPECT_TRUE(run.HasLine(u"PROXY: not used"_s));
    EXPECT_FALSE(run.HasLine(u"PROXY: BasicAuthorization"_s));
    EXPECT_FALSE(fPlainSeen->Last().Has("Proxy-Authorization"));
}

// Address ranges and IPv6 addresses of an ignore list travel with the chosen proxy, and
// libcurl's own no_proxy rules send those hosts past it.
TEST_F(WapiProxy, TheProxysNoProxyListSendsMatchingHostsPastIt) {
    const TTestProxy proxy({});
    for (const auto& [noProxy, viaProxy] :
         {std::pair{u"127.0.0.0/8"_s, false}, std::pair{u"::1,10.0.0.0/8"_s, true}}) {
        SCOPED_TRACE(noProxy.toStdString());
        TWapiTransferSettings settings;
        // noProxy is captured by reference. That is enough here because the transfer ends within
        // the same loop pass.
        settings.chooseProxy = [&, port = proxy.Port()](const QString&) {
            return std::optional<TWapiProxyServer>(
                TWapiProxyServer{u"127.0.0.1"_s, port, u"http"_s, noProxy});
        };
        const TWapiRun run = RunTransfer(Get(fPlain->Url(u"/hello"_s)), settings);
        EXPECT_EQ(run.Response().content, "Hello, Tandrel");
        EXPECT_TRUE(run.HasLine(u"PROXY: NoProxy="_s + noProxy));
        EXPECT_EQ(fPlainSeen->Last().Header("Via").find("tinyproxy") != std::string::npos, viaProxy);
    }
}

// Against a squid that asks for other logins than Basic: the strongest method the proxy offers
// is used, a password never goes out in Basic unless Basic is all the proxy takes, and
// Negotiate without a Kerberos ticket gives way to the password.
TEST_F(WapiProxy, TheLoginUsesTheStrongestMethodTheProxyOffers) {
    using M = TTestSquid::TMethod;
    // The right password passes the squid's login. The wrong one leaves a 407 that is still
    // answered with the chosen scheme.
    const TWapiCredentials right{u"user"_s, u"secret"_s};
    const TWapiCredentials wrong{u"user"_s, u"wrong"_s};
    struct Case {
        const char* name;
        QList<M> offered;
        bool secure;
        std::optional<TWapiCredentials> login;
        int status;
        const char* usedScheme; // what the last Proxy-Authorization line names; none when null
    };
    // Expected picks: Digest is chosen over Basic and NTLM over Basic. Negotiate without a ticket
    // falls back to Digest. Basic is used only when it is the sole offer.
    for (const Case& c : {
             Case{"digest", {M::Digest}, true, right, 200, "Digest"},
             Case{"digest over plain http", {M::Digest}, false, right, 200, "Digest"},
             Case{"basic and digest", {M::Basic, M::Digest}, true, right, 200, "Digest"},
             Case{"ntlm and basic", {M::Ntlm, M::Basic}, true, right, 200, "NTLM"},
             Case{"negotiate without a ticket, then digest",
                  {M::Negotiate, M::Digest},
                  true,
                  right,
                  200,
                  "Digest"},
             Case{"basic only", {M::Basic}, true, right, 200, "Basic"},
             Case{"wrong password", {M::Digest}, true, wrong, 407, "Digest"},
             Case{"no login", {M::Digest}, true, std::nullopt, 407, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        // Each case gets its own squid offering just that case's methods.
        const TTestSquid squid({c.offered});
        TWapiTransferSettings settings;
        settings.chooseProxy = [port = squid.Port()](const QString&) {
            return std::optional<TWapiProxyServer>(TWapiProxyServer{u"127.0.0.1"_s, port});
        };
        settings.proxyLogin = c.login;
        const TWapiRun run = RunTransfer(Get((c.secure ? fServer : fPlain)->Url(u"/hello"_s)), settings);
        const TWapiTransferResponse& response = run.Response();
        EXPECT_EQ(response.statusCode, c.status);
        if (c.status == 200) {
            EXPECT_EQ(response.content, "Hello, Tandrel");
        } else {
            EXPECT_EQ(WapiClassifyResponse(u"GET", response), scProxyAuthorizationError);
        }
        // Methods with a handshake send several headers, so the last Proxy-Authorization header
        // names the scheme that was finally used.
        const qsizetype last = run.sent.lastIndexOf("Proxy-Authorization: ");
        if (!c.usedScheme) {
            EXPECT_EQ(last, -1);
            continue;
        }
        ASSERT_GE(last, 0);
        // 21 is the length of "Proxy-Authorization: " (19 characters plus ": "), so mid starts at
        // the scheme name.
        EXPECT_TRUE(run.sent.mid(last + 21).startsWith(c.usedScheme)) << run.sent.mid(last, 40).constData();
        // Unless Basic is the chosen scheme, no header in the trace may carry Basic, not even as a
        // first attempt.
        if (QByteArray(c.usedScheme) != "Basic") {
            EXPECT_FALSE(run.sent.contains("Proxy-Authorization: Basic"));
        }
        if (c.offered.contains(M::Negotiate)) {
            EXPECT_TRUE(run.HasLine(u"PROXY: Negotiate failed; trying Digest"_s));
        }
        if (c.status == 200) {
            // After a successful login the origin server, whether plain or secure, must not
            // receive the proxy's header.
            EXPECT_FALSE((c.secure ? fSeen : fPlainSeen)->Last().Has("Proxy-Authorization"));
        }
    }
}
