/*
 * Hashes bytes on a worker thread started by the constructor. Add copies each piece into a queue
 * and blocks once kMaxWaiting pieces wait. Reset and HexDigest first wait until the queue is empty
 * and no piece is being hashed. One condition variable signals every change. The destructor lets
 * the worker drain the queue before joining it.
 */
#include "TKapiBackgroundSha256.h"

TKapiBackgroundSha256::TKapiBackgroundSha256()
    : fThread([this] { Run(); }) {}

TKapiBackgroundSha256::~TKapiBackgroundSha256() {
    {
        const std::scoped_lock lock(fMutex);
        fStopping = true;
    }
    fChanged.notify_all();
    fThread.join();
}

void TKapiBackgroundSha256::Reset() {
    std::unique_lock lock(fMutex);
    WaitUntilHashed(lock);
    fSha256.Reset();
}

void TKapiBackgroundSha256::Add(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    {
        std::unique_lock lock(fMutex);
        // Blocks the producer while 16 pieces are queued, which bounds the memory held by copies.
        fChanged.wait(lock, [this] { return fWaiting.size() < kMaxWaiting; });
        fWaiting.emplace_back(bytes.data(), bytes.size());
    }
    fChanged.notify_all();
}

QString TKapiBackgroundSha256::HexDigest() {
    std::unique_lock lock(fMutex);
    WaitUntilHashed(lock);
    return fSha256.HexDigest();
}

void TKapiBackgroundSha256::WaitUntilHashed(std::unique_lock<std::mutex>& lock) {
    fChanged.wait(lock, [this] { return fWaiting.empty() && !fHashing; });
}

void TKapiBackgroundSha256::Run() {
    std::unique_lock lock(fMutex);
    for (;;) {
        fChanged.wait(lock, [this] { return fStopping || !fWaiting.empty(); });
        if (fWaiting.empty())
            return; // stopping, and nothing is left to hash
        const QByteArray piece = std::move(fWaiting.front());
        fWaiting.pop_front();
        fHashing = true;
        // The lock is released while hashing, so Add can queue the next piece meanwhile; fHashing
        // keeps waiters from reading a half-updated digest.
        lock.unlock();
        fChanged.notify_all(); // room for the next piece
        fSha256.Add(piece);
        lock.lock();
        fHashing = false;
        fChanged.notify_all();
    }
}
