/*
 * Starts a TCP connection to the first resolved address of a host on a detached thread, so that
 * the first exchange can adopt the socket instead of opening its own. The thread and the owning
 * object share a TAttempt through shared_ptr, so whichever ends last frees it, and the mutex
 * guards the handover of the socket. Destroying the object marks the attempt abandoned and closes
 * a socket that was not taken. TakeIfConnectedTo waits until the thread has finished or the
 * deadline has passed. It then hands over the socket only when it matches the address libcurl
 * chose and the server has not yet sent anything.
 */
#include "TWapiEarlyConnection.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <QByteArray>

struct TWapiEarlyConnection::TAttempt {
    std::mutex mutex;
    std::condition_variable ended;
    // Set before the thread starts and never changed, so it is read without the mutex.
    std::chrono::steady_clock::time_point deadline;
    // The fields below are guarded by mutex.
    bool done = false;
    bool abandoned = false; // the object went: the thread closes what it made
    int socket = -1;        // connected, not yet taken
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
};

namespace {

int PortOf(const sockaddr* address) {
    switch (address->sa_family) {
    case AF_INET:
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    case AF_INET6:
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    default:
        return -1;
    }
}

bool SameEndpoint(const sockaddr* a, socklen_t aLength, const sockaddr* b, socklen_t bLength) {
    // An unknown family gives port -1 on both sides but then falls through to false.
    if (a->sa_family != b->sa_family || PortOf(a) != PortOf(b))
        return false;
    if (a->sa_family == AF_INET && aLength >= socklen_t(sizeof(sockaddr_in)) &&
        bLength >= socklen_t(sizeof(sockaddr_in)))
        return std::memcmp(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr,
                           &reinterpret_cast<const sockaddr_in*>(b)->sin_addr, sizeof(in_addr)) == 0;
    if (a->sa_family == AF_INET6 && aLength >= socklen_t(sizeof(sockaddr_in6)) &&
        bLength >= socklen_t(sizeof(sockaddr_in6))) {
        const auto* a6 = reinterpret_cast<const sockaddr_in6*>(a);
        const auto* b6 = reinterpret_cast<const sockaddr_in6*>(b);
        return std::memcmp(&a6->sin6_addr, &b6->sin6_addr, sizeof(in6_addr)) == 0 &&
               a6->sin6_scope_id == b6->sin6_scope_id;
    }
    return false;
}

// Connected and neither closed nor answered by the server: a server speaks only after the
// client's first bytes, so anything to read now is its end of the connection.
bool StillOpen(int socket) {
    pollfd state{socket, POLLIN | POLLRDHUP, 0};
    // A zero timeout only samples the state; readable data, a hang-up or a poll error all count as
    // not open.
    return ::poll(&state, 1, 0) == 0;
}

// A non-blocking socket connected to address within the deadline, or -1.
int ConnectedSocket(const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
    const int socket =
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (socket < 0)
        return -1;
    // The socket is non-blocking, so connect normally returns EINPROGRESS and poll below waits for
    // completion.
    if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            ::close(socket);
            return -1;
        }
        pollfd state{socket, POLLOUT, 0};
        int ready = 0;
        do {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The remaining time is recomputed on each retry after EINTR; rounding up keeps a
            // sub-millisecond remainder from turning into a zero wait, and an expired deadline
            // counts as a time-out.
            ready = left.count() > 0 ? ::poll(&state, 1, int(left.count())) : 0;
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t length = sizeof error;
        // Writability alone does not mean success: SO_ERROR holds the outcome of the asynchronous
        // connect.
        if (ready != 1 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(socket);
            return -1;
        }
    }
    return socket;
}

} // namespace

TWapiEarlyConnection::TWapiEarlyConnection(std::shared_ptr<TAttempt> attempt)
    : fAttempt(std::move(attempt)) {}

std::unique_ptr<TWapiEarlyConnection> TWapiEarlyConnection::Start(const QString& host, int port,
                                                                  std::chrono::milliseconds timeout) {
    auto attempt = std::make_shared<TAttempt>();
    attempt->deadline = std::chrono::steady_clock::now() + timeout;
    try {
        // Detached: a host name lookup cannot be interrupted, and nobody should wait for it.
        std::thread(&TWapiEarlyConnection::Connect, attempt, host.toUtf8(), port).detach();
    } catch (const std::system_error&) {
        // If no thread can be started, there is simply no early connection.
        return nullptr;
    }
    return std::unique_ptr<TWapiEarlyConnection>(new TWapiEarlyConnection(std::move(attempt)));
}

TWapiEarlyConnection::~TWapiEarlyConnection() {
    const std::scoped_lock lock(fAttempt->mutex);
    fAttempt->abandoned = true;
    // Setting abandoned under the mutex makes the thread close its own socket later instead of
    // storing it.
    if (fAttempt->socket >= 0)
        ::close(fAttempt->socket);
    fAttempt->socket = -1;
}

void TWapiEarlyConnection::Connect(const std::shared_ptr<TAttempt>& attempt, const QByteArray& host,
                                   int port) noexcept {
    // The first address the resolver gives, as libcurl tries it first.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    int socket = -1;
    // Any lookup failure leaves socket at -1, and the attempt is still marked done.
    if (::getaddrinfo(host.constData(), std::to_string(port).c_str(), &hints, &addresses) == 0 && addresses)
        socket = ConnectedSocket(*addresses, attempt->deadline);
    {
        const std::scoped_lock lock(attempt->mutex);
        if (socket >= 0 && !attempt->abandoned) {
            attempt->socket = socket;
            attempt->peerLength = std::min(socklen_t(sizeof attempt->peer), addresses->ai_addrlen);
            std::memcpy(&attempt->peer, addresses->ai_addr, attempt->peerLength);
            socket = -1;
        }
        attempt->done = true;
    }
    // Notified outside the lock; a socket that was not handed to the attempt is closed after that.
    attempt->ended.notify_all();
    if (socket >= 0)
        ::close(socket);
    if (addresses)
        ::freeaddrinfo(addresses);
}

int TWapiEarlyConnection::TakeIfConnectedTo(const sockaddr* address, socklen_t length) {
    std::unique_lock lock(fAttempt->mutex);
    // A host name lookup may outlast the time-out; libcurl's own attempt then has what is left.
    fAttempt->ended.wait_until(lock, fAttempt->deadline, [this] { return fAttempt->done; });
    const int socket = fAttempt->socket;
    // Nothing to take: the attempt failed, timed out or was already taken.
    if (socket < 0)
        return -1;
    // The socket leaves the attempt either way; a mismatched or answered one is closed here,
    // leaving libcurl to connect by itself.
    fAttempt->socket = -1;
    if (SameEndpoint(address, length, reinterpret_cast<const sockaddr*>(&fAttempt->peer),
                     fAttempt->peerLength) &&
        StillOpen(socket))
        return socket;
    ::close(socket);
    return -1;
}
