/*
 * Tracks a server's TLS connections through OpenSSL callbacks and closes those left idle. Watch
 * stores this object in the SSL_CTX; OnInfo then calls Opened at a handshake's start, which
 * records the connection by its SSL pointer and tags the SSL so that OnFree later calls Freed. The
 * server brackets each request with RequestBegins and RequestEnds. A watcher thread from Start
 * shuts down sockets that stay idle, and Stop shuts down all of them. Every piece of state is
 * guarded by fMutex, and fLog is called only after the lock is released.
 */
#include "TKelvoSimConnections.h"

#include <algorithm>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

TKelvoSimConnections::TKelvoSimConnections(std::function<void(const std::string&)> log)
    : fLog(std::move(log)) {}

TKelvoSimConnections::~TKelvoSimConnections() {
    Stop();
}

// The function-local static is initialised once, safely across threads; a negative index means
// OpenSSL refused it.
int TKelvoSimConnections::ContextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Each connection's SSL object names its watcher here; the free callback then tells it that
// the connection is gone, before the server closes the socket.
int TKelvoSimConnections::ConnectionIndex() {
    static const int index =
        SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &TKelvoSimConnections::OnFree);
    return index;
}

// Calling ConnectionIndex here registers the free callback before any SSL of this context exists.
bool TKelvoSimConnections::Watch(SSL_CTX& context) {
    if (ContextIndex() < 0 || ConnectionIndex() < 0 ||
        SSL_CTX_set_ex_data(&context, ContextIndex(), this) != 1)
        return false;
    SSL_CTX_set_info_callback(&context, &TKelvoSimConnections::OnInfo);
    return true;
}

// Stop first joins any earlier watcher, so only one Watching thread runs at a time.
void TKelvoSimConnections::Start(std::chrono::milliseconds idleTimeout) {
    Stop();
    const std::lock_guard lock(fMutex);
    fStopping = false;
    fIdleTimeout = idleTimeout;
    fWatch = std::thread([this] { Watching(); });
}

// shutdown, unlike close, leaves the descriptor owned by the server while making its blocked reads
// return.
void TKelvoSimConnections::Stop() {
    {
        const std::lock_guard lock(fMutex);
        fStopping = true;
        // The server's threads wait for the next request of a kept connection; this ends the wait.
        for (const auto& [ssl, connection] : fOpen)
            ::shutdown(connection.socket, SHUT_RDWR);
    }
    fWake.notify_all();
    if (fWatch.joinable())
        fWatch.join();
}

// A connection not in fOpen is ignored, as it is when its context was never watched.
void TKelvoSimConnections::RequestBegins(const SSL* ssl) {
    const std::lock_guard lock(fMutex);
    if (auto found = fOpen.find(ssl); found != fOpen.end()) {
        ++found->second.requests;
        ++found->second.answering;
    }
}

// idleSince restarts at the end of each reply, so idleness is timed from the last answer.
void TKelvoSimConnections::RequestEnds(const SSL* ssl) {
    const std::lock_guard lock(fMutex);
    if (auto found = fOpen.find(ssl); found != fOpen.end()) {
        --found->second.answering;
        found->second.idleSince = std::chrono::steady_clock::now();
    }
}

TKelvoSimConnections::TCounts TKelvoSimConnections::Counts() const {
    const std::lock_guard lock(fMutex);
    return fCounts;
}

void TKelvoSimConnections::ClearCounts() {
    const std::lock_guard lock(fMutex);
    fCounts = {};
}

// where is a bit mask; one call may carry both flags, so both are tested.
void TKelvoSimConnections::OnInfo(const SSL* ssl, int where, int) {
    auto* self =
        static_cast<TKelvoSimConnections*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
    if (!self)
        return;
    if (where & SSL_CB_HANDSHAKE_START)
        self->Opened(ssl);
    if (where & SSL_CB_HANDSHAKE_DONE)
        self->HandshakeDone(ssl);
}

// pointer is the value stored under ConnectionIndex, null for an SSL never tagged in Opened, so
// only tracked connections reach Freed.
void TKelvoSimConnections::OnFree(void* parent, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
    if (pointer)
        static_cast<TKelvoSimConnections*>(pointer)->Freed(static_cast<const SSL*>(parent));
}

void TKelvoSimConnections::Opened(const SSL* ssl) {
    const std::lock_guard lock(fMutex);
    if (fOpen.count(ssl))
        return; // a later handshake on the same connection
    TConnection& connection = fOpen[ssl];
    connection.number = ++fNumbered;
    connection.socket = SSL_get_fd(ssl);
    connection.idleSince = std::chrono::steady_clock::now();
    ++fCounts.accepted;
    // This tag is what makes OnFree fire for this SSL when it is freed.
    SSL_set_ex_data(const_cast<SSL*>(ssl), ConnectionIndex(), this);
    // A connection that begins its handshake after Stop is shut down at once.
    if (fStopping)
        ::shutdown(connection.socket, SHUT_RDWR);
}

void TKelvoSimConnections::HandshakeDone(const SSL* ssl) {
    std::string line;
    {
        const std::lock_guard lock(fMutex);
        auto found = fOpen.find(ssl);
        // handshakeCounted keeps a later handshake on the same connection from being counted or
        // logged a second time.
        if (found == fOpen.end() || found->second.handshakeCounted)
            return;
        found->second.handshakeCounted = true;
        const bool resumed = SSL_session_reused(ssl) == 1;
        ++(resumed ? fCounts.resumedHandshakes : fCounts.fullHandshakes);
        line = "kelvo-sim: connection " + std::to_string(found->second.number) + " opened (" +
               (resumed ? "TLS session resumed" : "full TLS handshake") + ")";
    }
    // The lock is already released, so the log callback can call Counts without deadlocking on the
    // non-recursive mutex.
    fLog(line);
}

void TKelvoSimConnections::Freed(const SSL* ssl) {
    std::string line;
    {
        const std::lock_guard lock(fMutex);
        auto found = fOpen.find(ssl);
        if (found == fOpen.end())
            return;
        const TConnection& connection = found->second;
        line = "kelvo-sim: connection " + std::to_string(connection.number) + " closed after " +
               std::to_string(connection.requests) + (connection.requests == 1 ? " request" : " requests") +
               (connection.closedForIdleness ? ", idle" : "");
        fOpen.erase(found);
    }
    fLog(line);
}

// Looks at the connections often enough for the time-out's precision, and closes those idle
// for the time-out: nothing being answered and nothing left in the socket's send queue (bytes
// not yet sent or not yet acknowledged), continuously.
void TKelvoSimConnections::Watching() {
    std::unique_lock lock(fMutex);
    // The interval is a tenth of the time-out, kept between 5 and 100 ms: 75,000 ms gives 100 ms
    // and 20 ms gives 5 ms. It is fixed when the thread starts.
    const auto interval =
        std::clamp(fIdleTimeout / 10, std::chrono::milliseconds(5), std::chrono::milliseconds(100));
    while (!fStopping) {
        const auto now = std::chrono::steady_clock::now();
        for (auto& [ssl, connection] : fOpen) {
            int queued = 0;
            // On Linux, SIOCOUTQ reports bytes not yet sent or not yet acknowledged. If the ioctl
            // fails, the queue counts as empty.
            if (connection.answering > 0 ||
                (::ioctl(connection.socket, SIOCOUTQ, &queued) == 0 && queued > 0)) {
                connection.idleSince = now;
            } else if (!connection.closedForIdleness && now - connection.idleSince >= fIdleTimeout) {
                connection.closedForIdleness = true;
                ::shutdown(connection.socket, SHUT_RDWR);
            }
        }
        // wait_for releases the lock while waiting and wakes early on Stop's notify; a spurious
        // wake just rescans.
        fWake.wait_for(lock, interval);
    }
}
