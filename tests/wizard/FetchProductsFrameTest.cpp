/*
 * Drives the products-fetch wizard page against a simulated Kelvo server that the whole suite
 * shares. Each test loads a scenario JSON and builds a page whose done and failed callbacks tally
 * into a TReport. It then calls Presented and waits for a callback. SetUp restores the demo
 * scenario and clears the request log, so Received sees only the current test's or case's
 * requests. Failures are compared with what TKapiSession reports by itself for the same sign-in.
 * Cancellation is tested by delaying one server call and then cancelling or destroying the page
 * while that call runs.
 */
#include "PageControls.h"
#include "QtPrinters.h"
#include "TKelvoTestServer.h"
#include "TWizardFetchProductsFrame.h"
#include "WaitUntil.h"

#include <QLabel>
#include <QMovie>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// The demo company's first login.
const QString kUserId = u"horak.ucetni"_s;
const QString kPassword = u"Jarni-Tani-2025"_s;

// Parses the demo text anew on each call, so a caller can add a "faults" key to its copy without
// touching other tests.
ordered_json DemoScenario() {
    return ordered_json::parse(TKelvoScenario::DemoText());
}

// What reached the coordinator from one page.
struct TReport {
    // The two counters count each callback separately, so a test can tell one success from a
    // duplicate or a mixed outcome; the other fields keep only the last value passed.
    int doneCalls = 0;
    int failedCalls = 0;
    YKapiSession session;
    YKapiCompany company;
    YKapiProductList products;
    YKapiFriendlyError error;

    [[nodiscard]] int Calls() const { return doneCalls + failedCalls; }
};

class FetchProductsFrame : public testing::Test {
protected:
    // The server lives from the first test of the suite to the last; tests only change its
    // scenario.
    static void SetUpTestSuite() { fServer = new TKelvoTestServer(TKelvoScenario::Demo()); }
    static void TearDownTestSuite() { delete fServer; }
    // Resets to the demo scenario before each test, undoing any faults a previous test or case
    // set.
    void SetUp() override { UseScenario(DemoScenario()); }

    // Replacing the scenario and emptying the request log go together, so Received afterwards sees
    // only requests made after this call.
    static void UseScenario(const ordered_json& scenario) {
        fServer->Simulator().SetScenario(TKelvoScenario::FromJson(scenario));
        fServer->Simulator().ClearRequests();
    }
    // Matching is by suffix, so the caller passes the last part of the path, e.g. "StartSession"
    // matches any logged path ending in it.
    static bool Received(std::string_view call) {
        for (const TKelvoSimRequest& request : fServer->Simulator().Requests())
            if (request.path.ends_with(call))
                return true;
        return false;
    }

    // The callbacks capture report by reference, so the report must outlive the page; each test
    // declares its report before the page, which is therefore destroyed first.
    std::unique_ptr<TWizardFetchProductsFrame> NewPage(TReport& report, const QString& password = kPassword) {
        return std::make_unique<TWizardFetchProductsFrame>(
            ggCZ, TKelvoTestServer::DirectProxy(), fServer->Connection(),
            PureNew<TKapiAuthorization>(kUserId, password), TKelvoTestServer::Client(),
            [&report](const YKapiSession& session, const YKapiCompany& company,
                      const YKapiProductList& products) {
                ++report.doneCalls;
                report.session = session;
                report.company = company;
                report.products = products;
            },
            [&report](const YKapiFriendlyError& error) {
                ++report.failedCalls;
                report.error = error;
            });
    }

    // The error that the session itself reports for the same sign-in, for comparison.
    static YKapiFriendlyError ErrorOfTheSession(const QString& password) {
        // Starts a session and then queries the products without any page; the same failed lambda
        // serves both steps, so error holds the failure of whichever step failed.
        YKapiFriendlyError error;
        // products and start hold the returned tasks for the whole wait below.
        YKapiTask products;
        const auto failed = [&error](const YKapiFriendlyError& failure) { error = failure; };
        const YKapiTask start = TKapiSession::Start(
            ggCZ, TKelvoTestServer::Client(), TKelvoTestServer::DirectProxy(), fServer->Connection(),
            [&](const YKapiSession& session) {
                products = session->GetProducts(
                    PureNew<TKapiAuthorization>(kUserId, password),
                    [](const YKapiCompany&, const YKapiProductList&) {}, failed);
            },
            failed);
        // A success only calls the empty lambda and leaves error unset, so after 30 seconds this
        // expectation fails and an empty error is returned; callers assert on it.
        EXPECT_TRUE(WaitUntil([&error] { return bool(error); }, 30s));
        return error;
    }

    static inline TKelvoTestServer* fServer = nullptr;
};

} // namespace

TEST_F(FetchProductsFrame, HandsTheSessionCompanyAndProductsToTheCoordinator) {
    TReport report;
    const auto page = NewPage(report);
    EXPECT_EQ(page->MainTitle(), u"Přihlašovací údaje"_s);
    EXPECT_EQ(page->SubTitle(), u"Ověřování přihlašovacích údajů"_s);
    EXPECT_EQ(page->Persistence(), fpTransient);
    EXPECT_TRUE(page->LinkCaption().isEmpty());
    auto* spinner = FindControl<QLabel>(*page, u"SpinnerImage"_s);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->geometry(), QRect(269, 164, 32, 32));
    EXPECT_EQ(spinner->movie()->state(), QMovie::Running);

    // The check right after Presented requires that neither callback runs inside Presented itself;
    // the result may only come later from the event loop.
    page->Presented();
    EXPECT_EQ(report.Calls(), 0) << "never inside Presented";
    ASSERT_TRUE(WaitUntil([&report] { return report.Calls() > 0; }, 30s));
    // Keeps events flowing after the first callback, so that a second, unexpected callback would
    // be counted before the exact counts are checked.
    ProcessEventsFor(200ms);
    ASSERT_EQ(report.doneCalls, 1);
    EXPECT_EQ(report.failedCalls, 0);
    ASSERT_TRUE(report.session);
    // The session must point at the simulator's own API base URL.
    EXPECT_EQ(report.session->ApiBaseUrl(), QString::fromStdString(fServer->Simulator().ApiBaseUrl()));
    EXPECT_EQ(report.company->Name(), u"Stavitelství Horák a syn s.r.o."_s);
    EXPECT_EQ(report.company->IC(), u"26194732"_s);
    ASSERT_TRUE(report.products);
    // The demo scenario's first company is expected to offer four products.
    EXPECT_EQ(report.products->Count(), 4);
    EXPECT_EQ(report.products->Item(0)->Name(), u"Velmora Q/T Účetnictví + Mzdy"_s);
}

// Whatever fails, the coordinator gets the session's own friendly error and nothing else.
TEST_F(FetchProductsFrame, ServerErrorsReachTheFailedCallbackUnchanged) {
    struct TCase {
        const char* name;
        const char* faults; // the scenario's "faults", or null
        QString password;
        TKapiErrorId expected;
    };
    // Each case either puts a fault on one server call or uses a wrong password. The expected
    // identifier shows the session's mapping: the unknown "Quota" identifier and a bare 502 status
    // both become eiCommunicationError, while ServiceUnavailable keeps its own id.
    const TCase cases[] = {
        {"wrong password", nullptr, u"Spatne-Heslo"_s, eiAccessDenied},
        {"service unavailable at the start",
         R"({"StartSession": {"error": {"Identifier": "ServiceUnavailable", "Message": "Údržba serveru."}}})",
         kPassword, eiServiceUnavailable},
        {"unknown error of the product query",
         R"({"GetProducts": {"error": {"Identifier": "Quota", "Message": "Příliš mnoho dotazů."}}})",
         kPassword, eiCommunicationError},
        {"gateway down", R"({"GetProducts": {"status": 502}})", kPassword, eiCommunicationError},
    };
    for (const TCase& example : cases) {
        SCOPED_TRACE(example.name);
        // A fresh copy per case, so one case's faults don't carry into the next; UseScenario also
        // clears the request log.
        ordered_json scenario = DemoScenario();
        if (example.faults)
            scenario["faults"] = ordered_json::parse(example.faults);
        UseScenario(scenario);
        // The direct run sees the same scenario and fault as the page will, giving the reference
        // error to compare with.
        const YKapiFriendlyError direct = ErrorOfTheSession(example.password);
        ASSERT_TRUE(direct);

        TReport report;
        const auto page = NewPage(report, example.password);
        page->Presented();
        ASSERT_TRUE(WaitUntil([&report] { return report.Calls() > 0; }, 30s));
        ProcessEventsFor(200ms);
        ASSERT_EQ(report.failedCalls, 1);
        EXPECT_EQ(report.doneCalls, 0);
        EXPECT_EQ(report.error->Identifier(), example.expected);
        // Identifier, Title and Solution must all equal the direct error, so the page passes the
        // session's error on without rewriting it.
        EXPECT_EQ(report.error->Identifier(), direct->Identifier());
        EXPECT_EQ(report.error->Title(), direct->Title());
        EXPECT_EQ(report.error->Solution(), direct->Solution());
    }
}

// Back (Canceled) or the page's end while either call runs: nothing arrives afterwards.
TEST_F(FetchProductsFrame, NothingArrivesAfterTheCallWasCancelled) {
    struct TCase {
        const char* name;
        const char* slowCall;
        bool destroyPage; // the page goes without Canceled
    };
    // destroyPage chooses between calling Canceled and destroying the page while the delayed call
    // is still in flight.
    for (const TCase example : {TCase{"during the session start", "StartSession", false},
                                TCase{"during the product query", "GetProducts", false},
                                TCase{"page destroyed during the product query", "GetProducts", true}}) {
        SCOPED_TRACE(example.name);
        ordered_json scenario = DemoScenario();
        // Delays only the named call by 1500 ms, long enough that the cancel after about 300 ms
        // lands while that call is outstanding.
        scenario["faults"] = {{example.slowCall, {{"delayMs", 1500}}}};
        UseScenario(scenario);

        TReport report;
        auto page = NewPage(report);
        page->Presented();
        // For the product query, the session start must have reached the server first; the extra
        // 300 ms lets the page send GetProducts before it is cancelled.
        if (std::string_view(example.slowCall) == "GetProducts") {
            // The session has started; give the main thread the moment to send the query.
            ASSERT_TRUE(WaitUntil([] { return Received("StartSession"); }, 30s));
            ProcessEventsFor(300ms);
        } else
            ProcessEventsFor(300ms);
        EXPECT_EQ(report.Calls(), 0);
        // page is a non-const unique_ptr here, so reset destroys the page while its request is
        // running.
        if (example.destroyPage)
            page.reset();
        else
            page->Canceled();
        // The delayed reply comes and goes meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return Received(example.slowCall); }, 30s));
        ProcessEventsFor(500ms);
        EXPECT_EQ(report.Calls(), 0);
    }
}
