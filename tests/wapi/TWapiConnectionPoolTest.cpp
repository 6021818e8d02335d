#include "../support/QtPrinters.h"
#include "TTestProxy.h"
#include "TTestRawServer.h"
#include "WapiTestSupport.h"

#include <cerrno>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

TWapiTransferRequest Get(const QString& url) {
    return TWapiTransferRequest{u"GET"_s, url, {}, {}, std::nullopt};
}

const QString kReused = u"HTTP: Connection reused"_s;
const QString kNew = u"HTTP: New connection"_s;

// Exchanges of one client sharing a pool, against the HTTPS exchange routes.
class WapiConnectionPool : public TSecureServerTest {
protected:
    TWapiRun Run(const QString& path, TWapiTransferSettings settings = {}) {
        settings.connectionPool = fPool;
        return RunTransfer(Get(fServer->Url(path)), std::move(settings));
    }

    std::shared_ptr<TWapiConnectionPool> fPool = TWapiConnectionPool::Create();
};

class BodySinkRefusing final : public TWapiBodySink {
public:
    bool Begin(int, const TWapiHeaderLookup&) override { return true; }
    bool Write(QByteArrayView) override { return false; }
};

} // namespace

TEST_F(WapiConnectionPool, LaterExchangesUseTheOpenConnection) {
    const TWapiRun first = Run(u"/hello"_s);
    EXPECT_EQ(first.Response().content, "Hello, Tandrel");
    EXPECT_EQ(first.ExactCount(kNew), 1);
    EXPECT_EQ(first.ExactCount(u"HTTP: Connect"_s), 1);
    EXPECT_TRUE(first.HasLine(u"SSL: VerifyPeer: Certificate:"_s));
    EXPECT_FALSE(first.HasLine(u"HTTP: Disconnect"_s)); // kept open for the next exchange

    for (const QString& path : {u"/big"_s, u"/redirect/1"_s}) {
        const TWapiRun later = Run(path);
        EXPECT_EQ(later.Response().statusCode, 200) << path.toStdString();
        EXPECT_EQ(later.ExactCount(kNew), 0) << path.toStdString();
        EXPECT_GE(later.ExactCount(kReused), 1) << path.toStdString();
        EXPECT_EQ(later.ExactCount(u"HTTP: Connect"_s), 0) << path.toStdString();
        EXPECT_FALSE(later.HasLine(u"SSL: VerifyPeer"_s)) << path.toStdString();
    }
    // The debug line belongs to each request sent, and says nothing to a user.
    const TWapiRun again = Run(u"/hello"_s);
    const qsizetype reused = again.ExactIndex(kReused);
    ASSERT_GE(reused, 0);
    EXPECT_EQ(again.lines[reused].level, llDebug);
}

TEST_F(WapiConnectionPool, WithoutAPoolEachExchangeHasItsOwnConnection) {
    for (int i = 0; i < 2; ++i) {
        const TWapiRun run = RunTransfer(Get(fServer->Url(u"/hello"_s)));
        EXPECT_EQ(run.ExactCount(kNew), 1);
        EXPECT_EQ(run.lines.back().text, u"HTTP: Disconnect"_s);
        EXPECT_FALSE(run.HasLine(u"SSL: Session resumed"_s));
    }
}

// Exchanges that overlap get handles of their own; a connection opened meanwhile resumes the TLS
// session of the first instead of a full handshake. Both handles stay for later exchanges.
TEST_F(WapiConnectionPool, OverlappingExchangesOpenASecondConnectionThatResumesTheTlsSession) {
    ASSERT_EQ(Run(u"/hello"_s).ExactCount(kNew), 1);
    std::atomic<bool> firstBegun = false;
    std::atomic<bool> secondDone = false;
    TWapiRun first;
    std::thread worker([&] {
        TWapiTransferSettings settings;
        settings.onProgress = [&](TWapiDataFlow flow, qint64, qint64 soFar) {
            if (flow == dfReceiving && soFar > 0 && !firstBegun.exchange(true)) {
                while (!secondDone)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return false;
        };
        first = Run(u"/big"_s, settings);
    });
    while (!firstBegun)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const TWapiRun second = Run(u"/hello"_s);
    secondDone = true;
    worker.join();

    EXPECT_EQ(first.ExactCount(kReused), 1);
    EXPECT_EQ(first.Response().content.size(), 256 * 1024);
    EXPECT_EQ(second.Response().content, "Hello, Tandrel");
    EXPECT_EQ(second.ExactCount(kNew), 1);
    EXPECT_EQ(second.ExactCount(u"SSL: Session resumed"_s), 1);
    EXPECT_FALSE(second.HasLine(u"SSL: VerifyPeer"_s));
    EXPECT_EQ(Run(u"/hello"_s).ExactCount(kReused), 1);
    EXPECT_EQ(Run(u"/hello"_s).ExactCount(kReused), 1);
}

// An exchange that ends before its response is whole closes its connection, so that the next
// one never reads the rest of the old body as its own response.
TEST_F(WapiConnectionPool, ACancelledOrFailedExchangeLeavesNoConnectionBehind) {
    BodySinkRefusing refusing;
    const struct {
        const char* name;
        std::function<void(TWapiTransferSettings&)> breakOff;
        TWapiFailureKind kind;
    } cases[] = {
        {"cancelled",
         [](TWapiTransferSettings& settings) {
             settings.onProgress = [](TWapiDataFlow flow, qint64, qint64 soFar) {
                 return flow == dfReceiving && soFar > 0;
             };
         },
         fkCanceled},
        {"refused by the sink", [&](TWapiTransferSettings& settings) { settings.bodySink = &refusing; },
         fkGeneralError},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        (void)Run(u"/hello"_s);
        TWapiTransferSettings settings;
        each.breakOff(settings);
        const TWapiRun broken = Run(u"/big"_s, settings);
        EXPECT_EQ(broken.Failure().kind, each.kind);
        EXPECT_EQ(broken.lines.back().text, u"HTTP: Disconnect"_s);

        const TWapiRun next = Run(u"/hello"_s);
        EXPECT_EQ(next.Response().content, "Hello, Tandrel");
        EXPECT_EQ(next.ExactCount(kNew), 1);
        EXPECT_EQ(next.ExactCount(u"SSL: Session resumed"_s), 1);
    }
}

// libcurl keys a kept connection by its proxy too: the routing may change between exchanges (the
// connection settings), and a tunnel through a proxy never serves a direct request, nor the
// reverse. Each route keeps its own connection.
TEST_F(WapiConnectionPool, AConnectionServesOnlyTheRouteItWasMadeFor) {
    const TTestProxy proxy({});
    const auto through = [&proxy] {
        TWapiTransferSettings settings;
        settings.chooseProxy = [port = proxy.Port()](const QString&) {
            return std::optional<TWapiProxyServer>(TWapiProxyServer{u"127.0.0.1"_s, port});
        };
        return settings;
    };
    // tinyproxy logs each request it is sent: "Request (file descriptor 5): CONNECT host:port".
    const auto tunnels = [&proxy] { return proxy.Log().count(u"): CONNECT "_s); };

    EXPECT_EQ(Run(u"/hello"_s).ExactCount(kNew), 1);
    const qsizetype before = tunnels();

    const TWapiRun proxied = Run(u"/hello"_s, through());
    EXPECT_EQ(proxied.Response().content, "Hello, Tandrel");
    EXPECT_EQ(proxied.ExactCount(kNew), 1);
    const qsizetype afterFirstTunnel = tunnels();
    EXPECT_GT(afterFirstTunnel, before);

    const TWapiRun direct = Run(u"/hello"_s);
    EXPECT_EQ(direct.ExactCount(kReused), 1);
    EXPECT_TRUE(direct.HasLine(u"PROXY: not used"_s));

    const TWapiRun proxiedAgain = Run(u"/hello"_s, through());
    EXPECT_EQ(proxiedAgain.ExactCount(kReused), 1);
    EXPECT_EQ(tunnels(), afterFirstTunnel); // no new tunnel
}

// A session's first connection may be opened before its first exchange is ready: that exchange
// then uses it instead of a second one, and only where the route is direct.
TEST_F(WapiConnectionPool, TheFirstDirectExchangeUsesTheEarlyConnection) {
    const QString early = u"HTTP: Early connection used"_s;
    fPool->ConnectEarly(fServer->Url(u"/"_s), std::chrono::seconds(5));
    const TWapiRun first = Run(u"/hello"_s);
    EXPECT_EQ(first.Response().content, "Hello, Tandrel");
    EXPECT_EQ(first.ExactCount(early), 1);
    EXPECT_EQ(first.ExactCount(u"HTTP: Connect"_s), 1);
    EXPECT_TRUE(first.HasLine(u"SSL: VerifyPeer: Certificate:"_s)); // verified as any other
    EXPECT_EQ(Run(u"/hello"_s).ExactCount(kReused), 1);

    const TTestProxy proxy({});
    const auto pool = TWapiConnectionPool::Create();
    pool->ConnectEarly(fServer->Url(u"/"_s), std::chrono::seconds(5));
    TWapiTransferSettings settings;
    settings.connectionPool = pool;
    settings.chooseProxy = [port = proxy.Port()](const QString&) {
        return std::optional<TWapiProxyServer>(TWapiProxyServer{u"127.0.0.1"_s, port});
    };
    const TWapiRun proxied = RunTransfer(Get(fServer->Url(u"/hello"_s)), settings);
    EXPECT_EQ(proxied.Response().content, "Hello, Tandrel");
    EXPECT_EQ(proxied.ExactCount(early), 0);
    EXPECT_GT(proxy.Log().count(u"): CONNECT "_s), 0);
}

// Where the early connection failed, the exchange connects itself and fails as it would have
// without one.
TEST_F(WapiConnectionPool, ARefusedEarlyConnectionLeavesTheExchangeItsOwnFailure) {
    const QString url = u"http://127.0.0.1:%1/"_s.arg(UnusedLoopbackPort());
    fPool->ConnectEarly(url, std::chrono::seconds(5));
    TWapiTransferSettings settings;
    settings.connectionPool = fPool;
    const TWapiRun refused = RunTransfer(Get(url), settings);
    EXPECT_EQ(refused.Failure().kind, fkSocketError);
    EXPECT_EQ(refused.Failure().errorNumber, ECONNREFUSED);
    EXPECT_EQ(refused.ExactCount(u"HTTP: Early connection used"_s), 0);
}
