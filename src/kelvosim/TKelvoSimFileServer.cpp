#include "TKelvoSimFileServer.h"

#include "KelvoSimContent.h"
#include "TKelvoScenario.h"
#include "TKelvoSimExchange.h"
#include "TKelvoSimState.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include <httplib.h>

namespace {

constexpr std::string_view kFilesPrefix = "/files/";
constexpr std::string_view kHopPrefix = "/hop/";
constexpr std::size_t kChunkSize = std::size_t{64} * 1024;
// Every file has this date: its bytes never change.
constexpr std::string_view kLastModified = "Wed, 01 Jan 2025 00:00:00 GMT";
// The date of the second version a file with rangesOfNewVersion sends its parts of.
constexpr std::string_view kNewVersionLastModified = "Thu, 01 May 2025 00:00:00 GMT";

std::string PercentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

// A strong validator of the file's bytes: they follow from its seed (or text) and size alone.
std::string FileETag(const TKelvoSimFile& file, bool newVersion = false) {
    const std::uint64_t tag =
        file.text ? std::hash<std::string>{}(*file.text) : file.seed + (newVersion ? 1 : 0);
    char text[48];
    std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(tag),
                  static_cast<unsigned long long>(file.size));
    return text;
}

// The state of one file transfer, shared by the calls of its content provider.
struct TTransfer {
    std::shared_ptr<const TKelvoScenario> scenario; // keeps the file alive
    const TKelvoSimFile* file = nullptr;
    bool newVersion = false; // the bytes of the second version (seed + 1)
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool stalled = false;
    std::optional<std::uint64_t> cutEnd; // the offset where the connection breaks
    std::uint64_t sent = 0;              // bytes of this response
    std::vector<char> buffer = std::vector<char>(kChunkSize);
};

} // namespace

TKelvoSimFileServer::TKelvoSimFileServer(TKelvoSimState& state)
    : fState(state) {}

bool TKelvoSimFileServer::Answers(std::string_view path) {
    return path.starts_with(kFilesPrefix) || path.starts_with(kHopPrefix);
}

std::string TKelvoSimFileServer::FileUrl(std::string_view origin, int hops, std::string_view licenseNumber,
                                         std::string_view name) {
    return std::string(origin) + (hops > 0 ? std::string(kHopPrefix) + std::to_string(hops) : std::string()) +
           std::string(kFilesPrefix) + PercentEncoded(licenseNumber) + "/" + PercentEncoded(name);
}

void TKelvoSimFileServer::Serve(TKelvoSimExchange& exchange) {
    std::string_view path = exchange.request.path;
    auto& response = exchange.response;
    int hops = 0;
    if (path.starts_with(kHopPrefix)) {
        path.remove_prefix(kHopPrefix.size());
        const auto slash = path.find('/');
        const auto digits = path.substr(0, slash);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hops);
        if (slash == std::string_view::npos || error != std::errc() || end != digits.data() + digits.size() ||
            hops < 1 || hops > 100 || !path.substr(slash).starts_with(kFilesPrefix)) {
            exchange.ReplyPage(404, KelvoSimStatusPage(404));
            return;
        }
        path.remove_prefix(slash);
    }
    path.remove_prefix(kFilesPrefix.size());
    const auto slash = path.rfind('/');
    const auto licenseNumber = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto* product = exchange.scenario->FindProduct(licenseNumber);
    const auto* file = product ? product->FindFile(name) : nullptr;
    if (!file) {
        exchange.ReplyPage(404, KelvoSimStatusPage(404));
        return;
    }
    if (hops > 0) {
        const std::string target = FileUrl(exchange.origin, hops - 1, licenseNumber, name);
        response.set_redirect(target, 302);
        exchange.record.outcome = "redirect to " + target;
        return;
    }
    if (file->status != 200) {
        exchange.ReplyPage(file->status, KelvoSimStatusPage(file->status));
        return;
    }

    // A range request ("bytes=FIRST-" or "bytes=FIRST-LAST") is answered with 206 from FIRST when
    // the file allows it and If-Range, if given, names this version; otherwise with the whole
    // file. The library sends the part of the range itself from the request's parsed ranges, so
    // a range that is not honoured is taken out of them.
    auto& ranges = const_cast<httplib::Request&>(exchange.request).ranges;
    const std::string etag = FileETag(*file);
    std::uint64_t first = 0;
    if (!ranges.empty()) {
        const std::string ifRange = exchange.request.get_header_value("If-Range");
        const bool sameVersion = ifRange.empty() || ifRange == etag || ifRange == kLastModified ||
                                 file->rangesOfNewVersion.has_value();
        const bool honoured = !file->ignoreRanges && !file->chunked && ranges.size() == 1 &&
                              ranges.front().first >= 0 && sameVersion;
        if (honoured && static_cast<std::uint64_t>(ranges.front().first) >= file->size) {
            ranges.clear();
            exchange.ReplyPage(416, KelvoSimStatusPage(416));
            response.set_header("Content-Range", "bytes */" + std::to_string(file->size));
            exchange.record.outcome = "range not satisfiable";
            return;
        }
        if (honoured)
            first = static_cast<std::uint64_t>(ranges.front().first);
        else
            ranges.clear();
    }
    response.status = ranges.empty() ? 200 : 206;
    // A file that ignores ranges announces them all the same, as a cache in between may do.
    if (!file->chunked)
        response.set_header("Accept-Ranges", "bytes");
    // A file that sends parts of a second version, as a server or a cache that ignores If-Range
    // may do, marks them with that version's validator.
    const bool newVersion = file->rangesOfNewVersion && response.status == 206;
    if (file->rangesOfNewVersion != "date")
        response.set_header("ETag", FileETag(*file, newVersion));
    response.set_header("Last-Modified", std::string(newVersion ? kNewVersionLastModified : kLastModified));

    auto transfer = std::make_shared<TTransfer>();
    transfer->scenario = exchange.scenario;
    transfer->file = file;
    transfer->newVersion = newVersion;
    if (file->cutAt && fState.TakeCut(exchange.scenario, *file))
        transfer->cutEnd = first + *file->cutAt;
    // Sends the next piece: up to a chunk, ending early at a stall or a cut, paced to the
    // rate. False ends the transfer and breaks the connection.
    auto provide = [&state = fState, transfer](std::size_t offset, std::size_t remaining,
                                               httplib::DataSink& sink) {
        const TKelvoSimFile& file = *transfer->file;
        const auto& cutEnd = transfer->cutEnd;
        if (state.IsStopping() || (cutEnd && offset >= *cutEnd))
            return false;
        std::size_t count = std::min(remaining, kChunkSize);
        if (cutEnd)
            count = std::min<std::size_t>(count, *cutEnd - offset);
        if (file.stallAt && !transfer->stalled && *file.stallAt >= offset && *file.stallAt < offset + count) {
            if (*file.stallAt == offset) {
                transfer->stalled = true;
                if (!state.SleepUnlessStopping(file.stallMs))
                    return false;
            } else {
                count = static_cast<std::size_t>(*file.stallAt - offset);
            }
        }
        if (file.bytesPerSecond > 0)
            count = std::min<std::size_t>(count, std::max<std::uint64_t>(1, file.bytesPerSecond / 20));
        if (transfer->newVersion)
            FillKelvoSimContent(file.seed + 1, offset, transfer->buffer.data(), count);
        else
            file.Fill(offset, transfer->buffer.data(), count);
        if (!sink.write(transfer->buffer.data(), count))
            return false;
        transfer->sent += count;
        if (file.bytesPerSecond > 0) {
            const auto due =
                transfer->start + std::chrono::microseconds(transfer->sent * 1000000 / file.bytesPerSecond);
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
            if (wait.count() > 0 && !state.SleepUnlessStopping(static_cast<int>(wait.count())))
                return false;
        }
        return true;
    };
    const std::string description = exchange.record.method + " " + exchange.record.path;
    auto released = [&state = fState, transfer, description](bool success) {
        if (!success)
            state.Log("kelvo-sim: " + description + " broken off after " + std::to_string(transfer->sent) +
                      " bytes of " + std::to_string(transfer->file->size));
    };
    if (file->chunked) {
        response.set_chunked_content_provider(
            "application/octet-stream",
            [provide, size = file->size](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                return provide(offset, static_cast<std::size_t>(size - offset), sink);
            },
            released);
    } else {
        response.set_content_provider(static_cast<std::size_t>(file->size), "application/octet-stream",
                                      provide, released);
    }
    exchange.record.outcome = std::to_string(file->size) + " bytes" +
                              (first > 0 ? ", from " + std::to_string(first) : std::string()) +
                              (transfer->cutEnd ? ", cut off" : "") + (file->chunked ? ", chunked" : "") +
                              (newVersion ? ", new version" : "");
}
