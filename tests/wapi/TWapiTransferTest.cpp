/*
 * Checks single exchanges against the secure test server from TSecureServerTest and against raw
 * scripted servers. The covered behaviour includes the response fields and the order of logged
 * lines, progress reports and cancellation, and the redirect limit together with its rules for
 * method and scheme. It also covers error statuses and their classification, which request headers
 * replace or drop, the masked wire trace, keeping credentials with their origin, and ignoring
 * proxy variables from the environment. The last test sends a 24 MiB body either to a sink that
 * takes it as it arrives or into memory, where the 16 MiB limit refuses it.
 */
#include "../support/QtPrinters.h"
#include "TTestRawServer.h"
#include "WapiClassification.h"
#include "WapiTestSupport.h"

#include <limits>

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a request with an optional body and no headers or authorization.
TWapiTransferRequest Request(const QString& method, const QString& url, QByteArray content = {}) {
    return TWapiTransferRequest{method, url, {}, std::move(content), std::nullopt};
}

// Gives each test the shared secure server (fServer) and its request record (fSeen).
class WapiExchange : public TSecureServerTest {};

} // namespace

TEST_F(WapiExchange, SuccessBringsTheResponseAndLogsTheVerifiedChain) {
    const TWapiRun run = RunTransfer(Request(u"GET"_s, fServer->Url(u"/hello"_s)));
    const TWapiTransferResponse& response = run.Response();
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.statusText, u"OK"_s);
    EXPECT_EQ(response.content, "Hello, Tandrel");
    EXPECT_EQ(response.contentLength, 14);
    EXPECT_EQ(response.bytesReceived, 14);
    EXPECT_EQ(response.contentType, u"text/plain"_s);
    // The header lookup ignores case: "content-LENGTH" finds the Content-Length value 14.
    EXPECT_EQ(response.HeaderValue(u"content-LENGTH"), u"14"_s);
    EXPECT_EQ(WapiClassifyResponse(u"GET", response), scSuccess);

    // The lines in the order of the exchange: backend, routing, handshake, connection.
    const qsizetype loaded = run.LineIndex(u"OpenSSL loaded (libcrypto"_s);
    const qsizetype proxy = run.LineIndex(u"PROXY: not used"_s);
    const qsizetype caLine = run.LineIndex(
        u"SSL: VerifyPeer: Certificate: Subject=\"O = Tandrel Tests, CN = Tandrel Test CA\", Issuer=\"O = Tandrel Tests, CN = Tandrel Test CA\", Serial="_s);
    const qsizetype connect = run.ExactIndex(u"HTTP: Connect"_s);
    ASSERT_GE(loaded, 0) << run.Texts().join(u'\n').toStdString();
    EXPECT_LT(loaded, proxy);
    EXPECT_LT(proxy, caLine);
    EXPECT_LT(caLine, connect);
    EXPECT_TRUE(run.lines[loaded].text.contains(u" from \"/"_s));
    EXPECT_EQ(run.lines[caLine].level, llInfo);
    EXPECT_EQ(run.lines[connect].level, llProgress);
    EXPECT_EQ(run.lines.back().text, u"HTTP: Disconnect"_s);
    static const QRegularExpression serverLine(
        uR"(^SSL: VerifyPeer: Certificate: Subject="O = Tandrel Tests, CN = 127\.0\.0\.1", Issuer="O = Tandrel Tests, CN = Tandrel Test CA", Serial=[0-9A-F]+$)"_s);
    // The server certificate's line must come right after the CA line. Its serial is matched as
    // upper-case hex.
    EXPECT_EQ(run.Texts().indexOf(serverLine), caLine + 1);
    EXPECT_TRUE(run.HasLine(u"SSL: TLSv1."_s)); // the TLS layer's status texts
}

TEST_F(WapiExchange, ProgressAnnouncesTheTotalOfEachDirectionAndCountsUp) {
    // The 100 KiB body is echoed back, so both directions report the same total.
    const QByteArray body(100 * 1024, 'b');
    const TWapiRun run = RunTransfer(Request(u"POST"_s, fServer->Url(u"/echo"_s), body));
    ASSERT_EQ(run.Response().content, body);
    // Progress reports are (direction, total, done) tuples. At least four are expected: the start
    // and end of each direction.
    ASSERT_GE(run.progress.size(), 4);
    const qint64 total = body.size();
    EXPECT_EQ(run.progress.front(), std::make_tuple(dfSending, total, qint64(0)));
    EXPECT_EQ(run.progress.back(), std::make_tuple(dfReceiving, total, total));
    const auto receivingBegins =
        std::find(run.progress.begin(), run.progress.end(), std::make_tuple(dfReceiving, total, qint64(0)));
    ASSERT_NE(receivingBegins, run.progress.end());
    // Sending has to report total/total right before the receiving side starts at 0.
    EXPECT_EQ(*(receivingBegins - 1), std::make_tuple(dfSending, total, total));
    // Counts never fall within one direction. A change of direction may start again from 0.
    for (auto report = run.progress.begin() + 1; report != run.progress.end(); ++report) {
        if (std::get<0>(*report) == std::get<0>(*(report - 1))) {
            EXPECT_GE(std::get<2>(*report), std::get<2>(*(report - 1)));
        }
    }
}

TEST_F(WapiExchange, CancellingOnTheFirstReportEndsTheCall) {
    TWapiTransferSettings settings;
    // Returning true from onProgress cancels the call.
    settings.onProgress = [](TWapiDataFlow, qint64, qint64) { return true; };
    const TWapiRun run = RunTransfer(Request(u"GET"_s, fServer->Url(u"/big"_s)), settings);
    const TWapiTransferFailure& failure = run.Failure();
    EXPECT_EQ(failure.kind, fkCanceled);
    EXPECT_EQ(failure.exceptionName, u"ECallCanceled"_s);
    EXPECT_EQ(failure.message, u"WapiWebCall canceled"_s);
    ASSERT_EQ(run.progress.size(), 1);
    // The only report is the first one: receiving, with /big's announced 256 KiB total and 0 done.
    // This shows that cancellation takes effect at once.
    EXPECT_EQ(run.progress.front(), std::make_tuple(dfReceiving, qint64(256 * 1024), qint64(0)));
}

TEST_F(WapiExchange, TenRedirectsAreFollowedAndTheEleventhFails) {
    // /redirect/N points to /redirect/N-1. Starting at 10 gives 10 hops that end at /redirect/0,
    // and the first hop logs /redirect/9.
    const TWapiRun ten = RunTransfer(Request(u"GET"_s, fServer->Url(u"/redirect/10"_s)));
    EXPECT_EQ(ten.Response().content, "arrived");
    EXPECT_EQ(ten.Response().url, fServer->Url(u"/redirect/0"_s));
    EXPECT_EQ(ten.CountLines(u"HTTP: Redirect("_s), 10);
    const TWapiRun::TLine& first = ten.lines[ten.LineIndex(u"HTTP: Redirect("_s)];
    EXPECT_EQ(first.text, u"HTTP: Redirect(1) GET: "_s + fServer->Url(u"/redirect/9"_s));
    EXPECT_EQ(first.level, llInfo);
    EXPECT_TRUE(first.separate);
    EXPECT_EQ(ten.ExactCount(u"HTTP: Connect"_s), 1); // one kept-alive connection for the chain

    // The record is cleared so that the count of 11 covers only the next run.
    fSeen->Clear();
    const TWapiRun eleven = RunTransfer(Request(u"GET"_s, fServer->Url(u"/redirect/11"_s)));
    const TWapiTransferFailure& failure = eleven.Failure();
    EXPECT_EQ(failure.kind, fkRedirectLimitExceeded);
    EXPECT_EQ(failure.exceptionName, u"ERedirectLimitExceeded"_s);
    EXPECT_EQ(failure.message, u"Max redirect count (10) exceeded"_s);
    // All 11 redirects are logged, including the one to /redirect/0. The server sees 11 requests,
    // /redirect/11 down to /redirect/1, because the limit stops the call before the last location
    // is requested.
    EXPECT_EQ(eleven.CountLines(u"HTTP: Redirect("_s), 11);
    EXPECT_TRUE(eleven.HasLine(u"HTTP: Redirect(11) GET: "_s + fServer->Url(u"/redirect/0"_s)));
    EXPECT_EQ(fSeen->All().size(), 11u); // the eleventh location is not requested
}

TEST_F(WapiExchange, ARedirectFromHttpsToPlainHttpIsRefused) {
    // The redirect to plain HTTP is refused before any connection is made, so only the first
    // connect is logged.
    const TWapiRun run = RunTransfer(Request(u"GET"_s, fServer->Url(u"/downgrade"_s)));
    const TWapiTransferFailure& failure = run.Failure();
    EXPECT_EQ(failure.kind, fkGeneralError);
    EXPECT_EQ(failure.message, u"Redirect from HTTPS to \"http://127.0.0.1:9/echo\" refused"_s);
    EXPECT_EQ(run.ExactCount(u"HTTP: Connect"_s), 1); // the plain address is never contacted
}

TEST_F(WapiExchange, SeeOtherSwitchesToGetWithoutBodyOtherRedirectsKeepTheMethod) {
    struct Case {
        QString path;
        std::string method;
        std::string body;
    };
    // /see-other turns the POST into a GET without a body. /temporary keeps POST and its body.
    // Both redirect lines name POST, the method of the request being redirected.
    for (const Case& c : {Case{u"/see-other"_s, "GET", ""}, Case{u"/temporary"_s, "POST", "the body"}}) {
        SCOPED_TRACE(c.path.toStdString());
        fSeen->Clear();
        const TWapiRun run = RunTransfer(Request(u"POST"_s, fServer->Url(c.path), "the body"));
        EXPECT_EQ(run.Response().statusCode, 200);
        EXPECT_EQ(run.Response().method.toStdString(), c.method);
        EXPECT_TRUE(run.HasLine(u"HTTP: Redirect(1) POST: "_s + fServer->Url(u"/echo"_s)));
        const TSeenRequests::TSeen echoed = fSeen->Last();
        EXPECT_EQ(echoed.path, "/echo");
        EXPECT_EQ(echoed.method, c.method);
        EXPECT_EQ(echoed.body, c.body);
    }
}

// Error statuses still arrive as responses with their bodies. 401 and 407 get their own classes,
// and any other error status is scHttpError.
TEST_F(WapiExchange, ErrorStatusesArriveAsResponsesWithTheirBodies) {
    struct Case {
        int status;
        QString text;
        TWapiStatusClass expected;
    };
    for (const Case& c :
         {Case{401, u"Unauthorized"_s, scHttpAuthorizationError},
          Case{407, u"Proxy Authentication Required"_s, scProxyAuthorizationError},
          Case{404, u"Not Found"_s, scHttpError}, Case{500, u"Internal Server Error"_s, scHttpError}}) {
        SCOPED_TRACE(c.status);
        const TWapiRun run = RunTransfer(Request(u"GET"_s, fServer->Url(u"/status/%1"_s.arg(c.status))));
        const TWapiTransferResponse& response = run.Response();
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.statusText, c.text);
        EXPECT_EQ(response.content, "status body " + QByteArray::number(c.status));
        EXPECT_EQ(WapiClassifyResponse(u"GET", response), c.expected);
    }
}

TEST_F(WapiExchange, RequestHeadersReplaceAcceptAndUserAgentButNotTheClientsOwn) {
    TWapiTransferRequest request = Request(u"GET"_s, fServer->Url(u"/echo"_s));
    // Accept is given in lower case and still replaces the default, as the single Accept header
    // shows. The supplied Host and Content-Length are not sent: Host stays the real server
    // address, and this GET carries no length.
    request.headers = {{u"accept"_s, u"application/json"_s},
                       {u"User-Agent"_s, u"Mozilla/5.0 (compatible; Wapi/1.0)"_s},
                       {u"Host"_s, u"evil.example"_s},
                       {u"Content-Length"_s, u"999"_s},
                       {u"X-Tandrel"_s, u"kept"_s}};
    ASSERT_EQ(RunTransfer(request).Response().statusCode, 200);
    const TSeenRequests::TSeen seen = fSeen->Last();
    EXPECT_EQ(seen.headers.count("Accept"), 1u);
    EXPECT_EQ(seen.Header("Accept"), "application/json");
    EXPECT_EQ(seen.Header("User-Agent"), "Mozilla/5.0 (compatible; Wapi/1.0)");
    EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(fServer->Port()));
    EXPECT_FALSE(seen.Has("Content-Length"));
    EXPECT_EQ(seen.Header("X-Tandrel"), "kept");

    // Without headers of its own a request carries none of libcurl's defaults either.
    ASSERT_EQ(RunTransfer(Request(u"POST"_s, fServer->Url(u"/echo"_s), "{}")).Response().statusCode, 200);
    const TSeenRequests::TSeen bare = fSeen->Last();
    EXPECT_FALSE(bare.Has("Accept"));
    EXPECT_FALSE(bare.Has("User-Agent"));
    EXPECT_FALSE(bare.Has("Content-Type"));
    EXPECT_FALSE(bare.Has("Expect"));
    EXPECT_EQ(bare.Header("Content-Length"), "2");
}

TEST_F(WapiExchange, WireTraceShowsBothDirectionsWithCredentialsMasked) {
    TWapiTransferRequest request = Request(u"POST"_s, fServer->Url(u"/auth"_s), R"({"UserId":"u"})");
    request.headers = {{u"Content-Type"_s, u"application/json"_s}};
    // The credentials are logged by user name only, and the password never appears in the logged
    // lines.
    request.authorization = TWapiCredentials{u"user"_s, u"secret"_s};
    const TWapiRun run = RunTransfer(request);
    EXPECT_EQ(run.Response().content, "welcome");
    EXPECT_TRUE(run.HasLine(u"HTTP: BasicAuthorization: UserName=user"_s));
    EXPECT_FALSE(run.Texts().join(u'\n').contains(u"secret"_s));

    EXPECT_TRUE(run.sent.startsWith("POST /auth HTTP/1.1\r\n"));
    // In the wire trace the Authorization value is replaced by 16 asterisks, and the encoded
    // credentials are absent. The body still appears whole at the end.
    EXPECT_TRUE(run.sent.contains(QByteArray("Authorization: Basic " + QByteArray(16, '*') + "\r\n")));
    EXPECT_FALSE(run.sent.contains("dXNlcjpzZWNyZXQ="));
    EXPECT_TRUE(run.sent.endsWith(R"({"UserId":"u"})"));
    EXPECT_TRUE(run.received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(run.received.endsWith("\r\n\r\nwelcome"));
}

TEST_F(WapiExchange, CredentialsStayWithTheirOrigin) {
    TWapiTransferRequest request = Request(u"GET"_s, fServer->Url(u"/elsewhere"_s));
    request.authorization = TWapiCredentials{u"user"_s, u"secret"_s};
    const TWapiRun run = RunTransfer(request);
    EXPECT_EQ(run.Response().url, fServer->UrlFor(u"localhost"_s, u"/echo"_s));
    const std::vector<TSeenRequests::TSeen> seen = fSeen->All();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Authorization"), kBasicUserSecret);
    EXPECT_FALSE(seen[1].Has("Authorization"));
}

TEST_F(WapiExchange, ProxyVariablesOfTheEnvironmentAreIgnored) {
    // Every proxy variable points to an unused port. If any of them were honoured, the request
    // would fail.
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(UnusedLoopbackPort());
    const QList<const char*> names = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : names)
        qputenv(name, deadProxy);
    const TWapiRun run = RunTransfer(Request(u"GET"_s, fServer->Url(u"/hello"_s)));
    // The variables are unset right after the run, so later tests and this test's checks run
    // without them.
    for (const char* name : names)
        qunsetenv(name);
    EXPECT_EQ(run.Response().statusCode, 200);
}

// A file's body goes to its sink as it arrives and arrives there as sent, whole or cut short;
// without a sink a body over 16 MiB ends the exchange instead of growing the memory without bound.
TEST(WapiLargeBody, GoesToTheSinkIntactOrIsRefusedInMemory) {
    // 24 << 20 is 25165824 bytes, filled with a pattern that depends on the index, so any lost or
    // reordered byte shows in the comparison.
    QByteArray body(24 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + i / 4096);
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nETag: \"v1\"\r\n\r\n";
    // Begin must run once with the status and a header lookup. Write appends each chunk and
    // refuses once the total passes refuseAfter, which by default never happens.
    struct TCollector final : TWapiBodySink {
        bool Begin(int statusCode, const TWapiHeaderLookup& header) override {
            ++begun;
            status = statusCode;
            etag = header(u"etag");
            return true;
        }
        bool Write(QByteArrayView bytes) override {
            collected.append(bytes);
            return collected.size() <= refuseAfter;
        }
        int begun = 0;
        int status = 0;
        QString etag;
        QByteArray collected;
        qsizetype refuseAfter = std::numeric_limits<qsizetype>::max();
    };
    struct Case {
        const char* name;
        qsizetype sent;
    };
    // The cut-short case sends (17 << 20) + 123 = 17825915 bytes. That is more than the 16 MiB
    // memory limit, which does not apply when a sink is used.
    for (const Case& c : {Case{"whole", body.size()}, Case{"cut short", (17 << 20) + 123}}) {
        SCOPED_TRACE(c.name);
        TTestRawServer server(head + body.first(c.sent), TTestRawServer::reClose);
        TCollector sink;
        TWapiTransferSettings settings;
        settings.bodySink = &sink;
        const TWapiRun run = RunTransfer(Request(u"GET"_s, server.Url(u"/"_s)), settings);
        const TWapiTransferResponse& response = run.Response();
        EXPECT_EQ(response.contentLength, body.size());
        EXPECT_EQ(response.bytesReceived, c.sent);
        // With a sink the body goes only to the sink, so content stays empty while bytesReceived
        // counts what arrived.
        EXPECT_TRUE(response.content.isEmpty());
        EXPECT_EQ(sink.begun, 1);
        EXPECT_EQ(sink.status, 200);
        EXPECT_EQ(sink.etag, u"\"v1\""_s);
        EXPECT_TRUE(sink.collected == body.first(c.sent));
    }
    {
        SCOPED_TRACE("in memory");
        TTestRawServer server(head + body, TTestRawServer::reClose);
        const TWapiRun run = RunTransfer(Request(u"GET"_s, server.Url(u"/"_s)));
        EXPECT_EQ(run.Failure().kind, fkGeneralError);
        EXPECT_EQ(run.Failure().exceptionName, u"EWapiReplyTooLong"_s);
        // Without a sink the 24 MiB body exceeds 16777216 (16 << 20) bytes and ends the exchange.
        EXPECT_EQ(run.Failure().message, u"Reply longer than 16777216 bytes"_s);
    }
    {
        SCOPED_TRACE("refused by the sink");
        TTestRawServer server(head + body, TTestRawServer::reClose);
        TCollector sink;
        // Write refuses once more than 1048576 bytes are collected. The 2 MiB check shows that the
        // transfer stopped soon after the refusal.
        sink.refuseAfter = 1 << 20;
        TWapiTransferSettings settings;
        settings.bodySink = &sink;
        const TWapiRun run = RunTransfer(Request(u"GET"_s, server.Url(u"/"_s)), settings);
        EXPECT_EQ(run.Failure().exceptionName, u"EWapiBodySinkError"_s);
        EXPECT_LT(sink.collected.size(), 2 << 20) << "the transfer stopped at the refusal";
    }
}
