/*
 * Runs the simulator over real HTTPS against libcurl clients. The tests cover the session start,
 * the product list, download preparation, file transfers with the scenario's oddities (redirect
 * hops, cuts, chunking, stalls, ranges and new versions), refusal of bad credentials and malformed
 * requests, password masking, injected faults, scenario replacement under concurrent requests,
 * stopping during a transfer and keep-alive connection reuse. The fixtures start the simulator
 * with kScenario and certificates kept in a temporary folder. Clients trust only the simulator's
 * CA file. Log lines arrive from server threads and are collected under a mutex.
 */
#include "TKelvoSimulator.h"

#include "KelvoSimContent.h"
#include "KelvoSimTestClient.h"
#include "KelvoSimTestFolder.h"

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <thread>

#include <QByteArray>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::ordered_json;
using testing::HasSubstr;
using testing::Not;

namespace {

// Two companies. The first has a working product and a product whose files each show one transfer
// oddity, and which carries a fault used once. The second company's licence serves to check that
// one company cannot prepare another's product. Files with only a size get generated content,
// "text" gives literal content, and "omitSize" leaves Size out of the file's DownloadFiles entry.
constexpr const char* kScenario = R"({
  "apiPath": "/api/test",
  "companies": [
    {
      "company": { "Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206" },
      "logins": [ { "userId": "dvorak", "password": "Smrk-a-Buk-9" } ],
      "products": [
        {
          "product": { "Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                       "LicenseNumber": "VS-100", "SubscriptionEndDate": "2026-01-31", "SubscriptionValid": true },
          "startFile": "Setup.exe",
          "installTxi": "[Instalace]\r\nLicence=VS-100\r\n",
          "files": [
            { "name": "Setup.exe", "size": 1234567 },
            { "name": "Data 1.cab", "size": 65537, "redirects": 2 },
            { "name": "readme.txt", "text": "Čtěte mě.\r\n", "omitSize": true }
          ]
        },
        {
          "product": { "Name": "Velmora Mzdy", "Version": "2024.3.0.0", "ReleaseDate": null,
                       "LicenseNumber": "VM-101", "SubscriptionEndDate": "2024-01-31", "SubscriptionValid": false },
          "files": [
            { "name": "broken.bin", "size": 300000, "cutAt": 100000 },
            { "name": "chunked.bin", "size": 200000, "chunked": true },
            { "name": "stalled.bin", "size": 50000, "stallAt": 1000, "stallMs": 30000 },
            { "name": "slow.bin", "size": 1000000, "bytesPerSecond": 1000 },
            { "name": "gone.bin", "size": 10, "status": 404 },
            { "name": "twice.bin", "size": 300000, "cutAt": 100000, "cutTimes": 2 },
            { "name": "whole.bin", "size": 300000, "ignoreRanges": true },
            { "name": "v2tag.bin", "size": 300000, "rangesOfNewVersion": "etag" },
            { "name": "v2date.bin", "size": 300000, "rangesOfNewVersion": "date" }
          ],
          "fault": { "error": { "Identifier": "DownloadUnavailable", "Message": "Předplatné skončilo." }, "times": 1 }
        }
      ]
    },
    {
      "company": { "Name": "Pekárna U Zlatého klasu", "IC": "" },
      "logins": [ { "userId": "pekar", "password": "Chleba-7" } ],
      "products": [
        {
          "product": { "Name": "Velmora Kniha jízd", "Version": "3.4", "LicenseNumber": "VK-200",
                       "SubscriptionEndDate": "2026-01-31", "SubscriptionValid": true },
          "files": [ { "name": "KnihaJizd.exe", "size": 10 } ]
        }
      ]
    }
  ]
})";

// The first login's password, which must never show in the log or in recorded request bodies.
constexpr const char* kPassword = "Smrk-a-Buk-9";

class KelvoSimulatorTest : public testing::Test {
protected:
    void SetUp() override {
        // Server threads call the sink, so appends are serialised by the mutex.
        fSimulator.SetLogSink([this](const std::string& line) {
            std::lock_guard lock(fLogMutex);
            fLog += line + "\n";
        });
        // Started after the sink is set, so the earliest log lines are kept too.
        fSimulator.Start();
    }

    [[nodiscard]] std::string Api(const std::string& call) const {
        return fSimulator.ApiBaseUrl() + "/" + call;
    }
    [[nodiscard]] std::string Log() {
        std::lock_guard lock(fLogMutex);
        return fLog;
    }
    // Builds the scenario anew from kScenario with only the given faults, so no earlier fault or
    // apiPath change carries over.
    void SetFaults(const std::string& faults) {
        auto document = ordered_json::parse(kScenario);
        document["faults"] = ordered_json::parse(faults);
        fSimulator.SetScenario(TKelvoScenario::FromJson(document));
    }
    // Protocol errors such as DownloadUnavailable also come back with status 200, so this check
    // holds for error replies as well.
    [[nodiscard]] ordered_json PrepareReply(const std::string& licenseNumber) const {
        const auto result =
            fClient.Post(Api("PrepareProductDownload"), PrepareBody("dvorak", kPassword, licenseNumber));
        EXPECT_EQ(result.status, 200);
        return result.Json();
    }

    // The log outlives the simulator, whose stopping still logs transfers it breaks off.
    std::mutex fLogMutex;
    std::string fLog;
    // Declared before the simulator, so the folder exists when the simulator writes certificates
    // into it and is removed only after the simulator is destroyed.
    TKelvoSimTestFolder fCerts;
    TKelvoSimulator fSimulator{TKelvoScenario::FromText(kScenario), fCerts.Path()};
    // Declared after the simulator, because it needs the simulator's CA file path.
    TKelvoSimTestClient fClient{fSimulator.CaFilePath()};
};

TEST_F(KelvoSimulatorTest, ServesTheWholeRoadFromSessionStartToVerifiedFiles) {
    for (const auto& [edition, name] :
         {std::pair{TKelvoSimEdition::CZ, "CZ"}, std::pair{TKelvoSimEdition::SK, "SK"}}) {
        const auto start = fClient.Post(fSimulator.StartSessionUrl(edition), StartSessionBody(name));
        ASSERT_EQ(start.code, CURLE_OK) << start.error;
        EXPECT_EQ(start.status, 200);
        EXPECT_EQ(start.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(start.body, R"({"ApiBaseUrl":"https://127.0.0.1:)" + std::to_string(fSimulator.Port()) +
                                  R"(/api/test"})");
    }

    const auto products = fClient.Post(Api("GetProducts"), GetProductsBody("dvorak", kPassword));
    ASSERT_EQ(products.status, 200);
    const auto scenario = ordered_json::parse(kScenario);
    const auto& company = scenario["companies"][0];
    ordered_json expectedProducts = ordered_json::object();
    expectedProducts["Company"] = company["company"];
    // Only the first company's two products are listed for this login.
    expectedProducts["Products"] = {company["products"][0]["product"], company["products"][1]["product"]};
    // The records go out as the scenario holds them, member order included.
    EXPECT_EQ(products.body, expectedProducts.dump());

    const auto prepared = PrepareReply("VS-100");
    const std::string files = fSimulator.Origin() + "/files/VS-100/";
    // Data 1.cab has two redirects, so its URL goes through /hop/2/ with the space
    // percent-encoded. readme.txt has no Size because of omitSize.
    EXPECT_EQ(prepared.dump(), R"({"DownloadFiles":[{"Url":")" + files + R"(Setup.exe","Size":1234567},)" +
                                   R"({"Url":")" + fSimulator.Origin() +
                                   R"(/hop/2/files/VS-100/Data%201.cab","Size":65537},)" + R"({"Url":")" +
                                   files + R"(readme.txt"}],"InstallationStartFileName":"Setup.exe",)" +
                                   R"("InstallTxiContent":"W0luc3RhbGFjZV0NCkxpY2VuY2U9VlMtMTAwDQo="})");

    // Generated content is KelvoSimContent with the seed taken from the file name, from offset 0
    // for the whole size. readme.txt has its literal text.
    const std::vector<std::pair<std::string, std::string>> expectedFiles = {
        {"Setup.exe", KelvoSimContent(KelvoSimContentSeed("Setup.exe"), 0, 1234567)},
        {"Data 1.cab", KelvoSimContent(KelvoSimContentSeed("Data 1.cab"), 0, 65537)},
        {"readme.txt", "Čtěte mě.\r\n"}};
    for (std::size_t i = 0; i < expectedFiles.size(); ++i) {
        const auto& [name, content] = expectedFiles[i];
        SCOPED_TRACE(name);
        // Following redirects walks the hop chain of Data 1.cab through to the file.
        const auto file = fClient.Get(prepared["DownloadFiles"][i]["Url"].get<std::string>(),
                                      THttpsOptions::FollowingRedirects());
        ASSERT_EQ(file.code, CURLE_OK) << file.error;
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(file.contentType, "application/octet-stream");
        EXPECT_EQ(file.contentLength, static_cast<std::int64_t>(content.size()));
        // EXPECT_TRUE keeps a mismatch from printing bodies of up to 1234567 bytes.
        EXPECT_TRUE(file.body == content) << "the downloaded bytes differ";
        EXPECT_TRUE(fSimulator.Scenario()->FileContent("VS-100", name) == content);
    }
}

TEST_F(KelvoSimulatorTest, RefusesWrongCredentialsWithAccessDenied) {
    struct TCase {
        std::string userId, password;
    };
    // The cases are a password with different letter case, an empty password, a user id with
    // different letter case, both fields empty, and the other company's user with this password.
    for (const auto& [userId, password] :
         {TCase{"dvorak", "smrk-a-buk-9"}, TCase{"dvorak", ""}, TCase{"Dvorak", kPassword}, TCase{"", ""},
          TCase{"pekar", kPassword}}) {
        SCOPED_TRACE(userId + "/" + password);
        for (const auto& result :
             {fClient.Post(Api("GetProducts"), GetProductsBody(userId, password)),
              fClient.Post(Api("PrepareProductDownload"), PrepareBody(userId, password, "VS-100"))}) {
            // A refusal is an Error object in a 200 reply, on both calls.
            EXPECT_EQ(result.status, 200);
            EXPECT_EQ(result.Json()["Error"]["Identifier"], "AccessDenied");
            EXPECT_FALSE(result.Json()["Error"]["Message"].get<std::string>().empty());
        }
    }
    // A licence of another company is not offered to this one.
    EXPECT_EQ(PrepareReply("VK-200")["Error"]["Identifier"], "DownloadUnavailable");
    // Even refused attempts leave no password in the log.
    EXPECT_THAT(Log(), Not(HasSubstr(kPassword)));
}

TEST_F(KelvoSimulatorTest, RefusesMalformedRequestsAndNeverLogsPasswords) {
    const std::string json = "application/json; charset=utf-8";
    const std::string client = R"("Client":{"Version":"1.01.000.0630","Language":"CZ"})";
    const std::string authorization = R"("Authorization":{"UserId":"dvorak","Password":"Smrk-a-Buk-9"})";
    struct TCase {
        std::string call, contentType, body, reason;
    };
    // Each case breaks one thing: member order, a missing or extra member, an unknown edition, a
    // wrong client version, a wrong Content-Type (one with non-text bytes), a byte-order mark,
    // truncated JSON, a non-object, a wrong member type or an empty licence. The reason is the
    // text the error message must contain.
    const std::vector<TCase> cases = {
        {"start", json, R"({"SourceKelvo":"CZ",)" + client + "}", R"("Client", "SourceKelvo" in this order)"},
        {"start", json, "{" + client + "}", R"(not "Client")"},
        {"start", json, "{" + client + R"(,"SourceKelvo":"CZ","Extra":1})", R"("Extra")"},
        {"start", json, "{" + client + R"(,"SourceKelvo":"DE"})", R"("SourceKelvo" must be "CZ" or "SK")"},
        {"start", json, R"({"Client":{"Version":"1.1.0.630","Language":"CZ"},"SourceKelvo":"CZ"})",
         "1.01.000.0630"},
        {"start", json, R"({"Client":{"Language":"CZ","Version":"1.01.000.0630"},"SourceKelvo":"CZ"})",
         "\"Client\""},
        {"start", "text/plain", "{" + client + R"(,"SourceKelvo":"CZ"})", "Content-Type"},
        {"start", "text/\xFF\x01", "{" + client + R"(,"SourceKelvo":"CZ"})", "Content-Type"},
        {"start", json, "\xEF\xBB\xBF{" + client + R"(,"SourceKelvo":"CZ"})", "byte-order mark"},
        {"GetProducts", json, "{" + client + "," + authorization, "not JSON"},
        {"GetProducts", json, "[]", "JSON object"},
        {"GetProducts", json,
         "{" + client + R"(,"Authorization":{"Password":"Smrk-a-Buk-9","UserId":"dvorak"}})",
         "\"Authorization\""},
        {"GetProducts", json, "{" + client + R"(,"Authorization":{"UserId":7,"Password":"Smrk-a-Buk-9"}})",
         R"("UserId" must be a string)"},
        {"PrepareProductDownload", json, "{" + client + "," + authorization + R"(,"LicenseNumber":""})",
         "must not be empty"},
        {"PrepareProductDownload", json, "{" + client + "," + authorization + R"(,"LicenseNumber":100})",
         R"("LicenseNumber" must be a string)"},
    };
    for (const auto& [call, contentType, body, reason] : cases) {
        SCOPED_TRACE(call + " " + body);
        // "start" stands for the CZ session URL, and other names are calls under the API path.
        const auto url = call == "start" ? fSimulator.StartSessionUrl(TKelvoSimEdition::CZ) : Api(call);
        const auto result = fClient.Post(url, body, contentType);
        EXPECT_EQ(result.status, 400);
        EXPECT_EQ(result.Json()["Error"]["Identifier"], "BadRequest");
        EXPECT_THAT(result.Json()["Error"]["Message"].get<std::string>(), HasSubstr(reason));
    }
    EXPECT_THAT(Log(), Not(HasSubstr(kPassword)));
    // Every recorded request here was refused, and none of their recorded bodies keeps the
    // password.
    for (const auto& request : fSimulator.Requests()) {
        EXPECT_EQ(request.status, 400);
        EXPECT_THAT(request.body, Not(HasSubstr(kPassword)));
    }
    // The log shows the password replaced by asterisks, and describes a body that is not JSON by
    // its byte count.
    EXPECT_THAT(Log(), HasSubstr(R"("Password":"************")"));
    EXPECT_THAT(Log(), HasSubstr("bytes, not JSON>"));

    // The known paths answer only their own method.
    EXPECT_EQ(fClient.Get(Api("GetProducts")).status, 405);
    EXPECT_EQ(fClient.Post(fSimulator.Origin() + "/files/VS-100/Setup.exe", "{}").status, 405);
    // A misspelled call name under the API path is unknown, so 404 rather than 405.
    EXPECT_EQ(fClient.Post(fSimulator.Origin() + "/api/test/GetProduct", GetProductsBody("dvorak", kPassword))
                  .status,
              404);
}

// Connections read the scenario and count its faults on the server's threads while the test
// replaces the scenario: each request is answered from one whole scenario, either one.
TEST_F(KelvoSimulatorTest, ConnectionsMeetScenariosReplacedMeanwhile) {
    // Lets the client loops end early once the replacements are done.
    std::atomic<bool> stop = false;
    auto call = [&] {
        TKelvoSimTestClient client{fSimulator.CaFilePath()};
        for (int request = 0; request < 20 && !stop; ++request) {
            const auto reply = client.Post(Api("GetProducts"), GetProductsBody("dvorak", kPassword));
            EXPECT_EQ(reply.status, 200);
            // While the HTML fault is active a reply is HTML, and otherwise it is JSON with
            // Products, never a mix of two scenarios.
            EXPECT_TRUE(reply.contentType.starts_with("text/html") || reply.Json().contains("Products"));
        }
    };
    std::thread first(call);
    std::thread second(call);
    for (int replacement = 0; replacement < 20; ++replacement) {
        // Odd rounds add an HTML fault for three calls, even rounds remove all faults, one
        // replacement every 5 ms.
        SetFaults(replacement % 2 ? R"({ "GetProducts": { "html": true, "times": 3 } })" : "{}");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    first.join();
    second.join();
}

TEST_F(KelvoSimulatorTest, InjectsTheFaultsOfTheScenario) {
    // The StartSession error carries markup, the HTML fault applies to one call, and
    // PrepareProductDownload answers with a 502 status.
    SetFaults(R"({
        "StartSession": { "error": { "Identifier": "ServiceUnavailable", "Message": "Probíhá <b>údržba</b>." } },
        "GetProducts": { "html": true, "times": 1 },
        "PrepareProductDownload": { "status": 502 }
    })");
    const auto start = fClient.Post(fSimulator.StartSessionUrl(TKelvoSimEdition::CZ), StartSessionBody());
    EXPECT_EQ(start.status, 200);
    // The message's markup passes through as JSON text, unescaped.
    EXPECT_EQ(start.body,
              R"({"Error":{"Identifier":"ServiceUnavailable","Message":"Probíhá <b>údržba</b>."}})");

    const auto html = fClient.Post(Api("GetProducts"), GetProductsBody("dvorak", kPassword));
    EXPECT_EQ(html.status, 200);
    EXPECT_EQ(html.contentType, "text/html; charset=utf-8");
    EXPECT_THAT(html.body, testing::StartsWith("<!DOCTYPE html>"));
    // "times" used up: the next call is served normally.
    EXPECT_TRUE(
        fClient.Post(Api("GetProducts"), GetProductsBody("dvorak", kPassword)).Json().contains("Products"));

    const auto gateway =
        fClient.Post(Api("PrepareProductDownload"), PrepareBody("dvorak", kPassword, "VS-100"));
    EXPECT_EQ(gateway.status, 502);
    EXPECT_THAT(gateway.body, HasSubstr("502 Bad Gateway"));

    // A product's own fault answers only for that product, here once.
    SetFaults("{}");
    // The product's fault has "times": 1, so the first prepare of that licence gets the error and
    // the second gets the files.
    EXPECT_EQ(PrepareReply("VM-101")["Error"]["Message"], "Předplatné skončilo.");
    EXPECT_TRUE(PrepareReply("VM-101").contains("DownloadFiles"));

    // An API path with a trailing slash is served where a client appends to it unchanged.
    auto document = ordered_json::parse(kScenario);
    document["apiPath"] = "/api/";
    fSimulator.SetScenario(TKelvoScenario::FromJson(document));
    // With apiPath "/api/", appending "/GetProducts" gives a double slash, and the request is
    // still answered.
    EXPECT_EQ(
        fClient.Post(fSimulator.ApiBaseUrl() + "/GetProducts", GetProductsBody("dvorak", kPassword)).status,
        200);
    EXPECT_EQ(fSimulator.Requests().back().path, "/api//GetProducts");

    // A replaced reply is sent as it stands, for replies the client must refuse.
    SetFaults(R"({ "StartSession": { "reply": { "ApiBaseUrl": "" } } })");
    EXPECT_EQ(fClient.Post(fSimulator.StartSessionUrl(TKelvoSimEdition::SK), StartSessionBody("SK")).body,
              R"({"ApiBaseUrl":""})");
}

TEST_F(KelvoSimulatorTest, TransfersFilesWithTheirOddities) {
    const std::string files = fSimulator.Origin() + "/files/VM-101/";
    const auto content = [](const std::string& name, std::size_t length) {
        return KelvoSimContent(KelvoSimContentSeed(name), 0, length);
    };

    // Each hop of a redirect chain leads one step nearer to the file.
    const auto firstHop = fClient.Get(fSimulator.Origin() + "/hop/2/files/VS-100/Data%201.cab");
    // Without following, each hop answers 302, and its Location drops the hop count by one until
    // the plain file path.
    EXPECT_EQ(firstHop.status, 302);
    EXPECT_EQ(firstHop.location, fSimulator.Origin() + "/hop/1/files/VS-100/Data%201.cab");
    EXPECT_EQ(fClient.Get(firstHop.location).location, fSimulator.Origin() + "/files/VS-100/Data%201.cab");

    // A cut-off transfer announces the whole size and breaks after the given bytes.
    const auto broken = fClient.Get(files + "broken.bin");
    EXPECT_NE(broken.code, CURLE_OK);
    EXPECT_EQ(broken.contentLength, 300000);
    // The announced length is the whole 300000, but only the first 100000 bytes arrive before the
    // connection breaks.
    EXPECT_TRUE(broken.body == content("broken.bin", 100000)) << broken.body.size() << " bytes received";

    const auto chunked = fClient.Get(files + "chunked.bin");
    ASSERT_EQ(chunked.code, CURLE_OK) << chunked.error;
    // A chunked reply announces no length.
    EXPECT_EQ(chunked.contentLength, std::nullopt);
    EXPECT_TRUE(chunked.body == content("chunked.bin", 200000));

    // A stall outlasts a client's patience.
    const auto stalled = fClient.Get(files + "stalled.bin", THttpsOptions::WithLowSpeed(10000, 1));
    EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(stalled.body == content("stalled.bin", 1000));

    const auto gone = fClient.Get(files + "gone.bin");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.contentType, "text/html; charset=utf-8");
    // An unknown file and an unknown licence number also give 404.
    EXPECT_EQ(fClient.Get(files + "unknown.bin").status, 404);
    EXPECT_EQ(fClient.Get(fSimulator.Origin() + "/files/VS-999/Setup.exe").status, 404);
}

TEST_F(KelvoSimulatorTest, ServesRangesAndCutsAFileOnlyAsOftenAsAsked) {
    const std::string files = fSimulator.Origin() + "/files/VM-101/";
    const auto content = [](const std::string& name, std::size_t offset, std::size_t length) {
        return KelvoSimContent(KelvoSimContentSeed(name), offset, length);
    };
    const auto withHeaders = [](std::vector<std::string> headers) {
        THttpsOptions options;
        options.headers = std::move(headers);
        return options;
    };

    // The cut counts per response: each of the first two breaks 100000 bytes after its start.
    const auto first = fClient.Get(files + "twice.bin");
    EXPECT_NE(first.code, CURLE_OK);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.Header("Accept-Ranges"), "bytes");
    const std::string etag = first.Header("ETag");
    EXPECT_FALSE(etag.empty());
    // Resuming at 100000 with a matching If-Range gives 206, and the second cut breaks this reply
    // 100000 bytes after its start, so it carries bytes 100000 to 199999.
    const auto second =
        fClient.Get(files + "twice.bin", withHeaders({"Range: bytes=100000-", "If-Range: " + etag}));
    EXPECT_NE(second.code, CURLE_OK);
    EXPECT_EQ(second.status, 206);
    EXPECT_EQ(second.Header("Content-Range"), "bytes 100000-299999/300000");
    EXPECT_TRUE(second.body == content("twice.bin", 100000, 100000)) << second.body.size();
    // cutTimes 2 is used up, so the rest arrives whole.
    const auto third = fClient.Get(files + "twice.bin", withHeaders({"Range: bytes=200000-"}));
    ASSERT_EQ(third.code, CURLE_OK) << third.error;
    EXPECT_EQ(third.status, 206);
    EXPECT_TRUE(third.body == content("twice.bin", 200000, 100000));
    EXPECT_EQ(fClient.Get(files + "twice.bin").body.size(), 300000u) << "no more cuts";

    // Another version named in If-Range, or a file that ignores ranges: the whole file.
    const auto otherVersion =
        fClient.Get(files + "twice.bin", withHeaders({"Range: bytes=5-", "If-Range: \"x\""}));
    EXPECT_EQ(otherVersion.status, 200);
    EXPECT_TRUE(otherVersion.body == content("twice.bin", 0, 300000));
    const auto ignored = fClient.Get(files + "whole.bin", withHeaders({"Range: bytes=5-"}));
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.Header("Accept-Ranges"), "bytes") << "announced all the same, as behind a cache";
    EXPECT_TRUE(ignored.body == content("whole.bin", 0, 300000));
    // whole.bin ignores ranges even past its end. twice.bin has bytes 0 to 299999, so a range
    // starting at 300000 cannot be met and gives 416.
    EXPECT_EQ(fClient.Get(files + "whole.bin", withHeaders({"Range: bytes=300000-"})).status, 200);
    EXPECT_EQ(fClient.Get(files + "twice.bin", withHeaders({"Range: bytes=300000-"})).status, 416);
}

// A server behind which the file changed, and which ignores If-Range: the whole file is the
// first version, every part is of the second, marked with its own ETag or only a newer date.
TEST_F(KelvoSimulatorTest, AnswersRangesWithPartsOfANewVersionWhereAsked) {
    const std::string files = fSimulator.Origin() + "/files/VM-101/";
    for (const char* name : {"v2tag.bin", "v2date.bin"}) {
        SCOPED_TRACE(name);
        // The date variant sends no ETag, so its If-Range carries the Last-Modified value instead.
        const bool byDate = std::string(name) == "v2date.bin";
        const std::uint64_t seed = KelvoSimContentSeed(name);
        const auto whole = fClient.Get(files + name);
        ASSERT_EQ(whole.code, CURLE_OK) << whole.error;
        EXPECT_EQ(whole.status, 200);
        EXPECT_TRUE(whole.body == KelvoSimContent(seed, 0, 300000));
        EXPECT_EQ(whole.Header("ETag").empty(), byDate);
        EXPECT_EQ(whole.Header("Last-Modified"), "Wed, 01 Jan 2025 00:00:00 GMT");

        THttpsOptions options;
        options.headers = {"Range: bytes=100000-",
                           "If-Range: " + (byDate ? whole.Header("Last-Modified") : whole.Header("ETag"))};
        const auto part = fClient.Get(files + name, options);
        ASSERT_EQ(part.code, CURLE_OK) << part.error;
        EXPECT_EQ(part.status, 206);
        EXPECT_EQ(part.Header("Content-Range"), "bytes 100000-299999/300000");
        // The part is the second version's bytes from the same offset, generated with the next
        // seed.
        EXPECT_TRUE(part.body == KelvoSimContent(seed + 1, 100000, 200000));
        EXPECT_EQ(part.Header("Last-Modified"), "Thu, 01 May 2025 00:00:00 GMT");
        if (byDate)
            EXPECT_EQ(part.Header("ETag"), "");
        else
            EXPECT_NE(part.Header("ETag"), whole.Header("ETag"));
    }
}

TEST_F(KelvoSimulatorTest, StopEndsATransferInProgress) {
    std::atomic<std::size_t> received = 0;
    // The sink only counts bytes, so the slow body is not kept. At 1000 bytes/s the file's 1000000
    // bytes would take about 1000 s.
    auto download = std::async(std::launch::async, [&] {
        return fClient.Get(fSimulator.Origin() + "/files/VM-101/slow.bin",
                           THttpsOptions::Into([&](const char*, std::size_t length) { received += length; }));
    });
    // Waits for the first bytes, so that Stop meets a transfer in progress.
    while (received == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fSimulator.Stop();
    const auto result = download.get();
    EXPECT_NE(result.code, CURLE_OK);
    EXPECT_LT(received, 1000000u);
    EXPECT_FALSE(fSimulator.IsRunning());
}

TEST_F(KelvoSimulatorTest, StreamsLargeFilesThatAClientCanVerify) {
    // Just over 256 MiB, too large to keep, so the sink checks the stream piece by piece.
    constexpr std::uint64_t size = 256ull * 1024 * 1024 + 3;
    auto document = ordered_json::parse(kScenario);
    // Replaces the second company's only file, with an explicit seed of 42.
    document["companies"][1]["products"][0]["files"][0] = {{"name", "big.cab"}, {"size", size}, {"seed", 42}};
    fSimulator.SetScenario(TKelvoScenario::FromJson(document));

    std::uint64_t offset = 0;
    bool same = true;
    std::string expected;
    const auto result = fClient.Get(fSimulator.Origin() + "/files/VK-200/big.cab",
                                    THttpsOptions::Into([&](const char* data, std::size_t length) {
                                        // Each piece is compared with content generated for the
                                        // running offset. The final offset must equal the size,
                                        // which proves no byte was lost or added.
                                        expected.resize(length);
                                        FillKelvoSimContent(42, offset, expected.data(), length);
                                        same = same && std::memcmp(data, expected.data(), length) == 0;
                                        offset += length;
                                    }));
    ASSERT_EQ(result.code, CURLE_OK) << result.error;
    EXPECT_EQ(offset, size);
    EXPECT_TRUE(same);
}

} // namespace

namespace {

// One libcurl handle that keeps its connection between requests, as a browser or the wizard
// would; reading slowly stands for a slow line.
class TKeptConnectionClient final {
public:
    // One handle serves every Get, so libcurl keeps the connection and its TLS session cache
    // between requests.
    explicit TKeptConnectionClient(const std::filesystem::path& caFile)
        : fHandle(curl_easy_init()) {
        curl_easy_setopt(fHandle, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(fHandle, CURLOPT_WRITEFUNCTION, &TKeptConnectionClient::OnWrite);
        curl_easy_setopt(fHandle, CURLOPT_WRITEDATA, this);
        // Pieces are at most 16384 bytes, so the per-piece pause sets the reading rate. For
        // 1234567 bytes that is at least 76 pieces, and at 8 ms each at least about 608 ms.
        curl_easy_setopt(fHandle, CURLOPT_BUFFERSIZE, 16384L);
        curl_easy_setopt(fHandle, CURLOPT_SOCKOPTFUNCTION, &TKeptConnectionClient::OnSocket);
    }
    ~TKeptConnectionClient() { curl_easy_cleanup(fHandle); }
    TKeptConnectionClient(const TKeptConnectionClient&) = delete;
    TKeptConnectionClient& operator=(const TKeptConnectionClient&) = delete;

    // The status, or 0 when the transfer failed; the body's length in received.
    long Get(const std::string& url, std::chrono::milliseconds pausePerPiece = {}) {
        fPause = pausePerPiece;
        // Reset per request, so received counts only the last body.
        received = 0;
        curl_easy_setopt(fHandle, CURLOPT_URL, url.c_str());
        // A failed transfer returns 0 without reading a status.
        if (curl_easy_perform(fHandle) != CURLE_OK)
            return 0;
        long status = 0;
        curl_easy_getinfo(fHandle, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    std::size_t received = 0;

private:
    // Counts the piece's bytes, then sleeps for the pause set by the last Get.
    static std::size_t OnWrite(char*, std::size_t size, std::size_t count, void* client) {
        auto* self = static_cast<TKeptConnectionClient*>(client);
        self->received += size * count;
        std::this_thread::sleep_for(self->fPause);
        return size * count;
    }
    // A small receive window, so that the rest of a reply waits in the server's send queue.
    static int OnSocket(void*, curl_socket_t socket, curlsocktype) {
        const int size = 32 * 1024;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        // CURL_SOCKOPT_OK tells libcurl to go on and connect the socket.
        return CURL_SOCKOPT_OK;
    }

    // Owned by this object and cleaned up in the destructor. Copying is deleted, so it is cleaned
    // up once.
    CURL* fHandle;
    std::chrono::milliseconds fPause{0};
};

class KelvoSimKeepAliveTest : public testing::Test {
protected:
    // Unlike the fixture above, nothing starts in SetUp. Each test passes its keep-alive settings
    // here, before Start.
    void Start(TKelvoSimKeepAlive keepAlive) {
        fSimulator.SetLogSink([this](const std::string& line) {
            std::lock_guard lock(fLogMutex);
            fLog += line + "\n";
        });
        fSimulator.SetKeepAlive(keepAlive);
        fSimulator.Start();
    }
    [[nodiscard]] std::string Log() {
        std::lock_guard lock(fLogMutex);
        return fLog;
    }
    // Setup.exe of the first product, 1234567 bytes.
    [[nodiscard]] std::string File() const { return fSimulator.Origin() + "/files/VS-100/Setup.exe"; }

    std::mutex fLogMutex;
    std::string fLog;
    TKelvoSimTestFolder fCerts;
    TKelvoSimulator fSimulator{TKelvoScenario::FromText(kScenario), fCerts.Path()};
};

} // namespace

// No small cap on the requests of a connection: a whole session fits on one.
TEST_F(KelvoSimKeepAliveTest, ServesManyRequestsOnOneConnectionAndClosesItWhenIdle) {
    // Up to 1000 requests per connection, closed after 300 ms idle.
    Start({1000, std::chrono::milliseconds(300)});
    TKeptConnectionClient client(fSimulator.CaFilePath());
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(client.Get(fSimulator.Origin() + "/files/VS-100/readme.txt"), 200);
    TKelvoSimConnections::TCounts counts = fSimulator.ConnectionCounts();
    // All twelve requests used one connection with one full handshake.
    EXPECT_EQ(counts.accepted, 1);
    EXPECT_EQ(counts.fullHandshakes, 1);
    EXPECT_EQ(counts.resumedHandshakes, 0);
    EXPECT_THAT(Log(), HasSubstr("kelvo-sim: connection 1 opened (full TLS handshake)"));

    // Three times the idle time, so the server closes the connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_THAT(Log(), HasSubstr("kelvo-sim: connection 1 closed after 12 requests, idle"));
    // The next request needs a new connection, on which the client resumes its cached TLS session.
    ASSERT_EQ(client.Get(fSimulator.Origin() + "/files/VS-100/readme.txt"), 200);
    counts = fSimulator.ConnectionCounts();
    EXPECT_EQ(counts.accepted, 2);
    EXPECT_EQ(counts.fullHandshakes, 1);
    EXPECT_EQ(counts.resumedHandshakes, 1); // the client's cached TLS session
    EXPECT_THAT(Log(), HasSubstr("kelvo-sim: connection 2 opened (TLS session resumed)"));
}

// A reply the server handed to the socket still travels while the client reads it slowly (a
// slow line): the connection is idle only once it has arrived, so the next request finds it open.
TEST_F(KelvoSimKeepAliveTest, TheIdleTimeCountsFromWhenTheReplyHasArrived) {
    // 200 ms idle time. The slow read below lasts at least twice as long.
    Start({1000, std::chrono::milliseconds(200)});
    TKeptConnectionClient client(fSimulator.CaFilePath());
    const auto begun = std::chrono::steady_clock::now();
    // 8 ms per piece stretches the read of 1234567 bytes to about 608 ms or more.
    ASSERT_EQ(client.Get(File(), std::chrono::milliseconds(8)), 200);
    EXPECT_EQ(client.received, 1234567u);
    // Confirms that the reply took longer than twice the idle time to arrive.
    ASSERT_GT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(400));
    ASSERT_EQ(client.Get(fSimulator.Origin() + "/files/VS-100/readme.txt"), 200);
    // Still one accepted connection: the idle time counted from when the reply arrived, not from
    // when it was sent.
    EXPECT_EQ(fSimulator.ConnectionCounts().accepted, 1) << Log();
}

// A server that closes each connection after its reply: every request has a connection of its
// own, and the client resumes the TLS session on each.
TEST_F(KelvoSimKeepAliveTest, ASingleRequestLimitClosesEachConnectionAfterItsReply) {
    // A limit of one request per connection, with an idle time long enough never to matter here.
    Start({1, std::chrono::seconds(75)});
    TKeptConnectionClient client(fSimulator.CaFilePath());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client.Get(fSimulator.Origin() + "/files/VS-100/readme.txt"), 200);
    const TKelvoSimConnections::TCounts counts = fSimulator.ConnectionCounts();
    // Three requests on three connections: the first with a full handshake, and the other two
    // resuming its TLS session.
    EXPECT_EQ(counts.accepted, 3);
    EXPECT_EQ(counts.fullHandshakes, 1);
    EXPECT_EQ(counts.resumedHandshakes, 2);
}
