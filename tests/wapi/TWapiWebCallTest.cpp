/*
 * Runs web calls end to end against a shared local HTTPS server, throwaway raw socket servers and
 * loopback proxies, and checks each call's outcome type, its response and the text it writes to
 * the "Wapi" log. One server per suite serves the exchange routes plus a JSON login route, and it
 * records every request in a shared record that each test clears. Each test writes its log to a
 * file in its own temporary folder. LogLines reads that file back without times or certificate
 * serials, so expected lines can be written out in full. Requests are built with DirectConfig,
 * which routes without a proxy, and each is run by Execute on a new call object.
 */
#include "TWapiWebCall.h"

#include "../support/QtPrinters.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TPureLogFileWriter.h"
#include "TTestPki.h"
#include "TTestProxy.h"
#include "TTestRawServer.h"
#include "WapiTestSupport.h"

#include <cerrno>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Fixed credentials, so tests can check that the user name is sent and logged while "secret" never
// reaches the log; Copy wraps this same object rather than building a new one.
class TTestAuthorization final : public TWapiAuthorization {
public:
    QString UserName() const override { return u"user"_s; }
    QString Password() const override { return u"secret"_s; }
    YPureCopyable Copy() const override { return YPureCopyable(const_cast<TTestAuthorization*>(this)); }
};

// Direct routing with no proxy authorization sends the request straight to the server; the default
// TestConnection() trusts the test CA, while an empty TConnectionSettings makes the same HTTPS
// call an SSL error.
YWapiConfig DirectConfig(const TConnectionSettings& connection = TestConnection()) {
    auto config = PureNew<TWapiConfig>();
    config->SetProxy(PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr));
    config->SetConnection(connection);
    return config;
}

// The index of the first line from "from" on that starts with the prefix, -1 if none.
qsizetype IndexStarting(const QStringList& lines, const QString& prefix, qsizetype from = 0) {
    // A start at or past the end returns -1 at once. For example, with lines {"a", "#", "ab"},
    // prefix "a" and a start of 1, the result is 2.
    for (qsizetype index = from; index < lines.size(); ++index)
        if (lines[index].startsWith(prefix))
            return index;
    return -1;
}

// A new call per execution, so nothing set on an earlier call, such as its progress callback,
// carries over.
YWapiOutcome Execute(const YWapiRequest& request, const TWapiCallProgress& onProgress = {}) {
    return request->NewCall()->Execute(onProgress);
}

// The exchange routes and a login that answers JSON, over HTTPS with the trusted test CA; the
// "Wapi" log goes to a log file of the test's own at Info.
class WapiWebCall : public testing::Test {
protected:
    // Runs once for all tests: the server and the request record outlive each test, and the login
    // route records its request before answering so tests can read the body through fSeen->Last().
    static void SetUpTestSuite() {
        fSeen = new TSeenRequests;
        fServer = new TTestHttpServer(&TTestPki::Shared().server);
        AddExchangeRoutes(fServer->Routes(), *fSeen);
        fServer->Routes().Post("/login", [](const httplib::Request& request, httplib::Response& response) {
            fSeen->Add(request);
            response.set_content(R"({"Token":"t-1"})", "application/json; charset=utf-8");
        });
        fServer->Start();
    }
    // The server is deleted first, because its routes write into fSeen.
    static void TearDownTestSuite() {
        delete fServer;
        delete fSeen;
    }
    // Each test starts with an empty request record and a new log writer on a file in its own
    // folder, at Info level.
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        fSeen->Clear();
        WapiLog().SetWriter(PureNew<TPureLogFileWriter>(fFolder.filePath(u"Tandrel.log"_s), 0));
        WapiLog().SetLevel(llInfo);
    }
    // The writer is dropped so that no later logging goes into a folder QTemporaryDir deletes with
    // the fixture, and the level is reset because some tests raise it to Progress.
    void TearDown() override {
        WapiLog().SetWriter(nullptr);
        WapiLog().SetLevel(llInfo);
    }

    static YWapiRequest Get(const QString& url, const QString& id = {}) {
        return TWapiRequest::Create(wmGet, url, DirectConfig(), id);
    }

    // The log file's lines as "<level letter> <sender>: <message>", without their times; "#"
    // for a separator. The lines of a multi-line message are joined by CR LF again.
    QStringList LogLines() const {
        // EXPECT rather than ASSERT, since ASSERT cannot return from a function that returns a
        // value; a file that fails to open yields no lines.
        QFile file(fFolder.filePath(u"Tandrel.log"_s));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Captures the level letter, hours, minutes, seconds and milliseconds, and the text after
        // " | ".
        static const QRegularExpression head(uR"(^([EWNIPDT#]) (\d\d):(\d\d):(\d\d)\.(\d{3}) \| (.*)$)"_s);
        QStringList lines;
        QList<int> times; // milliseconds of the day
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u"\r\n"_s)) {
            const QRegularExpressionMatch match = head.match(line);
            // A line without the head continues the message before it and is joined back with CR
            // LF. Such a line is dropped when nothing comes before it. Each empty piece between
            // line breaks appends one bare CR LF.
            if (!match.hasMatch()) {
                if (!lines.isEmpty())
                    lines.back() += u"\r\n"_s + line;
                continue;
            }
            // Milliseconds of the day: for 01:02:03.004 this is ((1*60+2)*60+3)*1000+4 = 3723004.
            const int time = ((match.captured(2).toInt() * 60 + match.captured(3).toInt()) * 60 +
                              match.captured(4).toInt()) *
                                 1000 +
                             match.captured(5).toInt();
            // A line a second or more after the one before comes after five blank lines.
            const QString gap = u"\r\n"_s.repeated(5);
            // Five blank lines after a pause of at least 999 ms would appear as five trailing CR
            // LF on the earlier line, which would break exact comparisons, so they are cut off.
            if (!times.isEmpty() && time - times.back() >= 999 && lines.back().endsWith(gap))
                lines.back().chop(gap.size());
            times.append(time);
            // A separator keeps only its "#", whatever text follows it.
            lines.append(match.captured(1) == u"#" ? u"#"_s : match.captured(1) + u' ' + match.captured(6));
        }
        // The file's final line break splits off an empty piece, which appends one CR LF to the
        // last line.
        if (!lines.isEmpty() && lines.back().endsWith(u"\r\n"_s))
            lines.back().chop(2); // the file ends with a line break
        // Certificate serials differ from run to run, so each is replaced by "#" to match kCaLine
        // and kServerLine.
        static const QRegularExpression serial(u"Serial=[0-9A-F]+"_s);
        lines.replaceInStrings(serial, u"Serial=#"_s);
        return lines;
    }
    // Joined with LF, so contains() checks can search across all lines at once.
    QString LogText() const { return LogLines().join(u'\n'); }

    // One folder per test; it goes away with the fixture, together with its log file.
    QTemporaryDir fFolder;
    static TTestHttpServer* fServer;
    static TSeenRequests* fSeen;
};

// Null until SetUpTestSuite creates them.
TTestHttpServer* WapiWebCall::fServer = nullptr;
TSeenRequests* WapiWebCall::fSeen = nullptr;

// The certificate lines expected in the log for the test CA and the server, with the serial
// already masked as LogLines does.
const QString kCaLine =
    uR"(SSL: VerifyPeer: Certificate: Subject="O = Tandrel Tests, CN = Tandrel Test CA", Issuer="O = Tandrel Tests, CN = Tandrel Test CA", Serial=#)"_s;
const QString kServerLine =
    uR"(SSL: VerifyPeer: Certificate: Subject="O = Tandrel Tests, CN = 127.0.0.1", Issuer="O = Tandrel Tests, CN = Tandrel Test CA", Serial=#)"_s;

} // namespace

// The whole log at Info level is compared exactly. The Notice line for the call comes first, then
// the library, proxy and certificate lines, each tagged with the request id. The OpenSSL name and
// path are read from the backend itself, so the test does not depend on where OpenSSL is
// installed. Size=14 is the length of the hello body.
TEST_F(WapiWebCall, AtInfoLevelTheLogShowsTheRequestRoutingCertificatesAndOutcome) {
    const QString url = fServer->Url(u"/hello"_s);
    const YWapiOutcome outcome = Execute(Get(url, u"StartSession"_s));
    ASSERT_EQ(outcome->Type(), otSuccessHttpResponse);
    const TOpenSslBackend& backend = TOpenSSL::Backend();
    const QString sender = u"TWapiWebCall(StartSession): "_s;
    EXPECT_EQ(
        LogLines(),
        QStringList({
            u"#"_s,
            u"N "_s + sender + u"Execute Method=GET, Url="_s + url,
            u"I "_s + sender +
                u"OpenSSL loaded (%1 from \"%2\")"_s.arg(backend.cryptoLibraryName,
                                                         backend.cryptoLibraryPath),
            u"I "_s + sender + u"PROXY: not used"_s,
            u"I "_s + sender + kCaLine,
            u"I "_s + sender + kServerLine,
            u"#"_s,
            u"N "_s + sender +
                uR"(Outcome=<TWapiOutcome: Id="StartSession", Type=SuccessHttpResponse, Response=<TWapiResponse: Id="StartSession", Status=200:"OK", Content=<TPureData: Size=14, Preview=[Hello, Tandrel]>>>)"_s,
        }));
}

TEST_F(WapiWebCall, ResponsesAreClassifiedByStatusAndLength) {
    // A case with an empty reply asks the HTTPS server for path; any other case serves reply
    // verbatim from a raw server at "/".
    struct Case {
        const char* name;
        TWapiMethod method;
        QString path;     // on the HTTPS server, or
        QByteArray reply; // from a raw server
        TWapiOutcomeType type;
        int status;
        QByteArray content;
    };
    // Announces 10 bytes; appending "\r\n" and only nine bytes ends the body one short.
    const QByteArray nineOfTen = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n";
    const QList<Case> cases = {
        {"hello", wmGet, u"/hello"_s, {}, otSuccessHttpResponse, 200, "Hello, Tandrel"},
        {"401", wmGet, u"/status/401"_s, {}, otHttpAuthorizationError, 401, "status body 401"},
        {"407", wmGet, u"/status/407"_s, {}, otProxyAuthorizationError, 407, "status body 407"},
        {"404", wmGet, u"/status/404"_s, {}, otHttpError, 404, "status body 404"},
        {"500", wmGet, u"/status/500"_s, {}, otHttpError, 500, "status body 500"},
        {"ten redirects", wmGet, u"/redirect/10"_s, {}, otSuccessHttpResponse, 200, "arrived"},
        {"short body", wmGet, {}, nineOfTen + "\r\n012345678", otContentLengthMismatch, 200, "012345678"},
        {"short but chunked",
         wmGet,
         {},
         nineOfTen + "Transfer-Encoding: chunked\r\n\r\n9\r\n012345678\r\n0\r\n\r\n",
         otSuccessHttpResponse,
         200,
         "012345678"},
        // The connection ends the body before its announced end: cut short, whatever its encoding.
        {"short and encoded",
         wmGet,
         {},
         nineOfTen + "Content-Encoding: gzip\r\n\r\n012345678",
         otContentLengthMismatch,
         200,
         "012345678"},
        {"chunked without its last chunk",
         wmGet,
         {},
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n012345678\r\n",
         otContentLengthMismatch,
         200,
         "012345678"},
        {"head", wmHead, {}, nineOfTen + "\r\n", otSuccessHttpResponse, 200, {}},
        {"no content", wmGet, {}, "HTTP/1.1 204 No Content\r\n\r\n", otSuccessHttpResponse, 204, {}},
    };
    // A 10-byte announcement with chunked framing and a complete 9-byte chunk is a success, but a
    // chunked body missing its final zero chunk is cut short. A HEAD reply or a 204 with no body
    // is a success.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built only for raw cases and destroyed at the end of each pass, so each raw case gets
        // its own server.
        std::optional<TTestRawServer> raw;
        if (!c.reply.isEmpty())
            raw.emplace(c.reply, TTestRawServer::reClose);
        const QString url = raw ? raw->Url(u"/"_s) : fServer->Url(c.path);
        const YWapiOutcome outcome = Execute(TWapiRequest::Create(c.method, url, DirectConfig(), u"Id"_s));
        // ASSERT so that a wrong type stops the case before Response() is read; the outcome's Info
        // is printed to show why.
        ASSERT_EQ(outcome->Type(), c.type) << outcome->Info().toStdString();
        ASSERT_TRUE(outcome->Response());
        EXPECT_EQ(outcome->Response()->Status()->Code(), c.status);
        EXPECT_EQ(outcome->Response()->Content()->Bytes(), c.content);
        EXPECT_EQ(outcome->Response()->Id(), u"Id"_s);
        // Every outcome here, errors such as 404 included, ends the log with a separator and a
        // Notice line, and that line repeats Info word for word.
        EXPECT_EQ(LogLines().mid(LogLines().size() - 2),
                  QStringList({u"#"_s, u"N TWapiWebCall(Id): Outcome="_s + outcome->Info()}));
    }
}

// The settings travel with each request: calls of one process with and without the test CA, one
// after the other and both ways round, each get what their own settings trust.
TEST_F(WapiWebCall, EachCallTrustsWhatItsOwnConnectionSettingsTrust) {
    const QString url = fServer->Url(u"/hello"_s);
    // Two rounds, so each setting is tried both after the other and before it.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Execute(TWapiRequest::Create(wmGet, url, DirectConfig(TConnectionSettings()), {}))->Type(),
                  otSslError);
        EXPECT_EQ(Execute(TWapiRequest::Create(wmGet, url, DirectConfig(), {}))->Type(),
                  otSuccessHttpResponse);
    }
}

TEST_F(WapiWebCall, TheResponseKeepsTheFirstValueOfEachHeaderAndTheReasonPhrase) {
    // The raw reply sends one header twice in different case, and a content type in mixed case
    // with a quoted charset.
    TTestRawServer raw(
        "HTTP/1.1 203 Partly Trusted\r\nContent-Length: 2\r\nX-Twice: first\r\nx-twice: second\r\n"
        "Content-Type: Application/JSON; charset=\"UTF-8\"\r\n\r\n{}",
        TTestRawServer::reClose);
    const YWapiOutcome outcome = Execute(Get(raw.Url(u"/"_s)));
    ASSERT_EQ(outcome->Type(), otSuccessHttpResponse);
    const YWapiResponse& response = outcome->Response();
    EXPECT_EQ(response->Status()->Info(), u"203:\"Partly Trusted\""_s);
    // The lookup ignores case and returns the first value; the second is dropped.
    EXPECT_EQ(response->Headers()->Value(u"X-TWICE"_s), u"first"_s);
    EXPECT_EQ(response->Headers()->Value(u"content-length"_s), u"2"_s);
    // The media type and the charset both come back lower-case, and the quotes are gone.
    EXPECT_EQ(response->ContentType(), (TWapiContentType{u"application/json"_s, u"utf-8"_s}));
}

TEST_F(WapiWebCall, FailuresEndInTheirOutcomeAfterTheErrorLine) {
    // Only the stalled server needs short timeouts; on a loaded machine (or under the sanitizers)
    // eleven TLS handshakes may take longer than they allow.
    TConnectionSettings shortened = TestConnection();
    shortened.timeouts.connect = 500ms;
    shortened.timeouts.lowSpeedTime = 1s;
    shortened.timeouts.lowSpeedLimit = 100;
    // Sends 4 of the 100 announced bytes and then stalls; with the shortened settings this call
    // ends in a timeout.
    TTestRawServer stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123", TTestRawServer::reStall);
    struct Case {
        const char* name;
        QString url;
        TWapiOutcomeType type;
        QString errorLine;
        QString details; // of the outcome, after its type
    };
    // The redirect case sends /redirect/11, one more than the limit of 10. The refused case
    // connects over plain HTTP to a loopback port nothing listens on. The last case is a URL with
    // no host.
    const QList<Case> cases = {
        {"eleven redirects",
         fServer->Url(u"/redirect/11"_s),
         otRedirectLimitExceededError,
         u"ERROR: ERedirectLimitExceeded: Max redirect count (10) exceeded"_s,
         {}},
        {"refused", u"http://127.0.0.1:%1/"_s.arg(UnusedLoopbackPort()), otSocketError,
         u"ERROR: EWapiSocketError: Connection refused"_s,
         u", ErrorNumber=%1, ErrorMessage=\"Connection refused\""_s.arg(ECONNREFUSED)},
        {"stalled", stalled.Url(u"/"_s), otTimeoutError, u"ERROR: EWapiTimeoutError: "_s, {}},
        {"no URL", u"https://"_s, otGeneralError, u"ERROR: EWapiGeneralError: Invalid URL: https://"_s,
         u", ExceptionName=EWapiGeneralError, ErrorMessage=\"Invalid URL: https://\""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the stalled case gets the short timeouts, and it is chosen by its expected type.
        const YWapiConfig config = DirectConfig(c.type == otTimeoutError ? shortened : TestConnection());
        const YWapiOutcome outcome = Execute(TWapiRequest::Create(wmGet, c.url, config, {}));
        EXPECT_EQ(outcome->Type(), c.type);
        EXPECT_FALSE(outcome->Response());
        const QStringList lines = LogLines();
        // A failed call ends the log with three lines: a separator, a Warning error line and a
        // Warning outcome line. An empty request id leaves the sender without parentheses.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[lines.size() - 3], u"#"_s);
        EXPECT_TRUE(lines[lines.size() - 2].startsWith(u"W TWapiWebCall: "_s + c.errorLine))
            << lines[lines.size() - 2].toStdString();
        // Details are given only where they are fixed. The redirect and timeout cases check just
        // the type and the start of the error line.
        if (!c.details.isEmpty()) {
            EXPECT_EQ(outcome->Info(),
                      u"<TWapiOutcome: Type="_s + OutcomeTypeName(c.type) + c.details + u'>');
        }
        EXPECT_EQ(lines.back(), u"W TWapiWebCall: Outcome="_s + outcome->Info());
    }

    // Every redirect is logged after a separator, the eleventh as well.
    const QStringList lines = LogLines();
    const qsizetype eleventh =
        lines.indexOf(u"I TWapiWebCall: HTTP: Redirect(11) GET: "_s + fServer->Url(u"/redirect/0"_s));
    ASSERT_GE(eleventh, 1);
    EXPECT_EQ(lines[eleventh - 1], u"#"_s);
    EXPECT_EQ(lines.filter(u": HTTP: Redirect("_s).size(), 11);
}

TEST_F(WapiWebCall, CertificateFailuresAreTlsErrorsLoggedAfterTheCertificates) {
    const TTestPki& pki = TTestPki::Shared();
    // One server certificate is issued by a CA the test connection does not trust, and the other
    // is issued for a different host. Either one must fail verification.
    for (const TTestCertificate* certificate : {&pki.untrustedServer, &pki.otherHost}) {
        SCOPED_TRACE(certificate->certificateFile.toStdString());
        TTestHttpServer server(certificate);
        server.Routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("must not arrive", "text/plain");
        });
        server.Start();
        // Each pass creates a new writer on the test's log file before it calls.
        WapiLog().SetWriter(PureNew<TPureLogFileWriter>(fFolder.filePath(u"Tandrel.log"_s), 0));
        const YWapiOutcome outcome = Execute(Get(server.Url(u"/"_s)));
        EXPECT_EQ(outcome->Type(), otSslError);
        EXPECT_EQ(outcome->ExceptionName(), u"EWapiSslError"_s);
        const QStringList lines = LogLines();
        // IndexStarting finds the first match, so the first certificate line must come before the
        // first SSL error line.
        const qsizetype certificateLine = IndexStarting(lines, u"I TWapiWebCall: SSL: VerifyPeer: "_s);
        const qsizetype errorLine = IndexStarting(lines, u"W TWapiWebCall: ERROR: EWapiSslError: "_s);
        ASSERT_GE(certificateLine, 0) << lines.join(u'\n').toStdString();
        EXPECT_LT(certificateLine, errorLine);
        EXPECT_EQ(lines[errorLine], u"W TWapiWebCall: ERROR: EWapiSslError: "_s + outcome->ErrorMessage());
        // The technical lines say why without the log: the error, and for a chain that leads to
        // no trusted root, the verification's result with the issuer.
        const QStringList details = outcome->TechDetails()->ToStringList();
        ASSERT_FALSE(details.isEmpty());
        EXPECT_EQ(details[0], u"EWapiSslError: "_s + outcome->ErrorMessage());
        // The untrusted chain must name its issuer in the verification line, while the wrong host
        // must show up as the address in the error itself.
        if (certificate == &pki.untrustedServer) {
            const QString verification = details.value(1);
            EXPECT_TRUE(verification.startsWith(u"SSL: Verification: "_s)) << verification.toStdString();
            EXPECT_TRUE(verification.contains(u"issuer certificate"_s) ||
                        verification.contains(u"self-signed"_s))
                << verification.toStdString();
            EXPECT_TRUE(verification.endsWith(u"Issuer=\"O = Tandrel Tests, CN = Untrusted Test CA\""_s))
                << verification.toStdString();
        } else {
            EXPECT_TRUE(details[0].contains(u"127.0.0.1"_s))
                << "the host name checked: " << details[0].toStdString();
        }
    }
}

TEST_F(WapiWebCall, ProgressReportsTheAnnouncedTotalsAndTheCallbackCanCancel) {
    struct Report {
        TWapiDataFlow flow;
        qint64 total;
        qint64 soFar;
        bool operator==(const Report&) const = default;
    };
    QList<Report> reports;
    // 100 KiB, echoed back by the server, so the sent and received totals are both body.size() =
    // 102400.
    const QByteArray body(100 * 1024, 'b');
    const YWapiOutcome echoed = Execute(
        TWapiRequest::Create(wmPost, fServer->Url(u"/echo"_s), DataFromBytes(body), DirectConfig(), {}),
        [&](TWapiDataFlow flow, bool& cancel, qint64 total, qint64 soFar) {
            EXPECT_FALSE(cancel);
            reports.append({flow, total, soFar});
        });
    ASSERT_EQ(echoed->Type(), otSuccessHttpResponse);
    // Sending starts at 0 of the whole body and receiving ends at all of it; in between come at
    // least two more reports.
    ASSERT_GE(reports.size(), 4);
    EXPECT_EQ(reports.front(), (Report{dfSending, body.size(), 0}));
    EXPECT_EQ(reports.back(), (Report{dfReceiving, body.size(), body.size()}));

    reports.clear();
    // The first report already sets cancel. For this GET it is a receiving report with the
    // announced 256 KiB total and nothing received, and no further report follows.
    const YWapiOutcome canceled = Execute(Get(fServer->Url(u"/big"_s), u"Download"_s),
                                          [&](TWapiDataFlow flow, bool& cancel, qint64 total, qint64 soFar) {
                                              reports.append({flow, total, soFar});
                                              cancel = true;
                                          });
    EXPECT_EQ(canceled->Type(), otCallCanceled);
    EXPECT_EQ(reports, QList<Report>{(Report{dfReceiving, 256 * 1024, 0})});
    const QStringList lines = LogLines();
    // A cancel logs as a Warning error with the kind's name, and the outcome has no response.
    EXPECT_EQ(
        lines.mid(lines.size() - 3),
        QStringList(
            {u"#"_s, u"W TWapiWebCall(Download): ERROR: ECallCanceled: WapiWebCall canceled"_s,
             uR"(W TWapiWebCall(Download): Outcome=<TWapiOutcome: Id="Download", Type=CallCanceled>)"_s}));
}

TEST_F(WapiWebCall, ACallbackThatThrowsEndsInAGeneralErrorUnlessItIsNoStandardException) {
    const YWapiCall call = Get(fServer->Url(u"/hello"_s))->NewCall();
    // A standard exception from the callback becomes a general error. It carries the exception's
    // type name, and its message has CR LF folded into one space.
    const YWapiOutcome outcome = call->Execute(
        [](TWapiDataFlow, bool&, qint64, qint64) { throw std::runtime_error("progress\r\nfailed"); });
    EXPECT_EQ(outcome->Type(), otGeneralError);
    EXPECT_EQ(outcome->ExceptionName(), u"std::runtime_error"_s);
    EXPECT_EQ(outcome->ErrorMessage(), u"progress failed"_s);
    EXPECT_TRUE(LogText().contains(u"W TWapiWebCall: ERROR: std::runtime_error: progress failed"_s));

    // An exception of any other type, here an int, is not caught and leaves Execute.
    EXPECT_THROW((void)call->Execute([](TWapiDataFlow, bool&, qint64, qint64) { throw 42; }), int);
    // The callback of an earlier execution is gone.
    EXPECT_EQ(call->Execute({})->Type(), otSuccessHttpResponse);
}

TEST_F(WapiWebCall, RequestHeadersAndItsOwnAuthorizationGoOutAsTheRequestSays) {
    // The authorization comes from the config, while the headers come from the request.
    auto config = DirectConfig();
    config->SetAuthorization(PureNew<TTestAuthorization>());
    auto headers = PureNew<TWapiHeaders>();
    headers->SetValue(u"accept"_s, u"application/json"_s);
    headers->SetValue(u"Host"_s, u"evil.example"_s);
    headers->SetValue(u"X-Tandrel"_s, u"kept"_s);
    const YWapiOutcome outcome =
        Execute(TWapiRequest::Create(wmGet, fServer->Url(u"/auth"_s), headers, config, {}));
    ASSERT_EQ(outcome->Type(), otSuccessHttpResponse);
    EXPECT_EQ(outcome->Response()->Content()->Bytes(), "welcome");
    const TSeenRequests::TSeen seen = fSeen->Last();
    // The lower-case "accept" goes out as one "Accept" header. The Host set on the request is
    // replaced by the server's own address and port, and a default User-Agent is added.
    EXPECT_EQ(seen.headers.count("Accept"), 1u);
    EXPECT_EQ(seen.Header("Accept"), "application/json");
    EXPECT_EQ(seen.Header("User-Agent"), "Mozilla/5.0 (compatible; Wapi/1.0)");
    EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(fServer->Port()));
    EXPECT_EQ(seen.Header("X-Tandrel"), "kept");
    EXPECT_EQ(seen.Header("Authorization"), kBasicUserSecret);
    // The log names the user but never the password.
    EXPECT_TRUE(LogLines().contains(u"I TWapiWebCall: HTTP: BasicAuthorization: UserName=user"_s));
    EXPECT_FALSE(LogText().contains(u"secret"_s));
}

TEST_F(WapiWebCall, AtProgressLevelTheBytesOfEachDirectionAreLoggedWithPasswordsMasked) {
    WapiLog().SetLevel(llProgress);
    // The JSON body carries a password that must reach the server unchanged but never the log.
    const QByteArray body = R"({"UserId":"u","Password":"Jarni-Tani-2025"})";
    const YWapiOutcome outcome =
        Execute(TWapiRequest::Create(wmPost, fServer->Url(u"/login"_s), u"application/json"_s,
                                     DataFromBytes(body), DirectConfig(), u"Login"_s));
    ASSERT_EQ(outcome->Type(), otSuccessHttpResponse);
    EXPECT_EQ(fSeen->Last().body, body.toStdString()); // the server gets the real body
    const QStringList lines = LogLines();
    EXPECT_FALSE(lines.join(u'\n').contains(u"Jarni-Tani-2025"_s));

    const QString sender = u"P TWapiWebCall(Login): "_s;
    // "Sended" is matched exactly as the log spells it. Receiving is searched from the Sended line
    // on, so an earlier match cannot be taken.
    const qsizetype sending = lines.indexOf(sender + u"HTTP: Sending"_s);
    const qsizetype sended = IndexStarting(lines, sender + u"HTTP: Sended Size="_s);
    const qsizetype receiving = lines.indexOf(sender + u"HTTP: Receiving"_s, sended);
    const qsizetype received = IndexStarting(lines, sender + u"HTTP: Received Size="_s);
    const qsizetype outcomeLine = lines.indexOf(u"N TWapiWebCall(Login): Outcome="_s + outcome->Info());
    ASSERT_GT(sending, 0) << lines.join(u'\n').toStdString();
    // A separator comes before sending and before receiving. "Sended" comes right after "Sending",
    // and the outcome comes last.
    EXPECT_EQ(lines[sending - 1], u"#"_s);
    EXPECT_EQ(sended, sending + 1);
    EXPECT_EQ(lines[receiving - 1], u"#"_s);
    EXPECT_LT(sended, receiving);
    EXPECT_LT(receiving, received);
    EXPECT_LT(received, outcomeLine);
    EXPECT_TRUE(lines.contains(u"P TWapiWebCall(Login): HTTP: Connect"_s));

    // "Size=<bytes>" and the bytes as text: the request with its body masked, then the answer.
    static const QRegularExpression closing(uR"(^P [^:]+: HTTP: (Sended|Received) Size=(\d+)\r\n(.*)$)"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    QString sent;
    QString answer;
    for (const QString& line : lines) {
        const QRegularExpressionMatch block = closing.match(line);
        if (!block.hasMatch())
            continue;
        // Size counts the UTF-8 bytes of the text after the block's first line break.
        EXPECT_EQ(block.captured(2).toInt(), block.captured(3).toUtf8().size()) << line.toStdString();
        (block.captured(1) == u"Sended" ? sent : answer) += block.captured(3);
    }
    EXPECT_TRUE(sent.startsWith(u"POST /login HTTP/1.1\r\n"_s));
    // The password value is logged as asterisks, one per character, while the other fields stay as
    // sent.
    EXPECT_TRUE(sent.endsWith(u"\r\n\r\n{\"UserId\":\"u\",\"Password\":\"***************\"}"_s));
    EXPECT_TRUE(answer.startsWith(u"HTTP/1.1 200 OK\r\n"_s));
    EXPECT_TRUE(answer.endsWith(u"\r\n\r\n{\"Token\":\"t-1\"}"_s));
}

TEST_F(WapiWebCall, BytesThatAreNoUtf8AreLoggedAsAPreviewInLinesOf160) {
    WapiLog().SetLevel(llProgress);
    // 400 bytes of 0xff, which is not valid UTF-8, so the received bytes are logged as a preview.
    TTestRawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n" + QByteArray(400, '\xff'),
                       TTestRawServer::reClose);
    ASSERT_EQ(Execute(Get(raw.Url(u"/"_s)))->Type(), otSuccessHttpResponse);
    const QStringList received = LogLines().filter(u"HTTP: Received Size="_s);
    ASSERT_EQ(received.size(), 1);
    const QStringList preview = received.front().split(u"\r\n"_s).mid(1);
    // The number between "Size=" and the first CR.
    const qsizetype size = received.front().section(u"Size="_s, 1).section(u'\r', 0, 0).toInt();
    // Each byte that is not printable shows as a dot, line breaks included. "HTTP/1.1 200 OK" plus
    // two dots makes 17, the length header plus four dots makes 23, and the body adds 400, for 440
    // in all.
    EXPECT_EQ(preview.join(QString()), u"HTTP/1.1 200 OK..Content-Length: 400...."_s + QString(400, u'.'));
    EXPECT_EQ(size, preview.join(QString()).size());
    // 440 characters make lines of 160, 160 and 120; only the last line may be shorter.
    for (qsizetype line = 0; line + 1 < preview.size(); ++line)
        EXPECT_EQ(preview[line].size(), 160);
}

// A proxy demanding a login and one that does not, both real tinyproxies on loopback.
TEST_F(WapiWebCall, TheChosenProxyCarriesItsLoginAndRefusalsAreProxyAuthorizationErrors) {
    const TTestProxy open({std::nullopt, {fServer->Port()}});
    const TTestProxy guarded({TTestProxy::TLogin{u"user"_s, u"secret"_s}, {fServer->Port()}});
    // Routes through the given proxy on loopback and adds proxy authorization for the user only
    // when a password is given.
    auto through = [](const TTestProxy& proxy, const QString& password) {
        auto config = PureNew<TWapiConfig>();
        config->SetConnection(TestConnection());
        config->SetProxy(PureNew<TProxyConfig>(
            PureNew<TProxyCustomRouting>(u"127.0.0.1"_s, proxy.Port()),
            password.isEmpty() ? nullptr : PureNew<TProxyAuthorization>(u"user"_s, password)));
        return TWapiRequest::Create(wmGet, fServer->Url(u"/hello"_s), config, {});
    };
    struct Case {
        const char* name;
        const TTestProxy& proxy;
        QString password;
        TWapiOutcomeType type;
    };
    for (const Case& c : {Case{"open proxy", open, {}, otSuccessHttpResponse},
                          Case{"login", guarded, u"secret"_s, otSuccessHttpResponse},
                          Case{"no login", guarded, {}, otProxyAuthorizationError},
                          Case{"wrong login", guarded, u"wrong"_s, otProxyAuthorizationError}}) {
        SCOPED_TRACE(c.name);
        // Each case logs to its own file named after the case, which is read raw, times and " | "
        // included.
        WapiLog().SetWriter(
            PureNew<TPureLogFileWriter>(fFolder.filePath(u"%1.log"_s.arg(QLatin1StringView(c.name))), 0));
        const YWapiOutcome outcome = Execute(through(c.proxy, c.password));
        EXPECT_EQ(outcome->Type(), c.type) << outcome->Info().toStdString();
        QFile file(fFolder.filePath(u"%1.log"_s.arg(QLatin1StringView(c.name))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(
            log.contains(u" | TWapiWebCall: PROXY: Host=127.0.0.1, Port=%1\r\n"_s.arg(c.proxy.Port())));
        // The proxy's login line appears exactly when a password was given, and neither password
        // appears in the log.
        EXPECT_EQ(log.contains(u" | TWapiWebCall: PROXY: BasicAuthorization: UserName=user\r\n"_s),
                  !c.password.isEmpty());
        EXPECT_FALSE(log.contains(u"secret"_s));
        EXPECT_FALSE(log.contains(u"wrong"_s));
    }
}
