#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

// A minimal HTTPS client over libcurl for talking to the simulator as a client would:
// peer and host verification on, trusting only the simulator's CA.
struct THttpsResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentType;
    std::string location; // of a redirect that was not followed
    std::optional<std::int64_t> contentLength;
    std::string headers; // the header lines of the last response, as received
    std::string error;

    // The value of the last response's header of that name (exact letter case); empty if none.
    [[nodiscard]] std::string Header(const std::string& name) const;

    [[nodiscard]] nlohmann::ordered_json Json() const { return nlohmann::ordered_json::parse(body); }
};

struct THttpsOptions {
    bool followRedirects = false;
    // A transfer slower than the limit for the time ends with CURLE_OPERATION_TIMEDOUT.
    long lowSpeedLimit = 1;
    long lowSpeedTimeSeconds = 60;
    // Further request header lines, such as "Range: bytes=10-".
    std::vector<std::string> headers;
    // Receives the body instead of THttpsResult::body, for files too large to keep.
    std::function<void(const char* data, std::size_t length)> sink;

    [[nodiscard]] static THttpsOptions FollowingRedirects() {
        THttpsOptions options;
        options.followRedirects = true;
        return options;
    }
    [[nodiscard]] static THttpsOptions WithLowSpeed(long limit, long seconds) {
        THttpsOptions options;
        options.lowSpeedLimit = limit;
        options.lowSpeedTimeSeconds = seconds;
        return options;
    }
    [[nodiscard]] static THttpsOptions Into(std::function<void(const char* data, std::size_t length)> sink) {
        THttpsOptions options;
        options.sink = std::move(sink);
        return options;
    }
};

class TKelvoSimTestClient final {
public:
    explicit TKelvoSimTestClient(std::filesystem::path caFile)
        : fCaFile(std::move(caFile)) {}

    [[nodiscard]] THttpsResult Post(const std::string& url, const std::string& body,
                                    const std::string& contentType = "application/json; charset=utf-8") const;
    [[nodiscard]] THttpsResult Get(const std::string& url, const THttpsOptions& options = {}) const;

private:
    [[nodiscard]] THttpsResult Perform(const std::string& url, const std::string* postBody,
                                       const std::string& contentType, const THttpsOptions& options) const;

    std::filesystem::path fCaFile;
};

// The request bodies of the protocol, members in their order.
[[nodiscard]] std::string StartSessionBody(const std::string& edition = "CZ");
[[nodiscard]] std::string GetProductsBody(const std::string& userId, const std::string& password);
[[nodiscard]] std::string PrepareBody(const std::string& userId, const std::string& password,
                                      const std::string& licenseNumber);
