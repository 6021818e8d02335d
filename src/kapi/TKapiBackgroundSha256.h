#pragma once

#include "TKapiSha256.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A running SHA-256 computed on a thread of its own, so that hashing a file as it downloads
// overlaps the transfer instead of adding to it (on one thread it took a fifth of the time of a
// download over loopback). The bytes are copied as they are added; at most a few MiB wait.
class TKapiBackgroundSha256 final {
public:
    TKapiBackgroundSha256();
    ~TKapiBackgroundSha256();
    TKapiBackgroundSha256(const TKapiBackgroundSha256&) = delete;
    TKapiBackgroundSha256& operator=(const TKapiBackgroundSha256&) = delete;

    // Starts again with no bytes.
    void Reset();
    void Add(QByteArrayView bytes);
    // The digest of all bytes added so far, once they are hashed; more may follow.
    [[nodiscard]] QString HexDigest();

private:
    void Run();
    void WaitUntilHashed(std::unique_lock<std::mutex>& lock);

    static constexpr std::size_t kMaxWaiting = 16;
    TKapiSha256 fSha256;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<QByteArray> fWaiting;
    bool fHashing = false;
    bool fStopping = false;
    std::thread fThread; // last: it starts once everything above is ready
};
