#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The three JSON calls of the Kelvo server; their names are the keys of a scenario's "faults".
enum class TKelvoSimCall { StartSession, GetProducts, PrepareProductDownload };

[[nodiscard]] std::string_view KelvoSimCallName(TKelvoSimCall call) noexcept;

// A reply that replaces the normal one: a status, a payload (the server's error envelope,
// any JSON, an HTML page or a raw body), a delay, and how many times it applies.
struct TKelvoSimFault {
    int status = 200;
    std::optional<nlohmann::ordered_json> error; // the value of "Error" in the reply
    std::optional<nlohmann::ordered_json> reply; // the whole reply
    bool html = false;                           // an HTML page instead of JSON
    std::optional<std::string> body;             // a raw body, sent with contentType
    std::string contentType = "text/plain; charset=utf-8";
    std::optional<std::string> location; // a redirect's Location; one beginning with "/" gets the origin
    int delayMs = 0;
    int times = -1; // -1: every time

    // Whether the fault changes the reply (a fault may only delay it).
    [[nodiscard]] bool ReplacesReply() const noexcept {
        return status != 200 || error || reply || html || body || location;
    }
};

// One installation file: its bytes (generated from a seed, or a literal text) and how the
// server offers and transfers it.
struct TKelvoSimFile {
    std::string name;
    std::uint64_t size = 0;
    std::optional<std::string> text; // literal content; then size is its length
    std::uint64_t seed = 0;          // KelvoSimContentSeed(name) unless given

    bool omitSize = false;                          // the link has no "Size"
    std::optional<nlohmann::ordered_json> linkSize; // the link's "Size" instead of the real size
    std::optional<std::string> url;                 // the link's "Url" instead of the server's own
    int redirects = 0;                              // redirects before the file
    int status = 200;                               // the download answers this status instead
    bool chunked = false;                           // no Content-Length, chunked transfer
    std::optional<std::uint64_t> cutAt;             // the connection breaks after this many bytes
    int cutTimes = -1;                              // of a response; this many times (-1: always)
    bool ignoreRanges = false;                      // answers a range request with the whole file
    // Ignores If-Range and answers a range with 206 of a second version (bytes of seed + 1): with
    // its own ETag ("etag"), or for a file served without ETag with a newer date ("date").
    std::optional<std::string> rangesOfNewVersion;
    std::uint64_t bytesPerSecond = 0;     // 0: as fast as possible
    std::optional<std::uint64_t> stallAt; // the transfer pauses once at this offset
    int stallMs = 0;

    // The bytes [offset, offset + length) of the file.
    void Fill(std::uint64_t offset, char* out, std::size_t length) const;
    [[nodiscard]] std::string Content() const;
};

// Every member moves without throwing; bugprone-exception-escape reports nlohmann::json's
// internals behind its noexcept move.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct TKelvoSimProduct {
    nlohmann::ordered_json record; // sent as it stands in the product list
    std::string licenseNumber;     // what a download preparation asks for
    std::string startFile;
    std::optional<std::string> installTxiBase64;
    std::vector<TKelvoSimFile> files;
    std::optional<TKelvoSimFault> fault; // replaces the download preparation of this product

    [[nodiscard]] const TKelvoSimFile* FindFile(std::string_view name) const;
};

struct TKelvoSimLogin {
    std::string userId;
    std::string password;
};

// NOLINTNEXTLINE(bugprone-exception-escape): as TKelvoSimProduct.
struct TKelvoSimCompany {
    nlohmann::ordered_json record; // sent as it stands
    std::vector<TKelvoSimLogin> logins;
    std::vector<TKelvoSimProduct> products;

    [[nodiscard]] std::string DisplayName() const;
    [[nodiscard]] const TKelvoSimProduct* FindProduct(std::string_view licenseNumber) const;
};

// What the simulated server knows: companies with their logins and licensed products, the
// files of each product, and the faults it injects. Read from JSON (docs/kelvo-sim.md);
// every reading error names the place in the document.
class TKelvoScenario final {
public:
    static constexpr std::string_view kDefaultApiPath = "/kelvo/api";

    [[nodiscard]] static TKelvoScenario FromJson(const nlohmann::ordered_json& document);
    [[nodiscard]] static TKelvoScenario FromText(std::string_view text);
    [[nodiscard]] static TKelvoScenario FromFile(const std::filesystem::path& path);
    // The built-in scenario: scenarios/demo.json as it was at build time.
    [[nodiscard]] static TKelvoScenario Demo();
    [[nodiscard]] static std::string_view DemoText() noexcept;

    // The API address is the server's origin followed directly by this path.
    std::string apiPath = std::string(kDefaultApiPath);
    std::vector<TKelvoSimCompany> companies;
    std::map<TKelvoSimCall, TKelvoSimFault> faults;

    [[nodiscard]] const TKelvoSimCompany* FindCompany(std::string_view userId,
                                                      std::string_view password) const;
    [[nodiscard]] const TKelvoSimProduct* FindProduct(std::string_view licenseNumber) const;
    // The whole content of a product's file; throws std::out_of_range when there is none.
    [[nodiscard]] std::string FileContent(std::string_view licenseNumber, std::string_view fileName) const;
};
