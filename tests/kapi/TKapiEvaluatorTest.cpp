/*
 * Checks how TKapiEvaluator turns the outcome of a web call into the object the session works
 * with. That object is a JSON reply, downloaded data, the shared cancel marker, a server error
 * record, or a friendly error with a title, an HTML solution and technical lines. The helpers
 * build a POST request and a response, and the outcome evaluates itself against an evaluator made
 * for one response kind and one edition. This lets the same outcome be checked for both editions
 * and kinds. The file also checks the edition addresses, the advice that ends most solutions, and
 * FriendlyErrorOf, which maps server error identifiers to friendly errors per operation.
 */
#include "TKapiEvaluator.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "KapiEndpoints.h"
#include "KapiErrors.h"
#include "KapiExpectedTexts.h"
#include "KapiTestLog.h"
#include "TKapiCallCanceled.h"
#include "TKapiFriendlyError.h"
#include "TKapiKelvoError.h"
#include "TKapiReply.h"
#include "TProxyCustomRouting.h"
#include "TWapiOutcome.h"

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace KapiExpected;

namespace {

// The id defaults to GetProducts; it names the call in the evaluator's log lines.
YWapiRequest Request(TWapiMethod method, const QString& url, const QString& id = u"GetProducts"_s) {
    return TWapiRequest::Create(method, url, PureNew<TWapiConfig>(), id);
}
YWapiRequest PostRequest() {
    return Request(wmPost, u"https://aktualizace.velmora.example/kelvo/api/GetProducts"_s);
}

YWapiResponse Response(int code, const QByteArray& body) {
    return PureNew<TWapiResponse>(code, u"Status"_s, DataFromBytes(body), u"GetProducts"_s);
}

// Evaluation starts from the outcome, which is given a new evaluator for the expected result kind
// and the edition whose addresses the advice names.
YPureObject Evaluate(const YWapiOutcome& outcome, TKapiResponseKind kind = rkJsonReply,
                     TKapiKelvo kelvo = ggCZ) {
    return outcome->Evaluate(PureNew<TKapiEvaluator>(kind, kelvo));
}

YPureObject EvaluateReply(const QByteArray& body) {
    return Evaluate(TWapiOutcome::CreateSuccessfulResponse(Response(200, body), PostRequest(), nullptr));
}

QString Advice(TKapiKelvo kelvo) {
    // The expected advice is built from the same endpoint functions, so these tests follow any
    // change of address.
    return FormatWithObjects(kTextDownloadFromWeb, DownloadPageUrl(kelvo), WebSiteAddress(true, kelvo));
}

} // namespace

TEST(KapiEndpoints, GiveEachEditionItsAddresses) {
    EXPECT_TRUE(StartSessionUrl(ggCZ).startsWith(u"https://"_s));
    EXPECT_TRUE(StartSessionUrl(ggCZ).endsWith(u"/installgate/iginfo/StartSession"_s));
    EXPECT_TRUE(StartSessionUrl(ggSK).endsWith(u"/sk/installgate/iginfo/StartSession"_s));
    // The Czech download page lies on the Czech update server.
    EXPECT_EQ(DownloadPageUrl(ggCZ),
              StartSessionUrl(ggCZ).replace(u"/installgate/iginfo/StartSession"_s, u"/upgrade"_s));
    EXPECT_TRUE(DownloadPageUrl(ggSK).endsWith(u"/stahovanie/pre-registrovanych/plne-verzie"_s));
    // With false the address gains the https scheme; with true it is a bare host without any
    // slash.
    EXPECT_EQ(WebSiteAddress(false, ggSK), u"https://"_s + WebSiteAddress(true, ggSK));
    EXPECT_NE(WebSiteAddress(true, ggCZ), WebSiteAddress(true, ggSK));
    EXPECT_FALSE(WebSiteAddress(true, ggCZ).contains(u'/'));

    TConnectionSettings simulated;
    // A checked custom start address replaces the start for every edition, here the Slovak one.
    simulated.startUrl = CheckedStartUrl(u"https://127.0.0.1:8443/installgate/iginfo/StartSession"_s);
    EXPECT_EQ(StartSessionUrl(ggSK, simulated), u"https://127.0.0.1:8443/installgate/iginfo/StartSession"_s);
    EXPECT_NE(DownloadPageUrl(ggCZ), u"https://127.0.0.1:8443/upgrade"_s) << "only the start is replaced";
    // Only the call given the settings changes; the default for each edition stays.
    EXPECT_TRUE(StartSessionUrl(ggSK).endsWith(u"/sk/installgate/iginfo/StartSession"_s));
    // Refused are a plain http scheme, a missing scheme and an empty host.
    for (const QString& bad :
         {u"http://127.0.0.1/StartSession"_s, u"127.0.0.1/StartSession"_s, u"https:///x"_s})
        EXPECT_THROW((void)CheckedStartUrl(bad), EPureException) << bad.toStdString();
}

TEST(KapiErrors, DownloadFromWebAdviceShowsTheSiteAndLeadsToTheDownloadPage) {
    // The text is the same for both editions apart from the link target and the shown site.
    for (const TKapiKelvo kelvo : {ggCZ, ggSK})
        EXPECT_EQ(
            DownloadFromWebAdvice(kelvo),
            u"Pokud se vám nedaří připojení pomocí tohoto průvodce, můžete program stáhnout také přímo z "
            u"webových stránek. Pro stažení programu přímo z webu klikněte na <a href=\""_s +
                DownloadPageUrl(kelvo) + u"\">"_s + WebSiteAddress(true, kelvo) + u"</a>."_s);
}

// Each case makes a failed outcome from the request and the call's lines, and gives the expected
// error number, title and solution built around the edition's advice.
TEST(TKapiEvaluator, GivesEachFailedOutcomeItsFriendlyError) {
    struct TCase {
        const char* name;
        std::function<YWapiOutcome(const YWapiRequest&, const YPureStringList&)> outcome;
        TKapiErrorId identifier;
        QString title;
        std::function<QString(const QString& advice)> solution;
    };
    const TCase cases[] = {
        {"401 as any HTTP error",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateHttpAuthorizationError(Response(401, "no"), request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             // A 401 from the server gets the same texts as a 500, not a login prompt.
             return kTextHttpLevel + u' ' + kTextServerTrouble + u' ' + kTextTryLater + u"<br><br>" + advice;
         }},
        {"407",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateProxyAuthorizationError(Response(407, ""), request, lines);
         },
         eiProxyAuthorizationError, kTitleProxyLogin,
         [](const QString& advice) -> QString { return kTextProxyRejected + u"<br><br>" + advice; }},
        {"500",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateHttpError(Response(500, "x"), request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             return kTextHttpLevel + u' ' + kTextServerTrouble + u' ' + kTextTryLater + u"<br><br>" + advice;
         }},
        {"502",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateHttpError(Response(502, "x"), request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             // A 502 points to the browser and company network instead of the server, and its
             // separator before the advice has a leading space.
             return kTextHttpLevel + u' ' + kTextCheckBrowser + u' ' + kTextCompanyNetwork + u" <br><br>" +
                    advice;
         }},
        {"content length mismatch",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateContentLengthMismatch(Response(200, "x"), request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             return kTextIncompleteFile + u' ' + kTextCheckBrowser + u' ' + kTextTemporary + u"<br><br>" +
                    advice;
         }},
        {"redirects",
         [](auto request, auto lines) {
             // A redirect loop has no response, so only the request and lines are passed.
             return TWapiOutcome::CreateRedirectLimitExceededError(request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             return kTextRedirects + u' ' + kTextServerTrouble + u' ' + kTextTryLater + u"<br><br>" + advice;
         }},
        {"TLS",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateSslError(u"ESslError"_s, u"certificate"_s, request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             return kTextTlsLevel + u' ' + kTextYourConnection + u' ' + kTextCheckBrowser + u"<br><br>" +
                    advice;
         }},
        {"socket",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateSocketError(111, u"Connection refused"_s, request, lines);
         },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             return kTextSocketLevel + u' ' + kTextYourConnection + u"<br><br>" + kTextAntivirus +
                    u"<br><br>" + advice;
         }},
        {"time-out",
         [](auto request, auto lines) { return TWapiOutcome::CreateTimeoutError(request, lines); },
         eiCommunicationError, kTitleCommunication,
         [](const QString& advice) -> QString {
             return kTextTimeout + u' ' + kTextYourConnection + u"<br><br>" + kTextAntivirus + u"<br><br>" +
                    advice;
         }},
        {"TLS library",
         [](auto request, auto lines) { return TWapiOutcome::CreateLoadLibraryError(request, lines); },
         eiCommunicationError, kTitleUnexpected,
         [](const QString& advice) -> QString { return kTextLibraries + u"<br><br>" + advice; }},
        {"general",
         [](auto request, auto lines) {
             return TWapiOutcome::CreateGeneralError(u"EPureError"_s, u"broken"_s, request, lines);
         },
         eiCommunicationError, kTitleUnexpected,
         [](const QString& advice) -> QString { return kTextProgramError + u' ' + advice; }},
    };
    // Eleven cases, two editions and two kinds give 44 runs. Kind and edition may change only the
    // advice, not the chosen texts.
    for (const TCase& c : cases) {
        for (const TKapiKelvo kelvo : {ggCZ, ggSK}) {
            for (const TKapiResponseKind kind : {rkJsonReply, rkBinaryData}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", " << KelvoName(kelvo).toStdString() << ", kind " << kind);
                const auto lines = TPureStringList::CreateWithItems({u"earlier line"_s});
                const YPureObject result = Evaluate(c.outcome(PostRequest(), lines), kind, kelvo);
                YKapiFriendlyError error;
                ASSERT_TRUE(result->Supporting(error)) << result->Info().toStdString();
                EXPECT_EQ(error->Identifier(), c.identifier);
                EXPECT_EQ(error->Title(), c.title);
                EXPECT_EQ(error->Solution(), c.solution(Advice(kelvo)));
                EXPECT_EQ(error->TechDetails(), lines) << "the outcome's own list";
                // Nothing is put before the lines the call already had.
                EXPECT_EQ(error->TechDetails()->First(), u"earlier line"_s);
            }
        }
    }
}

// A socket error's lines name the request actually made: the system's error text, then protocol,
// host, port and method. The port falls back to 443 for HTTPS and 80 for HTTP when the URL gives
// none.
TEST(TKapiEvaluator, NamesTheRealRequestInTheLinesOfASocketError) {
    struct TCase {
        TWapiMethod method;
        QString url;
        QStringList lines;
    };
    const TCase cases[] = {
        {wmPost,
         u"https://aktualizace.velmora.example/installgate/iginfo/StartSession"_s,
         {u"Linux Connection refused"_s, u"Protocol: HTTPS"_s, u"Host: aktualizace.velmora.example"_s,
          u"Port: 443"_s, u"Method: POST"_s}},
        {wmGet,
         u"https://127.0.0.1:8443/files/VS-100/Setup.exe"_s,
         {u"Linux Connection refused"_s, u"Protocol: HTTPS"_s, u"Host: 127.0.0.1"_s, u"Port: 8443"_s,
          u"Method: GET"_s}},
        {wmGet,
         u"http://files.velmora.example/Setup.exe"_s,
         {u"Linux Connection refused"_s, u"Protocol: HTTP"_s, u"Host: files.velmora.example"_s, u"Port: 80"_s,
          u"Method: GET"_s}},
    };
    for (const TCase& c : cases) {
        // No lines are passed, so all the lines checked below come from evaluation.
        const YWapiOutcome outcome = TWapiOutcome::CreateSocketError(
            111, u"Connection refused"_s, Request(c.method, c.url, u"DownloadFiles"_s), nullptr);
        YKapiFriendlyError error;
        ASSERT_TRUE(Evaluate(outcome, rkBinaryData)->Supporting(error));
        EXPECT_EQ(error->TechDetails()->ToStringList(), c.lines);
        // Although the outcome was made without lines, it reports the same lines as the error
        // after evaluation.
        EXPECT_EQ(outcome->TechDetails()->ToStringList(), c.lines) << "the lines stay in the outcome";
    }
}

TEST(TKapiEvaluator, GivesTheBodyOfADownloadAndTheSharedMarkerOfACancelledCall) {
    const YWapiResponse response = Response(200, "MZ\x90\x00"_ba);
    // For binary data the result is the response's content object itself.
    EXPECT_EQ(
        Evaluate(TWapiOutcome::CreateSuccessfulResponse(response, PostRequest(), nullptr), rkBinaryData),
        response->Content());
    const YPureObject canceled =
        Evaluate(TWapiOutcome::CreateCallCanceled(PostRequest(), nullptr), rkBinaryData);
    EXPECT_TRUE(canceled->Hiding<TKapiCallCanceled>());
    // Each cancelled call yields the one shared marker, so callers can compare by identity.
    EXPECT_EQ(canceled, CallCanceled());
}

TEST(TKapiEvaluator, ReadsRepliesAndErrorEnvelopes) {
    YKapiReply reply;
    // The body has extra bytes before the opening brace and still reads as a reply. Info shows the
    // JSON compacted.
    ASSERT_TRUE(EvaluateReply("\xEF\xBB\xBF{\"ApiBaseUrl\": \"https://x/api\"}")->Supporting(reply));
    EXPECT_EQ(reply->Info(), u"<TKapiReply: Json={\"ApiBaseUrl\":\"https://x/api\"}>"_s);

    YKapiKelvoError kelvoError;
    ASSERT_TRUE(EvaluateReply(R"({"Error": {"Identifier": " AccessDenied ", "Message": " Špatné heslo. "}})")
                    ->Supporting(kelvoError));
    // Identifier and message are trimmed of surrounding blanks.
    EXPECT_EQ(kelvoError->Identifier(), u"AccessDenied"_s);
    EXPECT_EQ(kelvoError->Message(), u"Špatné heslo."_s);

    // Without a message the user still learns which error it was.
    ASSERT_TRUE(EvaluateReply(R"({"Error": {"Identifier": "AccessDenied", "Message": "  "}})")
                    ->Supporting(kelvoError));
    // A blank message is replaced by a text naming the identifier.
    EXPECT_EQ(kelvoError->Message(), u"Server Kelvo vrátil chybu \"AccessDenied\" bez dalšího popisu."_s);
    EXPECT_EQ(kelvoError->Info(),
              u"<TKapiKelvoError: Identifier=AccessDenied, Message=\"Server Kelvo vrátil chybu "
              u"\"AccessDenied\" bez dalšího popisu.\", TechDetails=()>"_s);
}

// Any reply that cannot be read becomes the same communication error with a fixed solution. Its
// first technical line states the failure and is followed by the call's lines. Only the start of
// that first line is checked, since the parser's or decoder's detail may vary. A top-level array
// counts as a syntax error although it is valid JSON, and an Error member that is not an object is
// a reading error.
TEST(TKapiEvaluator, TurnsRepliesItCannotReadIntoTheBadReplyError) {
    struct TCase {
        const char* name;
        QByteArray body;
        QString firstLine;
    };
    const TCase cases[] = {
        {"blank identifier", R"({"Error": {"Identifier": " ", "Message": "Zkuste to později."}})",
         u"EKapiInvalidKelvoResponse: Server Kelvo returned error without identifier: \"Zkuste to později.\""_s},
        {"HTML", "<html><body><h1>Údržba</h1></body></html>", u"EKapiJsonParsingError: JSON syntax error"_s},
        {"array", "[]", u"EKapiJsonParsingError: JSON syntax error"_s},
        {"error without message", R"({"Error": {"Identifier": "AccessDenied"}})",
         u"EJsonReadingError: Pair with name \"Message\" is missing in object"_s},
        {"error of another type", R"({"Error": "AccessDenied"})", u"EJsonReadingError: "_s},
        {"not UTF-8", "{\"ApiBaseUrl\": \"\xC3\x28\"}", u"EPureConversionError: Cannot decode "_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = TPureStringList::CreateWithItems({u"line of the call"_s});
        const YWapiOutcome outcome =
            TWapiOutcome::CreateSuccessfulResponse(Response(200, c.body), PostRequest(), lines);
        YKapiFriendlyError error;
        // The Slovak edition still gets the same title and solution here, so these texts do not
        // depend on the edition.
        ASSERT_TRUE(Evaluate(outcome, rkJsonReply, ggSK)->Supporting(error));
        EXPECT_EQ(error->Identifier(), eiCommunicationError);
        EXPECT_EQ(error->Title(), u"Problém při komunikaci se systémem Velmora"_s);
        EXPECT_EQ(
            error->Solution(),
            u"Server Kelvo neodpověděl správně, pravděpodobně má technické potíže. Zkuste se připojit později."_s);
        ASSERT_EQ(error->TechDetails()->Count(), 2);
        EXPECT_TRUE(error->TechDetails()->Item(0).startsWith(c.firstLine))
            << error->TechDetails()->Item(0).toStdString();
        EXPECT_EQ(error->TechDetails()->Item(1), u"line of the call"_s);
        // The failure line goes into a new list, so the outcome still has only its one line.
        EXPECT_EQ(outcome->TechDetails()->Count(), 1) << "a new list; the outcome keeps its own";
    }
}

// A reply longer than any of the server's is refused by the web call before it fills the memory.
TEST(TKapiEvaluator, AReplyTooLongToKeepIsABadReply) {
    const auto lines = TPureStringList::CreateWithItems({u"line of the call"_s});
    // A general error with this class name is treated as a bad reply, keeping its message, rather
    // than as the program error of the general case above.
    const YWapiOutcome outcome = TWapiOutcome::CreateGeneralError(
        u"EWapiReplyTooLong"_s, u"Reply longer than 16777216 bytes"_s, PostRequest(), lines);
    YKapiFriendlyError error;
    ASSERT_TRUE(Evaluate(outcome, rkJsonReply, ggCZ)->Supporting(error));
    EXPECT_EQ(error->Title(), u"Problém při komunikaci se systémem Velmora"_s);
    EXPECT_EQ(error->TechDetails()->ToStringList(),
              QStringList(
                  {u"EKapiInvalidKelvoResponse: Reply longer than 16777216 bytes"_s, u"line of the call"_s}));
}

TEST(TKapiEvaluator, PostProcessLogsTheResultAndChecksItsKind) {
    // Only KapiLog is captured, and only while log lives.
    TKapiTestLog log({&KapiLog()});
    const auto evaluator = PureNew<TKapiEvaluator>(rkJsonReply, ggCZ);
    const auto lines = PureNew<TPureStringList>();
    const YPureObject reply = PureNew<TKapiReply>(PureNew<TKapiJson>(), lines);
    EXPECT_EQ(evaluator->PostProcess(reply, PostRequest(), lines), reply);
    EXPECT_TRUE(log.Lines().contains(u"I TKapiEvaluator(GetProducts): Result=<TKapiReply: Json={}>"_s))
        << log.Text().toStdString();

    const auto binary = PureNew<TKapiEvaluator>(rkBinaryData, ggCZ);
    const YPureObject data = DataFromBytes("x"_ba);
    EXPECT_EQ(binary->PostProcess(data, PostRequest(), lines), data);
    // The binary evaluator accepts data and the cancel marker; the JSON one accepts replies and
    // server error records.
    EXPECT_EQ(binary->PostProcess(CallCanceled(), PostRequest(), lines), CallCanceled());
    const YPureObject kelvoError = PureNew<TKapiKelvoError>(u"AccessDenied"_s, u"No"_s, lines);
    EXPECT_EQ(evaluator->PostProcess(kelvoError, PostRequest(), lines), kelvoError);

    // Kinds that the call does not give are programming errors.
    EXPECT_THROW((void)evaluator->PostProcess(nullptr, PostRequest(), lines), EPureAssertionFailed);
    EXPECT_THROW((void)evaluator->PostProcess(data, PostRequest(), lines), EPureAssertionFailed);
    EXPECT_THROW((void)evaluator->PostProcess(CallCanceled(), PostRequest(), lines), EPureAssertionFailed);
    EXPECT_THROW((void)binary->PostProcess(reply, PostRequest(), lines), EPureAssertionFailed);
    EXPECT_THROW((void)binary->PostProcess(kelvoError, PostRequest(), lines), EPureAssertionFailed);
    // The nil line shows that the result is logged before the kind check raises.
    EXPECT_TRUE(log.Lines().contains(u"I TKapiEvaluator(GetProducts): Result=nil"_s));
}

// FriendlyErrorOf accepts only the identifiers each operation expects, matched with case. The
// start accepts ServiceUnavailable, the product list AccessDenied, and the download preparation
// AccessDenied and DownloadUnavailable. Any other identifier becomes the unexpected error, with
// its identifier and message kept as the first technical line.
TEST(KapiErrors, ConvertTheServersErrorReportsByOperation) {
    const auto lines = TPureStringList::CreateWithItems({u"line of the call"_s});
    const auto report = [&lines](const QString& identifier) {
        return PureNew<TKapiKelvoError>(identifier, u"Služba je <b>mimo provoz</b>.\r\nZkuste to & zítra."_s,
                                        lines);
    };
    struct TCase {
        TKapiOperation operation;
        QString identifier;
        TKapiErrorId expected;
    };
    const TCase cases[] = {
        {koStartSession, u"ServiceUnavailable"_s, eiServiceUnavailable},
        {koStartSession, u"AccessDenied"_s, eiCommunicationError},
        {koStartSession, u"DownloadUnavailable"_s, eiCommunicationError},
        {koGetProducts, u"AccessDenied"_s, eiAccessDenied},
        {koGetProducts, u"ServiceUnavailable"_s, eiCommunicationError},
        {koGetProducts, u"DownloadUnavailable"_s, eiCommunicationError},
        {koGetProducts, u"accessdenied"_s, eiCommunicationError},
        {koPrepareProductDownload, u"AccessDenied"_s, eiAccessDenied},
        {koPrepareProductDownload, u"DownloadUnavailable"_s, eiDownloadUnavailable},
        {koPrepareProductDownload, u"ServiceUnavailable"_s, eiCommunicationError},
        {koPrepareProductDownload, u"Maintenance"_s, eiCommunicationError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " " << c.identifier.toStdString());
        const YKapiFriendlyError error = FriendlyErrorOf(c.operation, report(c.identifier));
        EXPECT_EQ(error->Identifier(), c.expected);
        switch (c.expected) {
        // The server's message is passed on as HTML, markup and line break untouched.
        case eiServiceUnavailable: // the server's own HTML
            EXPECT_EQ(error->Title(), kTitleCannotContinue);
            EXPECT_EQ(error->Solution(), u"Služba je <b>mimo provoz</b>.\r\nZkuste to & zítra."_s);
            EXPECT_EQ(error->TechDetails()->Count(), 0);
            break;
        case eiDownloadUnavailable: // plain text
            EXPECT_EQ(error->Title(), kTitleCannotContinue);
            // Here the message is escaped, and the CR LF pair becomes a single line break tag.
            EXPECT_EQ(error->Solution(),
                      u"Služba je &lt;b&gt;mimo provoz&lt;/b&gt;.<br>Zkuste to &amp; zítra."_s);
            EXPECT_EQ(error->TechDetails()->Count(), 0);
            break;
        case eiAccessDenied:
            EXPECT_EQ(error->Title() + u'|' + error->Solution(), kTitledAccessDenied);
            EXPECT_EQ(error->TechDetails()->Count(), 0);
            break;
        default:
            EXPECT_EQ(error->Title() + u'|' + error->Solution(), kTitledUnexpectedKelvoError);
            // The lines of the call follow the server's report, as in the evaluator's other
            // errors.
            EXPECT_EQ(error->TechDetails()->ToStringList(),
                      QStringList({c.identifier + u": Služba je <b>mimo provoz</b>.\r\nZkuste to & zítra."_s,
                                   u"line of the call"_s}));
        }
    }
}

TEST(TKapiEvaluator, AProxyInUseIsNamedAndARefusedTunnelIsNoFaultOfTheServer) {
    const auto config = PureNew<TWapiConfig>();
    // Requests go through a custom proxy, so each error's lines start by naming the proxy's host
    // and port.
    config->SetProxy(
        PureNew<TProxyConfig>(PureNew<TProxyCustomRouting>(u"proxy.firma.example"_s, 3128), nullptr));
    const YWapiRequest request = TWapiRequest::Create(
        wmPost, u"https://aktualizace.velmora.example/kelvo/api/GetProducts"_s, config, u"GetProducts"_s);

    const auto refusal = PureNew<TWapiResponse>(403, u"Forbidden"_s, DataFromBytes({}), u"GetProducts"_s);
    // Marking the 403 as the tunnel's answer makes it the proxy's refusal. The line then names the
    // CONNECT target host, and the solution is the one given for a 502.
    refusal->SetFromProxyTunnel(true);
    YKapiFriendlyError error;
    ASSERT_TRUE(Evaluate(TWapiOutcome::CreateHttpError(refusal, request, nullptr))->Supporting(error));
    EXPECT_EQ(error->TechDetails()->ToStringList(),
              (QStringList{u"Proxy: proxy.firma.example:3128"_s,
                           u"Proxy answered CONNECT aktualizace.velmora.example: HTTP 403 Forbidden"_s}));
    EXPECT_EQ(error->Solution(), kTextHttpLevel + u' ' + kTextCheckBrowser + u' ' + kTextCompanyNetwork +
                                     u" <br><br>" + Advice(ggCZ));

    // The same status from the server itself is the server's trouble, still with the proxy named.
    const auto own = PureNew<TWapiResponse>(403, u"Forbidden"_s, DataFromBytes({}), u"GetProducts"_s);
    // The same status without the mark is the server's, and the line names method and full URL
    // instead.
    ASSERT_TRUE(Evaluate(TWapiOutcome::CreateHttpError(own, request, nullptr))->Supporting(error));
    EXPECT_EQ(error->TechDetails()->ToStringList(),
              (QStringList{
                  u"Proxy: proxy.firma.example:3128"_s,
                  u"HTTP 403 Forbidden: POST https://aktualizace.velmora.example/kelvo/api/GetProducts"_s}));
    EXPECT_TRUE(error->Solution().contains(kTextServerTrouble));

    // A proxy that cannot be reached: the connection to the proxy is what failed.
    ASSERT_TRUE(Evaluate(TWapiOutcome::CreateSocketError(111, u"Connection refused"_s, request, nullptr))
                    ->Supporting(error));
    // When the proxy cannot be reached, the host, port and method are those of the CONNECT to the
    // proxy, and the protocol is HTTP although the request URL was HTTPS.
    EXPECT_EQ(
        error->TechDetails()->ToStringList(),
        (QStringList{u"Linux Connection refused"_s, u"Proxy: proxy.firma.example:3128"_s, u"Protocol: HTTP"_s,
                     u"Host: proxy.firma.example"_s, u"Port: 3128"_s, u"Method: CONNECT"_s}));
}
