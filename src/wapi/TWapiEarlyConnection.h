#pragma once

#include <chrono>
#include <memory>
#include <sys/socket.h>

#include <QByteArray>
#include <QString>

// A TCP connection to a session's server, opened on a thread of its own as soon as the route is
// known to be direct, so that its round trip overlaps the set-up of the session's first exchange
// (worker thread, TLS libraries, trust store, libcurl handle) instead of following it.
//
// libcurl takes the socket from its socket-open callback, and only once the connection is up
// and when libcurl asks for exactly the address it reaches: libcurl cannot be handed a socket
// that is still connecting. In every other case (refused, no answer in time, another address,
// closed by the server meanwhile) the caller opens its own socket, so that libcurl's own
// connect reports failures with its usual error classes. A socket not taken closes with the
// object. Any thread; one taker.
class TWapiEarlyConnection final {
public:
    // Starts resolving host and connecting to its first address within timeout; never blocks.
    // Null when no thread can be started.
    [[nodiscard]] static std::unique_ptr<TWapiEarlyConnection> Start(const QString& host, int port,
                                                                     std::chrono::milliseconds timeout);
    ~TWapiEarlyConnection();
    TWapiEarlyConnection(const TWapiEarlyConnection&) = delete;
    TWapiEarlyConnection& operator=(const TWapiEarlyConnection&) = delete;

    // Waits until the attempt has ended (at most its time-out), then gives the socket, now the
    // caller's, when it is connected to address and the server has not closed it; -1 otherwise
    // and on every later call.
    [[nodiscard]] int TakeIfConnectedTo(const sockaddr* address, socklen_t length);

private:
    struct TAttempt;
    explicit TWapiEarlyConnection(std::shared_ptr<TAttempt> attempt);
    static void Connect(const std::shared_ptr<TAttempt>& attempt, const QByteArray& host, int port) noexcept;

    // Shared with the connecting thread, which may outlive this object.
    std::shared_ptr<TAttempt> fAttempt;
};
