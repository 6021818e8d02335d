/*
 * Exercises a download session end to end against a local simulator that a JSON scenario drives:
 * starting a session, listing products, preparing a product's links and downloading its files. One
 * simulator serves the whole suite. TMPDIR points at a folder owned by the suite so that the
 * staging folders downloads leave behind can be listed. Each helper starts one call and lets the
 * main loop run until the test holds the task's only reference. It then hands back what the
 * callbacks received. Tests vary the scenario with faults, cut transfers, missing sizes, other
 * versions and a tiny disk, then check callbacks, friendly error texts, technical lines, log
 * lines, the requests the simulator recorded and that no staging folder remains.
 */
#include "TKapiSession.h"

#include "../support/QtPrinters.h"
#include "../support/TSmallDisk.h"
#include "../support/WaitUntil.h"
#include "KapiEndpoints.h"
#include "KapiExpectedTexts.h"
#include "KapiTestLog.h"
#include "TKelvoSimulator.h"
#include "TProxyDirectRouting.h"
#include "Wapi.h"
#include "WapiTrustStore.h"

#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace KapiExpected;
using nlohmann::ordered_json;

namespace {

// The identifier and password match the only login in the scenario; the access-denied cases pass
// another password through Login.
const QString kUserId = u"dvorak"_s;
// Used to prove that neither log contains the password in clear; bodies and log lines must show it
// masked instead.
const QString kPassword = u"Smrk-a-Buk-9"_s;

// The company with two products: VS-100 with three small files (the start file named in other
// letter case than its link, one file behind a redirect, one without size) and an auxiliary
// file, and VM-200 with three files of 1 000 000 bytes.
constexpr const char* kScenario = R"({
  "apiPath": "/kelvo/api",
  "companies": [ {
    "company": { "Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206" },
    "logins": [ { "userId": "dvorak", "password": "Smrk-a-Buk-9" } ],
    "products": [
      {
        "product": { "Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                     "LicenseNumber": "VS-100", "SubscriptionEndDate": "2026-01-31", "SubscriptionValid": true },
        "startFile": "SETUP.EXE",
        "installTxi": "[Instalace]\r\nLicence=VS-100\r\n",
        "files": [
          { "name": "setup.exe", "size": 250000 },
          { "name": "Data1.cab", "size": 120000, "redirects": 1 },
          { "name": "readme.txt", "text": "Čtěte mě.\r\n", "omitSize": true }
        ]
      },
      {
        "product": { "Name": "Velmora Mzdy", "Version": "2024.3.0.0", "ReleaseDate": null,
                     "LicenseNumber": "VM-200", "SubscriptionEndDate": "2026-01-31", "SubscriptionValid": true },
        "files": [
          { "name": "a.bin", "size": 1000000 },
          { "name": "b.bin", "size": 1000000 },
          { "name": "c.bin", "size": 1000000 }
        ]
      }
    ]
  } ]
})";

// Parses the text anew on each call, so a test can change its copy freely without touching the
// base scenario or any other test.
ordered_json BaseScenario() {
    return ordered_json::parse(kScenario);
}
// Gives a reference into the only company's product list, so changes land in the caller's
// scenario; index 0 is VS-100 and index 1 is VM-200, in scenario order.
ordered_json& Product(ordered_json& scenario, int index) {
    return scenario["companies"][0]["products"][index];
}

std::string Std(const QString& text) {
    return text.toStdString();
}
QString QtText(const std::string& text) {
    return QString::fromStdString(text);
}

// What reached the caller of one call.
struct TReceived {
    int doneCalls = 0;
    int failedCalls = 0;
    YKapiFriendlyError error;

    // The returned callback captures this, so the TReceived must outlive the call; every helper
    // waits for the task's end before its TReceived leaves scope. A second failure would overwrite
    // error while failedCalls counts both.
    [[nodiscard]] TKapiFailed OnFailed() {
        return [this](const YKapiFriendlyError& failure) {
            ++failedCalls;
            error = failure;
        };
    }
};

// Routes directly, without a proxy, so the session's requests reach the simulator as addressed;
// its Info also appears in the expected session Info.
YProxyConfig DirectProxy() {
    return PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr);
}

// Version 1, 1, 0, 630 with language clCZ; the request bodies expect it written as "1.01.000.0630"
// and "CZ", so a change here changes the expected bodies too.
YKapiClient Client() {
    return PureNew<TKapiClient>(PureNew<TPureVersion>(1, 1, 0, 630), clCZ);
}

class KapiSession : public testing::Test {
protected:
    // The certificate folder must exist before the simulator is built, since the simulator gets
    // its path. TMPDIR is replaced before any session runs, so every staging folder lands in the
    // suite's own folder.
    static void SetUpTestSuite() {
        fCertFolder = new QTemporaryDir;
        // A temporary folder of the suite's own: the staging folders are looked at there.
        fOriginalTemp = new QByteArray(qgetenv("TMPDIR"));
        fTempFolder = new QTemporaryDir;
        // QDir::tempPath reads TMPDIR on Unix, so both the session's staging and StagingFolders
        // look in this folder.
        qputenv("TMPDIR", QFile::encodeName(fTempFolder->path()));
        // Starts with the base scenario; SetUp replaces it before each test, so the scenario given
        // here only matters until the first test runs.
        fSimulator = new TKelvoSimulator(TKelvoScenario::FromJson(BaseScenario()), Std(fCertFolder->path()));
        fSimulator->SetLogSink({});
        fSimulator->Start();
    }
    // TMPDIR is restored before the folder it names is deleted; the simulator is deleted before
    // the certificate folder it was given.
    static void TearDownTestSuite() {
        qputenv("TMPDIR", *fOriginalTemp);
        delete fTempFolder;
        delete fOriginalTemp;
        delete fSimulator;
        delete fCertFolder;
    }
    void SetUp() override {
        // Set again for every test, so that a test or derived fixture that pointed TMPDIR
        // elsewhere, as the small-disk fixture does, does not carry its change into the next test.
        qputenv("TMPDIR", QFile::encodeName(fTempFolder->path()));
        // Also clears the recorded requests, so Requests() holds only what the current test
        // caused.
        UseScenario(BaseScenario());
    }

    // The staging folders in the temporary folder.
    static QStringList StagingFolders() {
        // Hidden is included so that names starting with a dot would be listed too. An empty list
        // after a download means no staging folder of it was left behind.
        return QDir(QDir::tempPath()).entryList({u"tandrel-staging-*"_s}, QDir::AllEntries | QDir::Hidden);
    }
    // Unstaged files are compared from memory, staged ones from their path on disk. "<missing>"
    // makes a file that cannot be opened compare unequal, where an empty read might match an empty
    // expectation.
    static QByteArray BytesOf(const YKapiFile& file) {
        if (!file->IsStaged())
            return file->Content()->Bytes();
        QFile staged(file->StagedPath());
        return staged.open(QIODevice::ReadOnly) ? staged.readAll() : QByteArray("<missing>");
    }

    // Clearing the requests here means that request counts and indexes in a test start after its
    // own scenario took effect.
    static void UseScenario(const ordered_json& scenario) {
        fSimulator->SetScenario(TKelvoScenario::FromJson(scenario));
        fSimulator->ClearRequests();
    }

    // Runs the main loop until the call has ended: its worker is gone and everything it handed
    // to the main thread has run (then the test holds the task's only reference).
    static void WaitForEnd(const YKapiTask& task) {
        ASSERT_TRUE(task);
        EXPECT_TRUE(WaitUntil([&task] { return task->ReferenceCount() == 1; }, 30s));
    }

    // Starts a session of the edition at the simulator's start address; null when it failed.
    static YKapiSession StartSession(TReceived& received, TKapiKelvo kelvo = ggCZ) {
        // ggCZ selects the CZ edition's start address; any other value selects SK.
        TConnectionSettings connection;
        connection.startUrl =
            QtText(fSimulator->StartSessionUrl(kelvo == ggCZ ? TKelvoSimEdition::CZ : TKelvoSimEdition::SK));
        // The simulator's CA file is added so that the session accepts the simulator's HTTPS
        // certificate.
        connection.additionalCaFile = QtText(fSimulator->CaFilePath().string());
        // The resumes of the broken transfers need not wait long.
        connection.firstResumePause = std::chrono::milliseconds(10);
        // Stays null when the failure callback runs instead, which is how callers learn that the
        // start failed.
        YKapiSession session;
        // Both callbacks capture locals by reference, which is why the helper waits for the task's
        // end before it returns the session.
        const YKapiTask task = TKapiSession::Start(
            kelvo, Client(), DirectProxy(), connection,
            [&](const YKapiSession& started) {
                ++received.doneCalls;
                session = started;
            },
            received.OnFailed());
        // Checked right after Start returns: a callback that had already run would mean results
        // are delivered inside the call rather than later on the main loop.
        EXPECT_EQ(received.doneCalls + received.failedCalls, 0) << "never inside the call";
        WaitForEnd(task);
        // Exactly one of the two callbacks must run for every call, never both and never none.
        EXPECT_EQ(received.doneCalls + received.failedCalls, 1);
        return session;
    }
    // Reports the error's Info as the failure message when the start fails, or an empty text when
    // no error arrived.
    static YKapiSession StartSession() {
        TReceived received;
        YKapiSession session = StartSession(received);
        EXPECT_TRUE(session) << Std(received.error ? received.error->Info() : QString());
        return session;
    }

    static YKapiAuthorization Login(const QString& password = kPassword) {
        return PureNew<TKapiAuthorization>(kUserId, password);
    }

    struct TProducts {
        TReceived received;
        YKapiCompany company;
        YKapiProductList products;
    };
    // The default login is built anew on each call. The success lambda copies company and products
    // into the result, so they outlive the task.
    static TProducts GetProducts(const YKapiSession& session, const YKapiAuthorization& login = Login()) {
        TProducts result;
        const YKapiTask task = session->GetProducts(
            login,
            [&](const YKapiCompany& company, const YKapiProductList& products) {
                ++result.received.doneCalls;
                result.company = company;
                result.products = products;
            },
            result.received.OnFailed());
        WaitForEnd(task);
        EXPECT_EQ(result.received.doneCalls + result.received.failedCalls, 1);
        return result;
    }

    struct TPrepared {
        TReceived received;
        YKapiFileLinkList links;
        YPureData installTxi;
        QString startFileName;
    };
    // licenseNumber chooses the product whose links, auxiliary file and start file name are
    // prepared; a number not in the scenario is not used by these tests.
    static TPrepared Prepare(const YKapiSession& session, const QString& licenseNumber,
                             const YKapiAuthorization& login = Login()) {
        TPrepared result;
        const YKapiTask task = session->PrepareProductDownload(
            licenseNumber, login,
            [&](const YKapiFileLinkList& links, const YPureData& installTxi, const QString& startFileName) {
                ++result.received.doneCalls;
                result.links = links;
                result.installTxi = installTxi;
                result.startFileName = startFileName;
            },
            result.received.OnFailed());
        WaitForEnd(task);
        EXPECT_EQ(result.received.doneCalls + result.received.failedCalls, 1);
        return result;
    }

    // One progress report as the callback received it. total is the byte count that position runs
    // up to: either all files together or only the current file, as
    // ReportsDownloadProgressPerFileOrOverAllFiles shows.
    struct TReport {
        QString fileName;
        qint64 total;
        qint64 position;
    };
    struct TDownloaded {
        TReceived received;
        YKapiFileList files;
        QList<TReport> reports;
    };
    // onReport runs after each report has been recorded, with the call's task.
    static TDownloaded Download(const YKapiSession& session, const YKapiFileLinkList& links,
                                bool throttle = false,
                                const std::function<void(const YKapiTask&, const TReport&)>& onReport = {}) {
        TDownloaded result;
        // Declared before DownloadFiles is called, so the report lambda, which captures it by
        // reference, sees the task. Reports run later on the main loop, after the assignment has
        // been made.
        YKapiTask task;
        task = session->DownloadFiles(
            links, throttle,
            [&](const QString& fileName, qint64 total, qint64 position) {
                // Every report must run on the application's main thread, even though the transfer
                // itself runs on a worker.
                EXPECT_EQ(QCoreApplication::instance()->thread(), QThread::currentThread());
                result.reports.append({fileName, total, position});
                if (onReport)
                    onReport(task, result.reports.back());
            },
            [&](const YKapiFileList& files) {
                ++result.received.doneCalls;
                result.files = files;
            },
            result.received.OnFailed());
        WaitForEnd(task);
        return result;
    }

    // The failure of a call on a fresh session; a test failure when the call succeeded.
    static YKapiFriendlyError FailureOf(const std::function<TReceived(const YKapiSession&)>& call) {
        const YKapiSession session = StartSession();
        if (!session)
            return nullptr;
        const TReceived received = call(session);
        EXPECT_EQ(received.failedCalls, 1);
        return received.error;
    }

    static QString FileContent(const char* licenseNumber, const char* fileName) {
        return QtText(fSimulator->Scenario()->FileContent(licenseNumber, fileName));
    }
    // The bytes the simulator serves for a file of the current scenario, whether given as text or
    // only as a size, so downloads can be compared byte for byte.
    static QByteArray FileBytes(const char* licenseNumber, const char* fileName) {
        return QByteArray::fromStdString(fSimulator->Scenario()->FileContent(licenseNumber, fileName));
    }

    // Raw pointers created in SetUpTestSuite and deleted in TearDownTestSuite, so the simulator
    // and folders live exactly as long as the suite.
    static QTemporaryDir* fCertFolder;
    static QTemporaryDir* fTempFolder;
    static QByteArray* fOriginalTemp;
    static TKelvoSimulator* fSimulator;
};

QTemporaryDir* KapiSession::fCertFolder = nullptr;
QTemporaryDir* KapiSession::fTempFolder = nullptr;
QByteArray* KapiSession::fOriginalTemp = nullptr;
TKelvoSimulator* KapiSession::fSimulator = nullptr;

// The advice to download from the web, appended to some solutions; the page and web site address
// depend on the edition passed in.
QString Advice(TKapiKelvo kelvo) {
    return FormatWithObjects(kTextDownloadFromWeb, DownloadPageUrl(kelvo), WebSiteAddress(true, kelvo));
}

} // namespace

TEST_F(KapiSession, RunsTheWholeRoadFromStartToDownloadedFiles) {
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    // The API address comes from the StartSession reply; the other calls of the session go to it.
    EXPECT_EQ(session->ApiBaseUrl(), QtText(fSimulator->ApiBaseUrl()));
    EXPECT_EQ(session->Info(), u"<TKapiSession: ApiBaseUrl="_s + QtText(fSimulator->ApiBaseUrl()) +
                                   u", Client="_s + Client()->Info() + u", Config.Proxy="_s +
                                   DirectProxy()->Info() + u'>');

    const TProducts products = GetProducts(session);
    ASSERT_EQ(products.received.doneCalls, 1);
    EXPECT_EQ(products.company->Name(), u"Truhlářství Dvořák s.r.o."_s);
    ASSERT_EQ(products.products->Count(), 2);
    // Item(1) is the second product in scenario order, so the list keeps the order the server
    // sent.
    EXPECT_EQ(products.products->Item(1)->LicenseNumber(), u"VM-200"_s);

    const TPrepared prepared = Prepare(session, u"VS-100"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    ASSERT_EQ(prepared.links->Count(), 3);
    // The server says SETUP.EXE; the file is saved, and started, as its link spells it.
    EXPECT_EQ(prepared.startFileName, u"setup.exe"_s);
    // The auxiliary file arrives as the scenario gives it, CR LF line ends included.
    ASSERT_TRUE(prepared.installTxi);
    EXPECT_EQ(prepared.installTxi->Bytes(), "[Instalace]\r\nLicence=VS-100\r\n"_ba);

    const TDownloaded downloaded = Download(session, prepared.links);
    ASSERT_EQ(downloaded.received.doneCalls, 1);
    EXPECT_EQ(downloaded.received.failedCalls, 0);
    ASSERT_EQ(downloaded.files->Count(), 3);
    EXPECT_EQ(downloaded.files->Item(0)->Name(), u"setup.exe"_s);
    // Data1.cab reaches the session through one redirect, yet its bytes must be the file's own.
    EXPECT_EQ(BytesOf(downloaded.files->Item(0)), FileBytes("VS-100", "setup.exe"));
    EXPECT_EQ(downloaded.files->Item(1)->Name(), u"Data1.cab"_s);
    EXPECT_EQ(BytesOf(downloaded.files->Item(1)), FileBytes("VS-100", "Data1.cab"));
    EXPECT_EQ(downloaded.files->Item(2)->Name(), u"readme.txt"_s);
    // readme.txt has no size in its link and is compared as UTF-8 text, so its accented letters
    // must survive the transfer.
    EXPECT_EQ(QString::fromUtf8(BytesOf(downloaded.files->Item(2))), u"Čtěte mě.\r\n"_s);

    // The simulator refuses requests whose headers or members are not exactly the protocol's.
    const std::vector<TKelvoSimRequest> requests = fSimulator->Requests();
    ASSERT_EQ(requests.size(), 7u); // three calls, three files, one redirect
    for (const TKelvoSimRequest& request : requests) {
        // Redirect hops are recognized by the "/hop/" path prefix; only they may answer 302, and
        // every other request must answer 200.
        EXPECT_EQ(request.status, request.path.starts_with("/hop/") ? 302 : 200) << request.path;
        EXPECT_EQ(request.accept,
                  "application/json, application/octet-stream, text/plain, text/html;q=0.5, */*;q=0.2");
    }
    // requests[0] is StartSession: its body carries only the client and the edition, without any
    // authorization.
    EXPECT_EQ(requests[0].contentType, "application/json; charset=utf-8");
    EXPECT_EQ(requests[0].body,
              R"({"Client":{"Version":"1.01.000.0630","Language":"CZ"},"SourceKelvo":"CZ"})");
    // requests[2] is PrepareProductDownload, after StartSession and GetProducts. Members must come
    // in this order, and the recorded password is masked.
    EXPECT_EQ(requests[2].body, R"({"Client":{"Version":"1.01.000.0630","Language":"CZ"},)"
                                R"("Authorization":{"UserId":"dvorak","Password":"************"},)"
                                R"("LicenseNumber":"VS-100"})");
}

// Each case changes the base scenario, makes one call fail and checks the error's identifier,
// title and, where given, solution and first technical line.
TEST_F(KapiSession, TellsEachRefusalAndBadReplyAsAFriendlyError) {
    // Chooses which call is expected to fail: the start itself, GetProducts or
    // PrepareProductDownload on a fresh session.
    enum TCall { cStart, cGetProducts, cPrepare };
    struct TCase {
        const char* name;
        std::function<void(ordered_json& scenario)> change;
        TCall call;
        TKapiErrorId identifier;
        QString title;
        QString solution;  // empty: not checked
        QString firstLine; // the start of the first technical line; empty: no lines
    };
    // Builds a change that sets the scenario's fault for the named call from a JSON text.
    const auto fault = [](const char* call, const char* json) {
        return [=](ordered_json& scenario) { scenario["faults"][call] = ordered_json::parse(json); };
    };
    // Builds a change that merges the JSON text into product 0 with update, so named keys such as
    // files or startFile replace the base values.
    const auto product = [](const char* json) {
        return [=](ordered_json& scenario) { Product(scenario, 0).update(ordered_json::parse(json)); };
    };
    // Title and solution shared by every reply the session cannot read; such cases are told apart
    // by their first technical line.
    const QString badReplyTitle = u"Problém při komunikaci se systémem Velmora"_s;
    const QString badReply =
        u"Server Kelvo neodpověděl správně, pravděpodobně má technické potíže. Zkuste se připojit později."_s;
    // Cases with no change rely on the call branch below to pass a wrong password. Cases whose
    // firstLine is empty skip the technical-line check.
    const TCase cases[] = {
        {"wrong password",
         {},
         cGetProducts,
         eiAccessDenied,
         kTitledAccessDenied.section(u'|', 0, 0),
         kTitledAccessDenied.section(u'|', 1),
         {}},
        {"wrong password for the download",
         {},
         cPrepare,
         eiAccessDenied,
         kTitledAccessDenied.section(u'|', 0, 0),
         kTitledAccessDenied.section(u'|', 1),
         {}},
        {"service unavailable: the server's HTML is kept",
         fault(
             "StartSession",
             R"({"error": {"Identifier": "ServiceUnavailable", "Message": "Probíhá <b>údržba</b> & záloha."}})"),
         cStart,
         eiServiceUnavailable,
         kTitleCannotContinue,
         u"Probíhá <b>údržba</b> & záloha."_s,
         {}},
        {"download unavailable: the message is plain text",
         product(R"({"fault": {"error": {"Identifier": "DownloadUnavailable",
                                           "Message": "Předplatné <b>skončilo</b>.\r\nObnovte je."}}})"),
         cPrepare,
         eiDownloadUnavailable,
         kTitleCannotContinue,
         u"Předplatné &lt;b&gt;skončilo&lt;/b&gt;.<br>Obnovte je."_s,
         {}},
        {"unknown identifier",
         fault("GetProducts", R"({"error": {"Identifier": "Maintenance", "Message": "Údržba do 14:00."}})"),
         cGetProducts, eiCommunicationError, kTitledUnexpectedKelvoError.section(u'|', 0, 0),
         kTitledUnexpectedKelvoError.section(u'|', 1), u"Maintenance: Údržba do 14:00."_s},
        {"access denied where the server never says it",
         fault("StartSession", R"({"error": {"Identifier": "AccessDenied", "Message": "Ne."}})"), cStart,
         eiCommunicationError, kTitledUnexpectedKelvoError.section(u'|', 0, 0),
         kTitledUnexpectedKelvoError.section(u'|', 1), u"AccessDenied: Ne."_s},
        {"empty identifier", fault("GetProducts", R"({"error": {"Identifier": "", "Message": "Chyba"}})"),
         cGetProducts, eiCommunicationError, badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: Server Kelvo returned error without identifier: \"Chyba\""_s},
        {"HTML reply", fault("GetProducts", R"({"html": true})"), cGetProducts, eiCommunicationError,
         badReplyTitle, badReply, u"EKapiJsonParsingError: JSON syntax error"_s},
        {"502",
         fault("PrepareProductDownload", R"({"status": 502})"),
         cPrepare,
         eiCommunicationError,
         kTitleCommunication,
         kTextHttpLevel + u' ' + kTextCheckBrowser + u' ' + kTextCompanyNetwork + u" <br><br>" + Advice(ggCZ),
         {}},
        {"start file among no links", product(R"({"startFile": "nic.exe"})"), cPrepare, eiCommunicationError,
         badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: Server Kelvo returned installation files without file \"nic.exe\" "
         u"required "
         u"by InstallationStartFileName"_s},
        {"no links", product(R"({"files": []})"), cPrepare, eiCommunicationError, badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: Server Kelvo did not return links of installation files"_s},
        {"link without TLS",
         product(R"({"files": [{"name": "setup.exe", "size": 1, "url": "http://127.0.0.1:1/setup.exe"}],
                                        "startFile": "setup.exe"})"),
         cPrepare, eiCommunicationError, badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: Server Kelvo returned link of installation file without HTTPS: "
         u"\"http://127.0.0.1:1/setup.exe\""_s},
        {"negative link size", product(R"({"files": [{"name": "setup.exe", "size": 1, "linkSize": -1}]})"),
         cPrepare, eiCommunicationError, badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: File URL \"https://"_s},
        {"link sizes past 64 bits",
         product(R"({"files": [{"name": "setup.exe", "size": 1, "linkSize": 9223372036854775807},
                                {"name": "data.cab", "size": 1, "linkSize": 2}]})"),
         cPrepare, eiCommunicationError, badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: Sizes of installation files add up to more than 64 bits with file URL "_s},
        {"auxiliary file not Base64",
         [](ordered_json& scenario) {
             // The plain auxiliary file is removed so that only the Base64 form is present, and
             // the string given there must fail to convert.
             Product(scenario, 0).erase("installTxi");
             Product(scenario, 0)["installTxiBase64"] = "W0lu*c3Rh=";
         },
         cPrepare, eiCommunicationError, badReplyTitle, badReply, u"EPureConversionError: "_s},
        {"empty API address", fault("StartSession", R"({"reply": {"ApiBaseUrl": " "}})"), cStart,
         eiCommunicationError, badReplyTitle, badReply, u"EJsonReadingError: "_s},
        {"no API address", fault("StartSession", R"({"reply": {"Api": "https://127.0.0.1/"}})"), cStart,
         eiCommunicationError, badReplyTitle, badReply,
         u"EJsonReadingError: Pair with name \"ApiBaseUrl\""_s},
        {"API address without TLS",
         fault("StartSession", R"({"reply": {"ApiBaseUrl": "http://127.0.0.1/api"}})"), cStart,
         eiCommunicationError, badReplyTitle, badReply,
         u"EKapiInvalidKelvoResponse: Server Kelvo returned API address without HTTPS: \"http://127.0.0.1/api\""_s},
        {"company missing", fault("GetProducts", R"({"reply": {"Products": []}})"), cGetProducts,
         eiCommunicationError, badReplyTitle, badReply, u"EJsonReadingError: Pair with name \"Company\""_s},
    };
    // Each case starts from a fresh base scenario and a fresh session, so no case depends on an
    // earlier one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json scenario = BaseScenario();
        if (c.change)
            c.change(scenario);
        UseScenario(scenario);
        YKapiFriendlyError error;
        if (c.call == cStart) {
            TReceived received;
            // A failed start gives a null session; the error comes from the failure callback.
            EXPECT_FALSE(StartSession(received));
            error = received.error;
        } else if (c.call == cGetProducts) {
            error = FailureOf([&](const YKapiSession& session) {
                // The wrong password differs from kPassword only in letter case, so the expected
                // refusal shows that the password comparison keeps case.
                return GetProducts(session,
                                   Login(c.identifier == eiAccessDenied ? u"smrk-a-buk-9"_s : kPassword))
                    .received;
            });
        } else {
            error = FailureOf([&](const YKapiSession& session) {
                // Prepare gets its own wrong password, so an access-denied case proves that
                // PrepareProductDownload checks the login too.
                return Prepare(session, u"VS-100"_s,
                               Login(c.identifier == eiAccessDenied ? u"x"_s : kPassword))
                    .received;
            });
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Identifier(), c.identifier);
        EXPECT_EQ(error->Title(), c.title);
        if (!c.solution.isEmpty()) {
            EXPECT_EQ(error->Solution(), c.solution);
        }
        if (c.firstLine.isEmpty()) {
            // Communication errors without a firstLine may still carry technical lines, so their
            // count is only checked for the other identifiers.
            if (c.identifier != eiCommunicationError) {
                EXPECT_EQ(error->TechDetails()->Count(), 0);
            }
        } else {
            ASSERT_GE(error->TechDetails()->Count(), 1);
            // Only the start of the line is compared, since its tail, such as the simulator's URL
            // and port, varies from run to run.
            EXPECT_TRUE(error->TechDetails()->Item(0).startsWith(c.firstLine))
                << Std(error->TechDetails()->Item(0));
        }
    }
}

// Status 500 at the start yields a solution made of server-trouble texts, unlike the 502 case
// above, followed by the SK edition's advice.
TEST_F(KapiSession, AdvisesTheSlovakDownloadPageInTheSlovakEdition) {
    ordered_json scenario = BaseScenario();
    scenario["faults"]["StartSession"] = {{"status", 500}};
    UseScenario(scenario);
    TReceived received;
    EXPECT_FALSE(StartSession(received, ggSK));
    ASSERT_TRUE(received.error);
    EXPECT_EQ(received.error->Solution(),
              kTextHttpLevel + u' ' + kTextServerTrouble + u' ' + kTextTryLater + u"<br><br>" + Advice(ggSK));
    EXPECT_TRUE(received.error->Solution().contains(DownloadPageUrl(ggSK)));
    // The SK edition starts at its own path, while the client's language in the body stays CZ and
    // only SourceKelvo changes.
    EXPECT_EQ(fSimulator->Requests().at(0).path, "/sk/installgate/iginfo/StartSession");
    EXPECT_EQ(fSimulator->Requests().at(0).body,
              R"({"Client":{"Version":"1.01.000.0630","Language":"CZ"},"SourceKelvo":"SK"})");
}

TEST_F(KapiSession, ReportsDownloadProgressPerFileOrOverAllFiles) {
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    // All three links of VM-200 state a size, so the links have a total and progress runs over all
    // files.
    ASSERT_TRUE(prepared.links->TotalSize().HasValue());

    // Every link states its size: one run from 0 to 3 000 000.
    const TDownloaded all = Download(session, prepared.links);
    ASSERT_EQ(all.received.doneCalls, 1);
    ASSERT_EQ(all.files->Count(), 3);
    for (int index = 0; index < 3; ++index) {
        // The files must come back in link order: a.bin, b.bin, c.bin.
        const char* name = index == 0 ? "a.bin" : index == 1 ? "b.bin" : "c.bin";
        EXPECT_EQ(BytesOf(all.files->Item(index)), FileBytes("VM-200", name));
    }
    const QString names[] = {u"a.bin"_s, u"b.bin"_s, u"c.bin"_s};
    for (int file = 0; file < 3; ++file) {
        QList<TReport> reports;
        for (const TReport& report : all.reports)
            if (report.fileName == names[file])
                reports.append(report);
        SCOPED_TRACE(Std(names[file]));
        // About one report per 100 000 bytes of a 1 000 000-byte file plus the first and last
        // gives the allowed 10 to 12 reports per file.
        ASSERT_GE(reports.size(), 2);
        EXPECT_GE(reports.size(), 10);
        EXPECT_LE(reports.size(), 12);
        // Positions add up over the files: b.bin, for example, starts at 1 000 000 and ends at 2
        // 000 000, against a total of 3 000 000.
        EXPECT_EQ(reports.front().position, file * 1000000);
        EXPECT_EQ(reports.back().position, (file + 1) * 1000000);
        for (const TReport& report : reports)
            EXPECT_EQ(report.total, 3000000);
        // At most about every 100 000 bytes, besides the first and the last report.
        for (qsizetype index = 1; index + 1 < reports.size(); ++index)
            EXPECT_GT(reports[index].position - reports[index - 1].position, 100000);
    }

    // One link without size: each file runs from 0 to its own size. The throttle waits after
    // each report.
    ordered_json scenario = BaseScenario();
    // Dropping the size of b.bin's link leaves the list without a total, so progress switches to
    // per file.
    Product(scenario, 1)["files"][1]["omitSize"] = true;
    UseScenario(scenario);
    const TPrepared unsized = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(unsized.received.doneCalls, 1);
    EXPECT_FALSE(unsized.links->TotalSize().HasValue());
    QElapsedTimer timer;
    timer.start();
    const TDownloaded each = Download(session, unsized.links, true);
    const qint64 elapsed = timer.elapsed();
    ASSERT_EQ(each.received.doneCalls, 1);
    // The throttle waits after each report, so the download takes at least 20 ms per report; 30
    // reports, for example, need at least 600 ms.
    EXPECT_GE(elapsed, 20 * each.reports.size());
    int starts = 0;
    for (qsizetype index = 0; index < each.reports.size(); ++index) {
        const TReport& report = each.reports[index];
        // Even b.bin, whose link states no size, reports a total of 1 000 000, so its total comes
        // from the transfer rather than from the link.
        EXPECT_EQ(report.total, 1000000);
        EXPECT_LE(report.position, 1000000);
        // A position of 0 marks a file's start. starts indexes names, so the files must begin in
        // link order, each after the previous one reached 1 000 000.
        if (report.position == 0) {
            EXPECT_EQ(report.fileName, names[starts]);
            EXPECT_TRUE(index == 0 || each.reports[index - 1].position == 1000000) << "the file before ended";
            ++starts;
        }
    }
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(each.reports.back().position, 1000000);
}

TEST_F(KapiSession, CancelledCallsReportNothingAndADownloadStopsAtOnce) {
    // Captures the session's log, which must show the line of the suppressed callback later in the
    // test.
    TKapiTestLog log({&KapiLog()});
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    // Cleared after Prepare, so only the file requests of the download are counted.
    fSimulator->ClearRequests();

    qsizetype reports = 0;
    qsizetype reportsWhenCanceled = 0;
    const TDownloaded download =
        Download(session, prepared.links, false, [&](const YKapiTask& task, const TReport& report) {
            ++reports;
            // The guard keeps Cancel and the recorded count to the first report at or past 300 000
            // bytes, which falls inside a.bin.
            if (report.position >= 300000 && !task->Canceled()) {
                task->Cancel();
                reportsWhenCanceled = reports;
            }
        });
    // A canceled download calls neither callback and hands back no files.
    EXPECT_EQ(download.received.doneCalls, 0);
    EXPECT_EQ(download.received.failedCalls, 0);
    EXPECT_FALSE(download.files);
    EXPECT_GT(reportsWhenCanceled, 0);
    EXPECT_EQ(download.reports.size(), reportsWhenCanceled) << "no report after Cancel";
    // Canceling also removes the staging folder with the part of a.bin already on disk.
    EXPECT_EQ(StagingFolders(), QStringList()) << "nothing of the download is left";
    // Only the file in transfer was asked for, and its transfer was broken off.
    ASSERT_EQ(fSimulator->Requests().size(), 1u);
    // a.bin is the first file, so no later file is requested once the cancel has come in during
    // its transfer.
    EXPECT_EQ(fSimulator->Requests()[0].path, "/files/VM-200/a.bin");

    // A JSON call runs to its end, but its callback is suppressed.
    TReceived received;
    const YKapiTask task = session->GetProducts(
        Login(), [&](const YKapiCompany&, const YKapiProductList&) { ++received.doneCalls; },
        received.OnFailed());
    // Canceled at once, before the main loop runs. WaitForEnd still waits for the reply, so the
    // log line can be checked afterwards.
    task->Cancel();
    WaitForEnd(task);
    EXPECT_EQ(received.doneCalls + received.failedCalls, 0);
    EXPECT_TRUE(log.Lines().contains(u"W Kapi: GetProducts: Callback disabled (Canceled)"_s))
        << Std(log.Text());
}

// An empty link list finishes with an empty file list and without any progress report.
TEST_F(KapiSession, DownloadsNoLinksAtOnce) {
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TDownloaded downloaded = Download(session, PureNew<TKapiFileLinkList>());
    ASSERT_EQ(downloaded.received.doneCalls, 1);
    EXPECT_EQ(downloaded.files->Count(), 0);
    EXPECT_TRUE(downloaded.reports.isEmpty());
}

TEST_F(KapiSession, FailsADownloadWhoseFileIsMissing) {
    ordered_json scenario = BaseScenario();
    // The second file, Data1.cab, answers 404, so the download fails after setup.exe has arrived.
    Product(scenario, 0)["files"][1]["status"] = 404;
    UseScenario(scenario);
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VS-100"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    const TDownloaded downloaded = Download(session, prepared.links);
    EXPECT_EQ(downloaded.received.doneCalls, 0);
    ASSERT_EQ(downloaded.received.failedCalls, 1);
    // A missing file is told as a communication error with the communication title, not as a save
    // error.
    EXPECT_EQ(downloaded.received.error->Identifier(), eiCommunicationError);
    EXPECT_EQ(downloaded.received.error->Title(), kTitleCommunication);
    // The third file is not asked for any more.
    for (const TKelvoSimRequest& request : fSimulator->Requests())
        EXPECT_EQ(request.path.find("readme.txt"), std::string::npos);
}

TEST_F(KapiSession, AppendsThePathToTheApiAddressAsItStands) {
    ordered_json scenario = BaseScenario();
    // The API address ends in a slash, so appending "/GetProducts" gives a double slash. The
    // session joins the two parts without merging slashes.
    scenario["apiPath"] = "/kelvo/api/";
    UseScenario(scenario);
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(GetProducts(session).received.doneCalls, 1);
    EXPECT_EQ(fSimulator->Requests().back().path, "/kelvo/api//GetProducts");
}

TEST_F(KapiSession, LogsACallLineByLineWithoutThePassword) {
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    // At Progress the web call writes the bodies on the wire as well.
    WapiLog().SetLevel(llProgress);
    TProducts products;
    {
        // The captures live only in this block, so the later download steps do not add to the
        // checked lines.
        TKapiTestLog log({&KapiLog()});
        TKapiTestLog wapiLog({&WapiLog()});
        products = GetProducts(session);
        ASSERT_EQ(products.received.doneCalls, 1);
        // Both captures are checked: the session's log and the web call's log may not hold the
        // clear password anywhere.
        for (const TKapiTestLog* written : {&log, &wapiLog})
            EXPECT_FALSE(written->Text().contains(kPassword));
        EXPECT_TRUE(wapiLog.Text().contains(u"\"Password\":\"************\""_s)) << "the masked body";

        const QStringList lines = log.Lines();
        // Exactly four lines in this order: the "#" line, the call with its masked authorization,
        // the evaluator's result and the session's summary of company and products.
        ASSERT_EQ(lines.size(), 4) << Std(lines.join(u"\n"_s));
        EXPECT_EQ(lines[0], u"#"_s);
        EXPECT_EQ(lines[1],
                  u"N TKapiSession: GetProducts: Authorization=<TKapiAuthorization: UserId=\"dvorak\", "
                  u"Password=\"************\">"_s);
        EXPECT_TRUE(lines[2].startsWith(
            u"I #T TKapiEvaluator(GetProducts): Result=<TKapiReply: Json={\"Company\":{\"Name\":\"Truhlářství"_s))
            << Std(lines[2]);
        // Compares against the Info of what the callback received, so the summary must describe
        // the very objects that reached the caller.
        EXPECT_EQ(lines[3], u"N #T TKapiSession: GetProducts: Company="_s + products.company->Info() +
                                u", Products="_s + products.products->Info());
    }
    // Set back so that later steps and tests do not run with bodies written to the log.
    WapiLog().SetLevel(llInfo);

    // Downloading sets the web call's log back to Info, so that no file reaches the log.
    WapiLog().SetLevel(llProgress);
    const TPrepared prepared = Prepare(session, u"VS-100"_s);
    // Prepare leaves the web call's level as it was; only Download sets it back to Info, which the
    // next check shows.
    EXPECT_EQ(WapiLog().Level(), llProgress);
    const TDownloaded downloaded = Download(session, prepared.links);
    EXPECT_EQ(downloaded.received.doneCalls, 1);
    EXPECT_EQ(WapiLog().Level(), llInfo);
}

// Downloads to disk ---------------------------------------------------------------------------------

namespace {

// The lines of the log that tell of a resumed file.
QStringList ResumeLines(const TKapiTestLog& log) {
    // Keeps only the lines whose text contains the resume phrase, whatever their level or prefix.
    return log.Lines().filter(u"broke off, resuming at byte"_s);
}

// The statuses of all requests for one path in the order they came in, which shows each try of a
// file: 200 for a whole file, 206 for a resumed part.
std::vector<int> StatusesOf(const std::vector<TKelvoSimRequest>& requests, const std::string& path) {
    std::vector<int> statuses;
    for (const TKelvoSimRequest& request : requests)
        if (request.path == path)
            statuses.push_back(request.status);
    return statuses;
}

} // namespace

// b.bin is cut at byte 300 000 on its first two transfers; the cases differ only in whether the
// simulator honours the Range header.
TEST_F(KapiSession, ResumesABrokenFileFromTheBytesOnDiskOrFromTheStart) {
    const struct {
        const char* name;
        bool ignoreRanges;
        std::vector<int> statuses;
    } cases[] = {
        // Cut twice: resumed twice with ranges.
        {"cut twice", false, {200, 206, 206}},
        // A server that answers the range with the whole file: the file starts again.
        {"ranges ignored", true, {200, 200, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json scenario = BaseScenario();
        ordered_json& file = Product(scenario, 1)["files"][1];
        file["cutAt"] = 300000;
        file["cutTimes"] = 2;
        file["ignoreRanges"] = c.ignoreRanges;
        UseScenario(scenario);
        TKapiTestLog log({&KapiLog()});
        const YKapiSession session = StartSession();
        ASSERT_TRUE(session);
        const TPrepared prepared = Prepare(session, u"VM-200"_s);
        ASSERT_EQ(prepared.received.doneCalls, 1);
        // Cleared after Prepare, so the statuses seen are those of the download's transfers only.
        fSimulator->ClearRequests();

        const TDownloaded downloaded = Download(session, prepared.links);
        ASSERT_EQ(downloaded.received.doneCalls, 1)
            << (downloaded.received.error ? Std(downloaded.received.error->Info()) : std::string());
        ASSERT_EQ(downloaded.files->Count(), 3);
        for (int index = 0; index < 3; ++index) {
            const YKapiFile& each = downloaded.files->Item(index);
            // Files of this size are staged on disk rather than held in memory.
            EXPECT_TRUE(each->IsStaged());
            EXPECT_EQ(each->Size(), 1000000);
            // EXPECT_TRUE on the comparison keeps a mismatch from printing both megabyte buffers.
            EXPECT_TRUE(BytesOf(each) == FileBytes("VM-200", Std(each->Name()).c_str())) << Std(each->Name());
        }
        EXPECT_EQ(StatusesOf(fSimulator->Requests(), "/files/VM-200/b.bin"), c.statuses);
        const QStringList resumes = ResumeLines(log);
        // Two resume lines in both cases, so a try answered with the whole file still uses up one
        // of the three resumes.
        ASSERT_EQ(resumes.size(), 2) << Std(log.Text());
        // Lines written on the worker carry "#T".
        EXPECT_EQ(resumes[0],
                  u"W #T TKapiSession: DownloadFiles: Download of \"b.bin\" broke off, resuming at "
                  u"byte 300000 (1 of 3)"_s);
        EXPECT_THAT(Std(resumes[1]), testing::EndsWith("(2 of 3)"));
        // Progress never goes back, also when a file starts again, and ends at the total.
        for (qsizetype index = 1; index < downloaded.reports.size(); ++index)
            EXPECT_GE(downloaded.reports[index].position, downloaded.reports[index - 1].position);
        // The last report reaches the full total of all three files, 3 000 000 bytes.
        EXPECT_EQ(downloaded.reports.back().position, 3000000);
        EXPECT_EQ(downloaded.reports.back().total, 3000000);
    }
}

TEST_F(KapiSession, AFileCutMoreOftenThanTheResumesAllowFailsAndLeavesNothing) {
    ordered_json scenario = BaseScenario();
    // Without cutTimes, a.bin is cut at byte 100 000 on every try, so the resumes cannot save it.
    Product(scenario, 1)["files"][0]["cutAt"] = 100000;
    UseScenario(scenario);
    TKapiTestLog log({&KapiLog()});
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    fSimulator->ClearRequests();

    const TDownloaded downloaded = Download(session, prepared.links);
    EXPECT_EQ(downloaded.received.doneCalls, 0);
    ASSERT_EQ(downloaded.received.failedCalls, 1);
    EXPECT_EQ(downloaded.received.error->Title(), kTitleCommunication);
    EXPECT_THAT(
        Std(downloaded.received.error->Solution()),
        testing::StartsWith("Při stahování souboru došlo k chybě. Nepodařilo se stáhnout celý soubor."));
    EXPECT_EQ(ResumeLines(log).size(), 3);
    // The first transfer plus three resumes gives four requests, and the failure comes after the
    // third resume has broken off too.
    EXPECT_EQ(StatusesOf(fSimulator->Requests(), "/files/VM-200/a.bin"),
              std::vector<int>({200, 206, 206, 206}));
    // b.bin and c.bin are never requested once a.bin has failed.
    EXPECT_EQ(fSimulator->Requests().size(), 4u) << "no later file is asked for";
    EXPECT_EQ(StagingFolders(), QStringList());
}

// A server that ignores If-Range and answers the resume with a part of a new version, marked by
// its ETag or only by a newer date: the part is refused and the file starts again from byte 0,
// so that the saved file is the one version whole.
TEST_F(KapiSession, AResumeNeverJoinsTwoVersionsOfAFile) {
    // "etag" marks the new version by its ETag, "date" only by a newer Last-Modified; both must
    // lead to a restart from byte 0.
    for (const char* variant : {"etag", "date"}) {
        SCOPED_TRACE(variant);
        ordered_json scenario = BaseScenario();
        ordered_json& file = Product(scenario, 1)["files"][1];
        file["cutAt"] = 300000;
        file["cutTimes"] = 1;
        file["rangesOfNewVersion"] = variant;
        UseScenario(scenario);
        TKapiTestLog log({&KapiLog()});
        const YKapiSession session = StartSession();
        ASSERT_TRUE(session);
        const TPrepared prepared = Prepare(session, u"VM-200"_s);
        ASSERT_EQ(prepared.received.doneCalls, 1);
        fSimulator->ClearRequests();

        const TDownloaded downloaded = Download(session, prepared.links);
        ASSERT_EQ(downloaded.received.doneCalls, 1)
            << (downloaded.received.error ? Std(downloaded.received.error->Info()) : std::string());
        const YKapiFile& b = downloaded.files->Item(1);
        EXPECT_EQ(b->Size(), 1000000);
        EXPECT_TRUE(BytesOf(b) == FileBytes("VM-200", "b.bin")) << "one version, never a splice";
        // 200 for the cut first transfer, 206 for the refused part of the new version, then 200
        // for the whole file from byte 0.
        EXPECT_EQ(StatusesOf(fSimulator->Requests(), "/files/VM-200/b.bin"),
                  std::vector<int>({200, 206, 200}));
        // Only the first try is logged as a resume; the restart from byte 0 counts as the second
        // of three.
        EXPECT_EQ(ResumeLines(log).size(), 1) << Std(log.Text());
        EXPECT_EQ(log.Lines().filter(u"starting again from byte 0 (2 of 3)"_s).size(), 1) << Std(log.Text());
        // The debug log shows what the server answered to the resume.
        const QStringList replies =
            log.Lines().filter(u"Reply to resume 1 of \"b.bin\" (Range: bytes=300000-"_s);
        ASSERT_EQ(replies.size(), 1) << Std(log.Text());
        EXPECT_THAT(Std(replies[0]),
                    testing::HasSubstr("HTTP 206, Content-Range: bytes 300000-999999/1000000"));
        // And to the start from byte 0 that followed the refused part.
        EXPECT_EQ(log.Lines().filter(u"Reply to resume 2 of \"b.bin\" (the whole file): HTTP 200"_s).size(),
                  1)
            << Std(log.Text());
    }
}

// Where every try brings a part of another version, the file fails with the server named as the
// cause, and the technical lines tell what was asked and what came back.
TEST_F(KapiSession, AFileThatKeepsChangingUnderItsResumesFailsAndSaysWhatTheServerDid) {
    // a.bin is cut at byte 300 000 on every try, and each range it is asked for comes from another
    // version.
    ordered_json scenario = BaseScenario();
    ordered_json& file = Product(scenario, 1)["files"][0];
    file["cutAt"] = 300000;
    file["rangesOfNewVersion"] = "etag";
    UseScenario(scenario);
    TKapiTestLog log({&KapiLog()});
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    fSimulator->ClearRequests();

    const TDownloaded downloaded = Download(session, prepared.links);
    EXPECT_EQ(downloaded.received.doneCalls, 0);
    ASSERT_EQ(downloaded.received.failedCalls, 1);
    const YKapiFriendlyError& error = downloaded.received.error;
    EXPECT_EQ(error->Title(), kTitleCommunication);
    EXPECT_EQ(Std(error->Solution()), Std(kTextIncompleteFile + u' ' + kTextServerTrouble + u' ' +
                                          kTextTryLater + u"<br><br>" + Advice(ggCZ)));
    EXPECT_EQ(StatusesOf(fSimulator->Requests(), "/files/VM-200/a.bin"),
              std::vector<int>({200, 206, 200, 206}));
    const QStringList details = error->TechDetails()->ToStringList();
    // The technical lines give the file, its announced and received sizes, the last request and
    // reply, and how many resumes were used.
    ASSERT_GE(details.size(), 6) << Std(details.join(u'\n'));
    EXPECT_EQ(details[0], u"File: \"a.bin\""_s);
    EXPECT_EQ(details[1], u"Announced size: 1000000 bytes"_s);
    // The received size is the 300 000 bytes kept on disk when the last part was refused.
    EXPECT_EQ(details[2], u"Received size: 300000 bytes"_s);
    // The resume asks for the rest from the kept bytes and sends If-Range with the ETag of the
    // first transfer.
    EXPECT_THAT(Std(details[3]), testing::StartsWith("Asked: Range: bytes=300000-, If-Range: \""));
    EXPECT_THAT(Std(details[4]),
                testing::StartsWith("Reply: HTTP 206, Content-Range: bytes 300000-999999/1000000, "
                                    "Content-Length: 700000, ETag: \""));
    EXPECT_THAT(Std(details[4]), testing::HasSubstr("Last-Modified: Thu, 01 May 2025 00:00:00 GMT"));
    EXPECT_EQ(details[5], u"Resumes: 3 of 3, all used"_s);
    EXPECT_EQ(log.Lines().filter(u"Download of \"a.bin\" failed: all 3 resumes were used"_s).size(), 1)
        << Std(log.Text());
    EXPECT_EQ(StagingFolders(), QStringList());
}

// A body that ends before its end is no whole file, also where the link gives no size: chunked
// without its last chunk (the server takes no ranges of it, so it cannot be resumed), while a
// body shorter than its Content-Length is resumed.
TEST_F(KapiSession, ABodyThatEndsBeforeItsEndIsNeverAWholeFile) {
    // saved tells whether the case must end with the whole file or with a failure that leaves
    // nothing behind.
    const struct {
        const char* name;
        ordered_json file;
        bool saved;
    } cases[] = {
        {"chunked, cut, without a link size",
         {{"name", "setup.exe"}, {"size", 2000000}, {"chunked", true}, {"cutAt", 700000}, {"omitSize", true}},
         false},
        {"chunked, cut once",
         {{"name", "setup.exe"},
          {"size", 2000000},
          {"chunked", true},
          {"cutAt", 700000},
          {"cutTimes", 1},
          {"omitSize", true}},
         false},
        {"10 MiB of chunks without the last one",
         {{"name", "setup.exe"},
          {"size", 20 << 20},
          {"chunked", true},
          {"cutAt", 10 << 20},
          {"omitSize", true}},
         false},
        {"short of its Content-Length once, without a link size",
         {{"name", "setup.exe"}, {"size", 2000000}, {"cutAt", 700000}, {"cutTimes", 1}, {"omitSize", true}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json scenario = BaseScenario();
        // The single file replaces VS-100's files. The start file is set to it, since Prepare
        // refuses a start file that is not among the links.
        Product(scenario, 0)["files"] = ordered_json::array({c.file});
        Product(scenario, 0)["startFile"] = "setup.exe";
        UseScenario(scenario);
        const YKapiSession session = StartSession();
        ASSERT_TRUE(session);
        const TPrepared prepared = Prepare(session, u"VS-100"_s);
        ASSERT_EQ(prepared.received.doneCalls, 1);
        const TDownloaded downloaded = Download(session, prepared.links);
        if (c.saved) {
            ASSERT_EQ(downloaded.received.doneCalls, 1)
                << (downloaded.received.error ? Std(downloaded.received.error->Info()) : std::string());
            EXPECT_TRUE(BytesOf(downloaded.files->Item(0)) == FileBytes("VS-100", "setup.exe"));
            continue;
        }
        EXPECT_EQ(downloaded.received.doneCalls, 0);
        ASSERT_EQ(downloaded.received.failedCalls, 1);
        const YKapiFriendlyError& error = downloaded.received.error;
        EXPECT_EQ(error->Title(), kTitleCommunication);
        EXPECT_THAT(Std(error->Solution()), testing::StartsWith(Std(kTextIncompleteFile)));
        const QStringList details = error->TechDetails()->ToStringList();
        ASSERT_GE(details.size(), 3) << Std(details.join(u'\n'));
        EXPECT_EQ(details[0], u"File: \"setup.exe\""_s);
        // The link states no size, so the announced size is given as unknown, while the received
        // size is whatever arrived.
        EXPECT_EQ(details[1], u"Announced size: unknown"_s);
        EXPECT_THAT(Std(details[2]), testing::StartsWith("Received size: "));
        EXPECT_EQ(StagingFolders(), QStringList());
    }
}

// The SHA-256 of each downloaded file is computed as it streams, over a resume too.
TEST_F(KapiSession, ComputesEachFilesChecksumAsItStreamsWhenAsked) {
    ordered_json scenario = BaseScenario();
    // b.bin is cut once at byte 300 000, so its checksum must also cover the bytes of the resumed
    // part.
    Product(scenario, 1)["files"][1]["cutAt"] = 300000;
    Product(scenario, 1)["files"][1]["cutTimes"] = 1;
    UseScenario(scenario);
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    for (const bool checksums : {true, false}) {
        SCOPED_TRACE(checksums);
        TDownloaded downloaded;
        const YKapiTask task = session->DownloadFiles(
            prepared.links, false, {},
            [&](const YKapiFileList& files) {
                ++downloaded.received.doneCalls;
                downloaded.files = files;
            },
            downloaded.received.OnFailed(), checksums);
        WaitForEnd(task);
        ASSERT_EQ(downloaded.received.doneCalls, 1);
        for (const YKapiFile& each : *downloaded.files) {
            const QByteArray bytes = FileBytes("VM-200", Std(each->Name()).c_str());
            // Compared as lower-case hex; a download without checksums leaves Sha256 empty.
            EXPECT_EQ(each->Sha256(),
                      checksums ? QString::fromLatin1(
                                      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
                                : QString())
                << Std(each->Name());
        }
    }
}

// A link's size is what the file must be; a body of another length is no installation file.
TEST_F(KapiSession, AFileOfAnotherLengthThanItsLinkAnnouncedFails) {
    const std::string html = "<html><body>Přihlaste se prosím znovu.</body></html>";
    const struct {
        const char* name;
        ordered_json file;
        qint64 announced;
        std::function<bool(qint64)> received;
    } cases[] = {
        {"a small page instead of the file",
         {{"name", "setup.exe"}, {"text", html}, {"linkSize", 3456789}},
         3456789,
         [&](qint64 size) { return size == qint64(html.size()); }},
        {"far more than announced",
         {{"name", "setup.exe"}, {"size", 20 << 20}, {"linkSize", 1000}},
         1000,
         [](qint64 size) { return size == 20 << 20; }},
        // Without Content-Length the transfer stops as soon as it passes the announced size.
        {"more than announced, chunked",
         {{"name", "setup.exe"}, {"size", 20 << 20}, {"linkSize", 1000}, {"chunked", true}},
         1000,
         [](qint64 size) { return size > 1000 && size <= 1000 + (1 << 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json scenario = BaseScenario();
        Product(scenario, 0)["files"] = ordered_json::array({c.file});
        Product(scenario, 0)["startFile"] = "setup.exe";
        UseScenario(scenario);
        const YKapiSession session = StartSession();
        ASSERT_TRUE(session);
        const TPrepared prepared = Prepare(session, u"VS-100"_s);
        ASSERT_EQ(prepared.received.doneCalls, 1);
        const TDownloaded downloaded = Download(session, prepared.links);
        ASSERT_EQ(downloaded.received.failedCalls, 1);
        const YKapiFriendlyError& error = downloaded.received.error;
        EXPECT_EQ(error->Title(), kTitleCommunication);
        EXPECT_THAT(Std(error->Solution()), testing::StartsWith("Při stahování souboru došlo k chybě."));
        const QStringList details = error->TechDetails()->ToStringList();
        ASSERT_GE(details.size(), 3) << Std(details.join(u'\n'));
        EXPECT_EQ(details[0], u"File: \"setup.exe\""_s);
        EXPECT_EQ(details[1], FormatWithObjects(u"Announced size: %d bytes", c.announced));
        bool isNumber = false;
        const qint64 received =
            details[2].sliced(15).chopped(6).toLongLong(&isNumber); // "Received size: N bytes"
        EXPECT_TRUE(isNumber && c.received(received)) << Std(details[2]);
        EXPECT_EQ(StagingFolders(), QStringList());
    }
}

// Runs the tests with TMPDIR on a mounted disk of about one megabyte, so staging runs out of
// space.
class KapiSessionOnASmallDisk : public KapiSession {
protected:
    void SetUp() override {
        KapiSession::SetUp();
        fDisk = std::make_unique<TSmallDisk>(QDir(fTempFolder->path()).filePath(u"small"_s), "1m");
        // Skips rather than fails where the disk cannot be mounted, and reports why.
        if (!fDisk->Mounted())
            GTEST_SKIP() << fDisk->Error();
        // Set after the base SetUp, which has just pointed TMPDIR at the suite folder.
        qputenv("TMPDIR", QFile::encodeName(fDisk->Folder()));
    }
    // TMPDIR goes back to the suite folder before the disk is released, so nothing later stages
    // into a folder that no longer exists.
    void TearDown() override {
        qputenv("TMPDIR", QFile::encodeName(fTempFolder->path()));
        fDisk.reset();
    }

    std::unique_ptr<TSmallDisk> fDisk;
};

// The three links of VM-200 need 3 000 000 bytes against at most one MiB free, so the check must
// fail before any request.
TEST_F(KapiSessionOnASmallDisk, TooLittleSpaceIsToldBeforeAnyFileIsRequested) {
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);
    fSimulator->ClearRequests();

    const TDownloaded downloaded = Download(session, prepared.links);
    ASSERT_EQ(downloaded.received.failedCalls, 1);
    const YKapiFriendlyError& error = downloaded.received.error;
    EXPECT_EQ(error->Identifier(), eiSaveFilesError);
    EXPECT_EQ(error->Title(), u"Nedostatek místa na disku"_s);
    const QStringList details = error->TechDetails()->ToStringList();
    // Exactly three lines: the staging parent folder with a trailing slash, the needed bytes and
    // the free bytes.
    ASSERT_EQ(details.size(), 3);
    EXPECT_EQ(details[0], u"Folder: \"%1/\""_s.arg(fDisk->Folder()));
    EXPECT_EQ(details[1], u"Needed: 3000000 bytes"_s);
    ASSERT_TRUE(details[2].startsWith(u"Free: "_s) && details[2].endsWith(u" bytes"_s));
    // sliced(6) drops "Free: " and chopped(6) drops " bytes", leaving the number of free bytes.
    const qint64 free = details[2].sliced(6).chopped(6).toLongLong();
    EXPECT_GT(free, 0);
    EXPECT_LE(free, 1 << 20);
    const QLocale locale;
    // Both sizes are in MB of 1 000 000 bytes with one decimal in the current locale: 3 000 000
    // bytes give 3.0, and 900 000 free bytes give 0.9.
    EXPECT_EQ(error->Solution(),
              u"Pro stažení instalačních souborů je potřeba "_s + locale.toString(3.0, 'f', 1) +
                  u" MB volného místa ve složce <font color=\"#0000A4\">small</font>, volných je jen "_s +
                  locale.toString(double(free) / 1e6, 'f', 1) +
                  u" MB. Uvolněte místo na disku a zkuste stažení znovu."_s);
    // Nothing was requested, so the space check comes before the first file transfer.
    EXPECT_TRUE(fSimulator->Requests().empty()) << "no file was asked for";
    EXPECT_EQ(StagingFolders(), QStringList());
}

TEST_F(KapiSessionOnASmallDisk, ADiskThatFillsDuringTheTransferGivesTheSameTitleAndLeavesNothing) {
    ordered_json scenario = BaseScenario();
    // The only link omits its size, so no total is known in advance and the disk fills during the
    // transfer instead of being refused up front.
    Product(scenario, 1)["files"] =
        ordered_json::array({{{"name", "a.bin"}, {"size", 3000000}, {"omitSize", true}}});
    Product(scenario, 1)["startFile"] = "a.bin";
    UseScenario(scenario);
    const YKapiSession session = StartSession();
    ASSERT_TRUE(session);
    const TPrepared prepared = Prepare(session, u"VM-200"_s);
    ASSERT_EQ(prepared.received.doneCalls, 1);

    const TDownloaded downloaded = Download(session, prepared.links);
    ASSERT_EQ(downloaded.received.failedCalls, 1);
    const YKapiFriendlyError& error = downloaded.received.error;
    EXPECT_EQ(error->Title(), u"Nedostatek místa na disku"_s);
    // The system's own error text must reach the technical lines.
    EXPECT_THAT(Std(error->TechDetails()->ToStringList().join(u'\n')),
                testing::HasSubstr("No space left on device"));
    EXPECT_EQ(StagingFolders(), QStringList());
    // Besides the staging folders, nothing at all may remain on the small disk.
    EXPECT_EQ(QDir(fDisk->Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}
