/*
 * Checks how a transfer ends when the exchange goes wrong: bodies cut short, refused or reset
 * connections, stalls, certificates that fail verification, a TLS backend that cannot load, and a
 * progress callback that throws. Most cases start a local server, either a raw one that plays a
 * fixed byte string and then ends the connection in the chosen way, or a TLS server with a given
 * certificate. Each case runs the request through RunTransfer and then reads the resulting
 * TWapiRun. The checks cover the failure's kind, system error number, message and exception name,
 * or the response fields and their classification, together with the logged lines.
 */
#include "../support/QtPrinters.h"
#include "TTestPki.h"
#include "TTestRawServer.h"
#include "WapiClassification.h"
#include "WapiTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds a request with only a method and URL: no headers, no body and no authorization.
TWapiTransferRequest Request(const QString& method, const QString& url) {
    return TWapiTransferRequest{method, url, {}, {}, std::nullopt};
}

} // namespace

// The headers' check compares only a plain, complete representation with its Content-Length;
// a body that the connection cut short (libcurl's partial file: fewer bytes than announced, or no
// last chunk) is incomplete whatever its headers say.
TEST(WapiExchangeFailure, ContentLengthIsCheckedOnlyForPlainCompleteBodies) {
    // The response's received count is checked against bytesReceived and the content size alike.
    // mismatch is the verdict of WapiContentLengthMismatch alone and cutShort is the transfer's
    // own flag. Classification expects scContentLengthMismatch when either one is set.
    struct Case {
        const char* name;
        QString method;
        QByteArray reply;
        int status;
        qint64 received;
        bool mismatch; // by the headers' check
        bool cutShort;
    };
    // For example, "short" announces 10 bytes, sends 9 and closes, so both flags are set.
    // "chunked" announces 10 bytes but sends one complete 9-byte chunk plus the last chunk, so
    // neither flag is set. "partial" sends a 206 with 9 of 10 bytes: that is cut short, but the
    // headers' check does not count it as a mismatch. HEAD and 204 carry no body at all.
    const QList<Case> cases = {
        {"complete", u"GET"_s, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", 200, 10, false,
         false},
        {"short", u"GET"_s, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n012345678", 200, 9, true, true},
        {"chunked", u"GET"_s,
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: "
         "chunked\r\n\r\n9\r\n012345678\r\n0\r\n\r\n",
         200, 9, false, false},
        {"chunked without its last chunk", u"GET"_s,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n012345678\r\n", 200, 9, false, true},
        {"gzip", u"GET"_s, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Encoding: gzip\r\n\r\n012345678",
         200, 9, false, true},
        {"partial", u"GET"_s, "HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\n\r\n012345678", 206, 9,
         false, true},
        {"partial and whole", u"GET"_s,
         "HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\n\r\n0123456789", 206, 10, false, false},
        {"head", u"HEAD"_s, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", 200, 0, false, false},
        {"no content", u"GET"_s, "HTTP/1.1 204 No Content\r\n\r\n", 204, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // reClose makes the server close after the reply, so the close is what ends a body that
        // has no length of its own.
        TTestRawServer server(c.reply, TTestRawServer::reClose);
        const TWapiRun run = RunTransfer(Request(c.method, server.Url(u"/"_s)));
        const TWapiTransferResponse& response = run.Response();
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.bytesReceived, c.received);
        EXPECT_EQ(response.content.size(), c.received);
        EXPECT_EQ(response.bodyCutShort, c.cutShort);
        EXPECT_EQ(WapiContentLengthMismatch(c.method, response), c.mismatch);
        EXPECT_EQ(WapiClassifyResponse(c.method, response),
                  c.mismatch || c.cutShort ? scContentLengthMismatch : scSuccess);
    }
}

// A port with no listener gives ECONNREFUSED. No "HTTP: Connect" line is logged, because that line
// comes only after a connection is made.
TEST(WapiExchangeFailure, RefusedAndResetConnectionsAreSocketErrorsWithTheSystemNumber) {
    const TWapiRun refused =
        RunTransfer(Request(u"GET"_s, u"http://127.0.0.1:%1/"_s.arg(UnusedLoopbackPort())));
    EXPECT_EQ(refused.Failure().kind, fkSocketError);
    EXPECT_EQ(refused.Failure().errorNumber, ECONNREFUSED);
    EXPECT_EQ(refused.Failure().message, u"Connection refused"_s);
    EXPECT_EQ(refused.Failure().exceptionName, u"EWapiSocketError"_s);
    EXPECT_EQ(refused.ExactIndex(u"HTTP: Connect"_s), -1);

    // With no reply bytes and reReset, the server's reset is what the client sees first.
    TTestRawServer server("", TTestRawServer::reReset);
    const TWapiRun reset = RunTransfer(Request(u"GET"_s, server.Url(u"/"_s)));
    EXPECT_EQ(reset.Failure().kind, fkSocketError);
    EXPECT_EQ(reset.Failure().errorNumber, ECONNRESET);
    EXPECT_EQ(reset.Failure().message, u"Connection reset by peer"_s);
}

TEST(WapiExchangeFailure, StalledExchangesEndInATimeout) {
    // libcurl averages the speed over several seconds: a limit above what the stalled reply
    // brings ends it after the low-speed time.
    TWapiTransferSettings settings;
    // 100 bytes per second over 1 s is more than the stalled reply's 4 body bytes can reach, so
    // the low-speed rule ends the transfer after about a second.
    settings.timeouts.lowSpeedTime = 1s;
    settings.timeouts.lowSpeedLimit = 100;
    // The 500 ms connect limit matters only for the full-queue listener further down.
    settings.timeouts.connect = 500ms;
    for (const auto ending : {TTestRawServer::reStall, TTestRawServer::reSilent}) {
        SCOPED_TRACE(ending);
        // The reply announces 100 bytes but sends 4, so the client keeps waiting for the rest.
        TTestRawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123", ending);
        const TWapiRun run = RunTransfer(Request(u"GET"_s, server.Url(u"/"_s)), settings);
        EXPECT_EQ(run.Failure().kind, fkTimeout);
        EXPECT_EQ(run.Failure().exceptionName, u"EWapiTimeoutError"_s);
    }

    // A listener whose queue is full drops further connection attempts: the connect time-out ends them.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero so that bind picks a free one, and getsockname reads it back into
    // address for the connects and the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    // A backlog of 0 keeps the accept queue as small as the system allows, and this listener never
    // accepts anything.
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    QList<int> queued;
    // Two non-blocking connects fill the queue. Their results are ignored because a non-blocking
    // connect normally returns while it is still in progress.
    for (int attempt = 0; attempt < 2; ++attempt) {
        queued.append(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), length);
    }
    const TWapiRun unanswered =
        RunTransfer(Request(u"GET"_s, u"http://127.0.0.1:%1/"_s.arg(ntohs(address.sin_port))), settings);
    EXPECT_EQ(unanswered.Failure().kind, fkTimeout);
    // The sockets are closed only after the transfer, so the queue stays full while it runs.
    for (int socket : queued)
        ::close(socket);
    ::close(listener);
}

// One certificate comes from an untrusted CA and the other names a different host. In both cases
// the presented certificate is still logged as a VerifyPeer line before the handshake fails. No
// "HTTP: Connect" line follows, and the route's body is never fetched.
TEST(WapiExchangeFailure, UntrustedOrMisnamedCertificatesAreTlsErrorsAfterTheCertificateLines) {
    const TTestPki& pki = TTestPki::Shared();
    struct Case {
        const TTestCertificate* certificate;
        QString verifiedLine;
    };
    for (
        const Case& c :
        {Case{
             &pki.untrustedServer,
             u"SSL: VerifyPeer: Certificate: Subject=\"O = Tandrel Tests, CN = 127.0.0.1\", Issuer=\"O = Tandrel Tests, CN = Untrusted Test CA\""_s},
         Case{
             &pki.otherHost,
             u"SSL: VerifyPeer: Certificate: Subject=\"O = Tandrel Tests, CN = other.tandrel.invalid\", Issuer=\"O = Tandrel Tests, CN = Tandrel Test CA\""_s}}) {
        SCOPED_TRACE(c.verifiedLine.toStdString());
        TTestHttpServer server(c.certificate);
        server.Routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("must not arrive", "text/plain");
        });
        server.Start();
        const TWapiRun run = RunTransfer(Request(u"GET"_s, server.Url(u"/"_s)));
        EXPECT_EQ(run.Failure().kind, fkSslError);
        EXPECT_EQ(run.Failure().exceptionName, u"EWapiSslError"_s);
        EXPECT_FALSE(run.Failure().message.isEmpty());
        // On failure, every logged line is printed to help diagnosis.
        EXPECT_TRUE(run.HasLine(c.verifiedLine)) << run.Texts().join(u'\n').toStdString();
        EXPECT_EQ(run.ExactIndex(u"HTTP: Connect"_s), -1);
    }
}

TEST(WapiExchangeFailure, AMissingTlsBackendIsALoadLibraryErrorBeforeAnyConnection) {
    TWapiTransferSettings settings;
    // The backend reports that it failed to load. Its last member lists the library and symbol
    // that appear, joined by ", ", in the failure message.
    settings.tlsBackend = [] {
        return TOpenSslBackend{false, {}, {}, {u"libcrypto.so.3"_s, u"SSL_CTX_new"_s}};
    };
    bool proxyAsked = false;
    // proxyAsked shows that the load failure ends the call before proxy routing is consulted.
    settings.chooseProxy = [&](const QString&) {
        proxyAsked = true;
        return std::optional<TWapiProxyServer>();
    };
    const TWapiRun run = RunTransfer(Request(u"GET"_s, u"https://127.0.0.1:1/"_s), settings);
    EXPECT_EQ(run.Failure().kind, fkLoadLibrary);
    EXPECT_EQ(run.Failure().exceptionName, u"ELoadOpenSslError"_s);
    EXPECT_EQ(run.Failure().message, u"Cannot load OpenSSL libraries (libcrypto.so.3, SSL_CTX_new)"_s);
    EXPECT_FALSE(proxyAsked);
}

// TWapiTransfer is used directly, not through RunTransfer, so the callback's exception can be
// caught from Perform. The last logged line shows that the disconnect happened before the
// exception left Perform.
TEST(WapiExchangeFailure, ACallbackExceptionLeavesPerformAfterTheConnectionIsClosed) {
    TTestRawServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", TTestRawServer::reClose);
    TWapiTransferSettings settings;
    settings.onProgress = [](TWapiDataFlow, qint64, qint64) -> bool {
        throw std::runtime_error("from the callback");
    };
    QStringList lines;
    settings.onLine = [&](TPureLogLevel, bool, const QString& line) { lines.append(line); };
    TWapiTransfer transfer(Request(u"GET"_s, server.Url(u"/"_s)), settings);
    EXPECT_THROW((void)transfer.Perform(), std::runtime_error);
    EXPECT_EQ(lines.back(), u"HTTP: Disconnect"_s);
}
