/*
 * Drives the product download page against a local server simulator and checks what it shows, what
 * it hands to its done and failed callbacks, and what it sends to the taskbar. The suite starts
 * the simulator once, opens one session and fetches the product list, and each test builds a page
 * for one license number from that shared state through Page. A test calls Presented to start the
 * work, waits for a callback with WaitUntil, and inspects child widgets by object name. Faults
 * such as a delayed preparation are set per test on the simulator, and SetUp puts the plain
 * scenario back before the next test.
 */
#include "../platform/TLauncherEntryListener.h"
#include "../support/QtPrinters.h"
#include "../support/TPrivateSessionBus.h"
#include "../support/WaitUntil.h"
#include "DownloadAmounts.h"
#include "KapiEndpoints.h"
#include "TKelvoSimulator.h"
#include "TProxyDirectRouting.h"
#include "TTandrel.h"
#include "TWizardDownloadProductFrame.h"
#include "TandrelInstallation.h"
#include "WapiTrustStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// The page's taskbar progress goes to a session bus of the test program's own.
const auto* const gSessionBus = testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);

// One company with four products: DL-1 with a file of 1 234 567 bytes and an auxiliary file,
// DL-2 with a file the server sends without any size, DL-3 whose preparation the server refuses,
// and DL-4 with a slow file.
constexpr const char* kScenario = R"({
  "companies": [ {
    "company": { "Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206" },
    "logins": [ { "userId": "dvorak", "password": "Smrk-a-Buk-9" } ],
    "products": [
      { "product": { "Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                     "LicenseNumber": "DL-1", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true },
        "startFile": "Setup.exe", "installTxi": "[Instalace]\r\nLicence=DL-1\r\n",
        "files": [ { "name": "Setup.exe", "size": 1234567 } ] },
      { "product": { "Name": "Velmora Mzdy", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                     "LicenseNumber": "DL-2", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true },
        "files": [ { "name": "Mzdy.exe", "size": 345678, "omitSize": true, "chunked": true } ] },
      { "product": { "Name": "Velmora Kniha jízd", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                     "LicenseNumber": "DL-3", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true },
        "files": [ { "name": "Kniha.exe", "size": 1000 } ],
        "fault": { "error": { "Identifier": "DownloadUnavailable", "Message": "Předplatné skončilo." } } },
      { "product": { "Name": "Velmora Docházka", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                     "LicenseNumber": "DL-4", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true },
        "files": [ { "name": "Dochazka.exe", "size": 2000000, "bytesPerSecond": 400000 } ] }
    ]
  } ]
})";

// Converts Qt text so gtest failure messages can stream it.
std::string Std(const QString& text) {
    return text.toStdString();
}

// What reached the page's callbacks.
struct TReceived {
    // Counted separately so a test can prove one callback ran exactly once and the other never
    // ran.
    int doneCalls = 0;
    int failedCalls = 0;
    // Copies of the last callback arguments; they stay default handles until a callback runs, so
    // tests check the counts before reading them.
    YKapiFileList files;
    QString startFileName;
    YKapiFriendlyError error;

    // The sum lets a wait stop on whichever callback comes first.
    [[nodiscard]] int Calls() const { return doneCalls + failedCalls; }
    // The lambda captures this, so the TReceived must outlive the page; each test declares it
    // before the page, so it is destroyed after the page.
    TProductDownloadDone OnDone() {
        return [this](const YKapiFileList& received, const QString& startFile) {
            ++doneCalls;
            files = received;
            startFileName = startFile;
        };
    }
    // Same capture rule as OnDone; only the failure is kept, and a second call would overwrite it.
    TProductDownloadFailed OnFailed() {
        return [this](const YKapiFriendlyError& failure) {
            ++failedCalls;
            error = failure;
        };
    }
};

// Holds the suite-wide simulator, session and product list, which every test shares through static
// members.
class DownloadPage : public testing::Test {
protected:
    // The objects are static pointers because the captureless lambdas given to the session below
    // can only reach static storage, and an ASSERT failing here returns early, leaving the rest
    // null.
    static void SetUpTestSuite() {
        // A temporary folder of the suite's own, where the staging folders are looked at.
        fOriginalTemp = new QByteArray(qgetenv("TMPDIR"));
        // Created under the original TMPDIR, then TMPDIR points at it, so QDir::tempPath, and with
        // it the page's staging folders, land inside this folder.
        fTempFolder = new QTemporaryDir;
        qputenv("TMPDIR", QFile::encodeName(fTempFolder->path()));
        fCertFolder = new QTemporaryDir;
        // The simulator's CA file path is then handed to WapiSetAdditionalCaFile so the client's
        // HTTPS calls to it can be checked against that CA.
        fSimulator = new TKelvoSimulator(TKelvoScenario::FromText(kScenario), Std(fCertFolder->path()));
        fSimulator->SetLogSink({});
        fSimulator->Start();
        WapiSetAdditionalCaFile(QString::fromStdString(fSimulator->CaFilePath().string()));
        // Must be set before Start below, which opens the session at this simulator URL for the CZ
        // edition.
        SetKelvoUrlOverride(QString::fromStdString(fSimulator->StartSessionUrl(TKelvoSimEdition::CZ)));

        // A direct route with no proxy.
        const auto proxy = PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr);
        const auto client = PureNew<TKapiClient>(PureNew<TPureVersion>(1, 1, 0, 630), clCZ);
        fAuthorization = new YKapiAuthorization(PureNew<TKapiAuthorization>(u"dvorak"_s, u"Smrk-a-Buk-9"_s));
        fSession = new YKapiSession;
        fProducts = new YKapiProductList;
        // The session arrives through the callback; WaitUntil polls for up to 30 s, and a timeout
        // ends the suite setup.
        const YKapiTask start = TKapiSession::Start(
            ggCZ, client, proxy, [](const YKapiSession& session) { *fSession = session; }, {});
        ASSERT_TRUE(WaitUntil([] { return bool(*fSession); }, 30s));
        // Needs the session from the step above; only the product list is kept, the company is
        // ignored.
        const YKapiTask products = (*fSession)->GetProducts(
            *fAuthorization, [](const YKapiCompany&, const YKapiProductList& list) { *fProducts = list; },
            {});
        ASSERT_TRUE(WaitUntil([] { return bool(*fProducts); }, 30s));
    }
    // Undoes the setup in reverse order: the CA file and URL overrides are cleared before the
    // simulator goes, and TMPDIR is restored before the folder it named is deleted.
    static void TearDownTestSuite() {
        delete fProducts;
        delete fSession;
        delete fAuthorization;
        WapiSetAdditionalCaFile({});
        SetKelvoUrlOverride({});
        delete fSimulator;
        delete fCertFolder;
        qputenv("TMPDIR", *fOriginalTemp);
        delete fTempFolder;
        delete fOriginalTemp;
    }

    // Linear search by license number; an unknown number records a non-fatal failure and returns
    // null, so the test fails again at its first use.
    static YKapiProduct Product(const QString& licenseNumber) {
        for (const YKapiProduct& product : **fProducts)
            if (product->LicenseNumber() == licenseNumber)
                return product;
        ADD_FAILURE() << "no product " << Std(licenseNumber);
        return nullptr;
    }

    // show is needed because a child's isVisible stays false while its top-level window is hidden,
    // so every visibility check would read false.
    static std::unique_ptr<TWizardDownloadProductFrame> Page(const QString& licenseNumber,
                                                             TReceived& received) {
        auto page = std::make_unique<TWizardDownloadProductFrame>(
            Product(licenseNumber), *fAuthorization, *fSession, received.OnDone(), received.OnFailed());
        page->show();
        return page;
    }

    // Finds children by object name; a renamed child makes findChild return null and the test
    // crashes here.
    static QString ProgressText(const QWidget& page) {
        return page.findChild<QLabel*>(u"ProgressLabel"_s)->text();
    }
    // The tests expect the bar to run up to 1000 when the download is complete.
    static int BarValue(const QWidget& page) {
        return page.findChild<QProgressBar*>(u"ProgressBar"_s)->value();
    }
    static bool Visible(const QWidget& page, const QString& name) {
        return page.findChild<QWidget*>(name)->isVisible();
    }

    // Matches staging folders inside QDir::tempPath, which SetUpTestSuite points at the suite's
    // own folder.
    static QStringList StagingFolders() {
        return QDir(QDir::tempPath()).entryList({u"tandrel-staging-*"_s}, QDir::Dirs);
    }

    // Each test starts from the scenario without faults of its own.
    void SetUp() override { fSimulator->SetScenario(TKelvoScenario::FromText(kScenario)); }

    // Raw pointers owned from SetUpTestSuite to TearDownTestSuite; fSession and fProducts start as
    // empty handles that the callbacks fill.
    static inline QByteArray* fOriginalTemp = nullptr;
    static inline QTemporaryDir* fTempFolder = nullptr;
    static inline QTemporaryDir* fCertFolder = nullptr;
    static inline TKelvoSimulator* fSimulator = nullptr;
    static inline YKapiAuthorization* fAuthorization = nullptr;
    static inline YKapiSession* fSession = nullptr;
    static inline YKapiProductList* fProducts = nullptr;
};

} // namespace

// Covers the formatting rules: a total of 0 shows the received amount alone, one MB is 1 000 000
// bytes with one decimal, so 1 234 567 890 becomes 1 234,6, and 49 999 rounds down to 0,0.
TEST(DownloadAmounts, MillionsOfBytesInTheUsersNumberFormat) {
    // A copy of the current default, put back at the end so later tests keep their locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    const struct {
        qint64 total, received;
        QString text;
    } cases[] = {
        {0, 1234567, u"1,2 MB"_s},
        {1234567890, 1234567890, u"1\u00A0234,6 / 1\u00A0234,6 MB"_s},
        {1234567890, 0, u"0,0 / 1\u00A0234,6 MB"_s},
        {2000000, 49999, u"0,0 / 2,0 MB"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadProgressText(c.total, c.received), c.text) << c.total << " " << c.received;
    // The same rules with US grouping and a decimal point: 12 345 678 bytes gives 12.3.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DownloadProgressText(1234567890, 12345678), u"12.3 / 1,234.6 MB"_s);
    QLocale::setDefault(saved);
}

// Covers the whole successful path for DL-1, from the spinner while the server prepares to the
// final amounts, bar and taskbar state.
TEST_F(DownloadPage, PreparesThenDownloadsAndAddsTheAuxiliaryFile) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    TReceived received;
    const auto page = Page(u"DL-1"_s, received);
    EXPECT_EQ(page->MainTitle(), u"Stahování programu"_s);
    EXPECT_EQ(page->SubTitle(), u"Probíhá stahování instalačních souborů"_s);
    EXPECT_EQ(page->Persistence(), fpTransient);
    // All progress widgets stay hidden until the page is presented.
    for (const QString& name : {u"SpinnerImage"_s, u"FileNameLabel"_s, u"ProgressLabel"_s, u"ProgressBar"_s})
        EXPECT_FALSE(Visible(*page, name)) << Std(name) << " before the page is presented";

    // Presented starts the preparation: only the spinner shows until the download begins.
    page->Presented();
    EXPECT_TRUE(Visible(*page, u"SpinnerImage"_s));
    EXPECT_FALSE(Visible(*page, u"ProgressBar"_s));
    // Neither callback may run inside Presented itself.
    EXPECT_EQ(received.Calls(), 0) << "never inside the call";
    ASSERT_TRUE(WaitUntil([&] { return received.Calls() > 0; }, 30s));

    // On failure the server's error text is streamed, so the cause is visible.
    ASSERT_EQ(received.doneCalls, 1) << Std(received.error ? received.error->Info() : QString());
    EXPECT_EQ(received.startFileName, u"Setup.exe"_s);
    // Two files: the downloaded Setup.exe with the size the server sent, and an install.txi
    // carrying the scenario's installTxi text.
    ASSERT_EQ(received.files->Count(), 2);
    EXPECT_EQ(received.files->Item(0)->Name(), u"Setup.exe"_s);
    EXPECT_EQ(received.files->Item(0)->Size(), 1234567);
    EXPECT_EQ(received.files->Item(1)->Name(), u"install.txi"_s);
    EXPECT_EQ(received.files->Item(1)->Content()->Bytes(), QByteArray("[Instalace]\r\nLicence=DL-1\r\n"));

    EXPECT_FALSE(Visible(*page, u"SpinnerImage"_s));
    EXPECT_TRUE(Visible(*page, u"FileNameLabel"_s));
    EXPECT_EQ(page->findChild<QLabel*>(u"FileNameLabel"_s)->text(), u"Stahování souborů..."_s);
    // 1 234 567 bytes shows as 1,2 of 1,2 MB in the Czech format.
    EXPECT_EQ(ProgressText(*page), u"1,2 / 1,2 MB"_s);
    // The bar and the taskbar both end at 1000, and the taskbar leaves the indeterminate state.
    EXPECT_EQ(BarValue(*page), 1000) << "1000 of 1000 at the end";
    EXPECT_EQ(page->TaskbarProgress()->Position(), 1000);
    EXPECT_EQ(page->TaskbarProgress()->State(), psDeterminate);
    QLocale::setDefault(saved);
}

// DL-2 is sent chunked with no size, so no total is known during the download.
TEST_F(DownloadPage, WithoutATotalShowsTheAmountAloneAndPassesExactlyTheDownloadedFiles) {
    TReceived received;
    const auto page = Page(u"DL-2"_s, received);
    page->Presented();
    ASSERT_TRUE(WaitUntil([&] { return received.Calls() > 0; }, 30s));
    ASSERT_EQ(received.doneCalls, 1) << Std(received.error ? received.error->Info() : QString());
    ASSERT_EQ(received.files->Count(), 1);
    EXPECT_EQ(received.files->Item(0)->Name(), u"Mzdy.exe"_s);
    // Without a total the text is the received amount alone, as in the 0-total case of
    // DownloadAmounts.
    EXPECT_EQ(ProgressText(*page), DownloadAmountText(345678) + u" MB"_s);
    EXPECT_EQ(BarValue(*page), 0) << "the bar does not move without a total";
    EXPECT_EQ(page->TaskbarProgress()->Position(), 0);
}

// The page must pass on the session's own error object for DL-3, whose preparation the scenario
// refuses.
TEST_F(DownloadPage, HandsTheServersErrorOnUnchanged) {
    // What the session itself reports for the same request.
    YKapiFriendlyError direct;
    // The same request made straight on the session gives the reference error; the success
    // callback ignores all its arguments.
    const YKapiTask task = (*fSession)->PrepareProductDownload(
        u"DL-3"_s, *fAuthorization, [](auto&&...) {},
        [&](const YKapiFriendlyError& error) { direct = error; });
    ASSERT_TRUE(WaitUntil([&] { return bool(direct); }, 30s));

    TReceived received;
    const auto page = Page(u"DL-3"_s, received);
    page->Presented();
    ASSERT_TRUE(WaitUntil([&] { return received.Calls() > 0; }, 30s));
    // An extra 100 ms so that a second, late callback would still be counted.
    ProcessEventsFor(100ms);
    ASSERT_EQ(received.failedCalls, 1);
    EXPECT_EQ(received.doneCalls, 0);
    EXPECT_EQ(received.error->Identifier(), eiDownloadUnavailable);
    EXPECT_EQ(received.error->Title(), direct->Title());
    EXPECT_EQ(received.error->Solution(), direct->Solution());
    // The server's message is expected inside the solution text.
    EXPECT_TRUE(received.error->Solution().contains(u"Předplatné skončilo."_s))
        << Std(received.error->Solution());
}

// Cancels once during the preparation and once during the file transfer; neither case may reach a
// callback or leave staging files.
TEST_F(DownloadPage, CanceledDuringEitherCallReportsNothing) {
    // The preparation answers late, so that Back comes while the server prepares.
    ordered_json scenario = ordered_json::parse(kScenario);
    // The preparation answers 500 ms late, so Back can arrive before the server answers.
    scenario["faults"]["PrepareProductDownload"] = {{"delayMs", 500}};
    fSimulator->SetScenario(TKelvoScenario::FromJson(scenario));
    {
        TReceived received;
        const auto page = Page(u"DL-1"_s, received);
        page->Presented();
        // Back comes at about 100 ms; the following 1000 ms outlasts the 500 ms delay, so a late
        // answer would show up as a call.
        ProcessEventsFor(100ms);
        page->Canceled();
        ProcessEventsFor(1000ms);
        EXPECT_EQ(received.Calls(), 0);
        EXPECT_FALSE(Visible(*page, u"ProgressBar"_s)) << "no download started";
    }
    // The second case needs no preparation delay.
    fSimulator->SetScenario(TKelvoScenario::FromText(kScenario));
    {
        // The slow file: Back while its bytes arrive.
        TReceived received;
        // 2 000 000 bytes at 400 000 bytes per second take about 5 s, leaving time to press Back
        // mid-file.
        const auto page = Page(u"DL-4"_s, received);
        page->Presented();
        ASSERT_TRUE(WaitUntil([&] { return BarValue(*page) > 0; }, 30s));
        page->Canceled();
        // Read straight after Canceled, so any later progress would differ from it.
        const int stoppedAt = BarValue(*page);
        ProcessEventsFor(1000ms);
        EXPECT_EQ(received.Calls(), 0);
        EXPECT_LT(stoppedAt, 1000);
        EXPECT_EQ(BarValue(*page), stoppedAt) << "no progress after Back";
    }
    // Waits up to 10 s for every staging folder from both cases to disappear.
    EXPECT_TRUE(WaitUntil([] { return StagingFolders().isEmpty(); }, 10s))
        << "a cancelled download leaves no file: " << Std(StagingFolders().join(u", "));
}

// Listens on the test program's private session bus and checks the sequence of taskbar progress
// signals the page sends during one full download.
TEST_F(DownloadPage, MirrorsItsProgressOnTheTaskbarButton) {
    TLauncherEntryListener taskbar(TSessionBusEnvironment::Address());
    ASSERT_TRUE(taskbar.Listening());
    const QString entry = u"application://"_s + TTandrel::DesktopFileName() + u".desktop"_s;

    // A slower preparation, so that the taskbar is seen while the server prepares.
    ordered_json scenario = ordered_json::parse(kScenario);
    // 800 ms of preparation gives the listener time to see the first two signals before any file
    // data arrives.
    scenario["faults"]["PrepareProductDownload"] = {{"delayMs", 800}};
    fSimulator->SetScenario(TKelvoScenario::FromJson(scenario));
    TReceived received;
    auto page = Page(u"DL-1"_s, received);
    page->Presented();
    // During preparation the page sends hidden and then 0, and the state is indeterminate.
    EXPECT_TRUE(WaitUntil([&] { return taskbar.seen.size() >= 2; }));
    EXPECT_EQ(taskbar.seen, QStringList({u"hidden"_s, u"0"_s})) << "indeterminate while the server prepares";
    EXPECT_EQ(page->TaskbarProgress()->State(), psIndeterminate);
    ASSERT_TRUE(WaitUntil([&] { return received.Calls() > 0; }, 30s));
    ASSERT_EQ(received.doneCalls, 1);
    // Destroying the page must send a final hidden.
    page.reset();
    // More than three signals ending in hidden means the fractions and the page's removal have
    // both arrived.
    EXPECT_TRUE(WaitUntil([&] { return taskbar.seen.endsWith(u"hidden"_s) && taskbar.seen.size() > 3; }));
    ProcessEventsFor(100ms);

    // hidden, 0, the fractions while the file arrives, hidden when the page goes.
    const QStringList seen = taskbar.seen;
    ASSERT_GE(seen.size(), 5) << Std(seen.join(u' '));
    EXPECT_EQ(seen.first(), u"hidden"_s);
    EXPECT_EQ(seen.last(), u"hidden"_s);
    // The last fraction before removal is 1, the complete download.
    EXPECT_EQ(seen[seen.size() - 2], u"1"_s);
    // Starting at -1 lets the first value, 0, pass; the check is strict, so a repeated fraction
    // fails.
    double previous = -1;
    // Takes everything between the first and the last hidden.
    for (const QString& fraction : seen.mid(1, seen.size() - 2)) {
        EXPECT_GT(fraction.toDouble(), previous) << Std(seen.join(u' '));
        previous = fraction.toDouble();
    }
    // Every signal names the same desktop entry.
    EXPECT_EQ(taskbar.entries, QStringList(seen.size(), entry));
}
