#pragma once

#include <string>
#include <string_view>

struct TKelvoSimExchange;
class TKelvoSimState;

// The installation files, generated from their seeds and streamed piece by piece, with the
// faults a download meets on the way: redirect hops, single ranges with If-Range, ignored
// ranges, chunked bodies, a set rate, a stall, a connection cut off after so many bytes and
// error statuses.
class TKelvoSimFileServer final {
public:
    explicit TKelvoSimFileServer(TKelvoSimState& state);

    // Whether the path is a file's address, directly or through redirect hops.
    [[nodiscard]] static bool Answers(std::string_view path);
    // The address of the product's file, reached through this many redirect hops (0: none).
    [[nodiscard]] static std::string FileUrl(std::string_view origin, int hops,
                                             std::string_view licenseNumber, std::string_view name);
    // Answers a GET of a path that Answers.
    void Serve(TKelvoSimExchange& exchange);

private:
    TKelvoSimState& fState;
};
