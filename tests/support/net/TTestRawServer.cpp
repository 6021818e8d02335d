/*
 * Plays one scripted reply on a loopback TCP port from a background thread that the constructor
 * starts and the destructor stops. Serve polls the listener and hands each accepted connection to
 * Answer, one connection after another on that thread. Answer stores the request head under fMutex
 * for LastRequest, sends the reply and ends the connection as fEnding says. Connections it keeps
 * are closed only after the thread has joined. The free functions find a free port, probe a port
 * and start a program that must come to listen.
 */
#include "TTestRawServer.h"

#include "../SpawnedProgram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <QDeadlineTimer>

namespace {

// Each poll lasts at most this long, so a stop request is seen within about 20 ms.
constexpr int kPollMilliseconds = 20;

// Binding to port 0 lets the system pick a free port, which getsockname reads back into port; on
// any failure the socket is closed and std::runtime_error raised.
int ListenOnLoopback(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("Test raw server: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        throw std::runtime_error("Test raw server: cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Waits for the descriptor to become readable; false when stopping.
bool WaitReadable(int descriptor, const std::atomic<bool>& stopping) {
    // A poll error counts like a timeout and polls again, so the wait ends without readiness only
    // when stopping is set.
    while (!stopping) {
        pollfd item{descriptor, POLLIN, 0};
        if (::poll(&item, 1, kPollMilliseconds) > 0)
            return true;
    }
    return false;
}

} // namespace

TTestRawServer::TTestRawServer(QByteArray reply, TEnding ending)
    : fReply(std::move(reply))
    , fEnding(ending) {
    fListener = ListenOnLoopback(fPort);
    // Started last, once fListener and fPort hold their values, because Serve uses them at once.
    fThread = std::thread([this] { Serve(); });
}

TTestRawServer::~TTestRawServer() {
    // Setting the flag first makes every poll loop on the thread return within one step, and the
    // join must come before closing held connections, because the thread appends to
    // fHeldConnections without a lock.
    fStopping = true;
    fThread.join();
    for (int connection : fHeldConnections)
        ::close(connection);
    ::close(fListener);
}

QString TTestRawServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(fPort).arg(path);
}

QByteArray TTestRawServer::LastRequest() const {
    std::lock_guard lock(fMutex);
    return fLastRequest;
}

void TTestRawServer::Serve() {
    while (WaitReadable(fListener, fStopping)) {
        // A failed accept is skipped and the server goes back to waiting.
        const int connection = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            Answer(connection);
    }
}

void TTestRawServer::Answer(int connection) {
    // Held without reading anything, so fLastRequest is never set for these connections.
    if (fEnding == reSilent) {
        fHeldConnections.push_back(connection);
        return;
    }
    QByteArray request;
    char buffer[4096];
    // Reads until the blank line ending the head, the peer closes, recv fails or the server stops;
    // body bytes read with the head are dropped.
    while (!request.contains("\r\n\r\n") && WaitReadable(connection, fStopping)) {
        const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
        if (count <= 0)
            break;
        request.append(buffer, count);
    }
    {
        std::lock_guard lock(fMutex);
        // Without a terminator indexOf gives -1 and left keeps everything read; "GET /
        // HTTP/1.1\r\nHost: a\r\n\r\n" is stored as "GET / HTTP/1.1\r\nHost: a".
        fLastRequest = request.left(request.indexOf("\r\n\r\n"));
    }
    // Loops over partial sends; MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE, and
    // any error stops sending.
    for (qsizetype sent = 0; sent < fReply.size();) {
        const ssize_t count =
            ::send(connection, fReply.constData() + sent, size_t(fReply.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += count;
    }
    switch (fEnding) {
    case reReset: {
        // Linger on with a zero timeout makes close send RST instead of FIN.
        const linger abortive{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        ::close(connection);
        break;
    }
    case reStall:
        fHeldConnections.push_back(connection);
        break;
    // reClose: shutdown sends FIN after the whole reply before the descriptor is released.
    default:
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
        break;
    }
}

// The port is free only at the moment of the check; another program may bind it afterwards.
int UnusedLoopbackPort() {
    int port = 0;
    ::close(ListenOnLoopback(port));
    return port;
}

bool AcceptsConnections(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return connected;
}

// Checks every 10 ms that the child still runs and whether the port accepts; on the deadline the
// child is stopped and 0 returned.
pid_t SpawnListening(const QString& program, const QStringList& arguments, int port,
                     std::chrono::milliseconds wait) {
    const pid_t child = SpawnProgram(program, arguments);
    const QDeadlineTimer deadline(wait);
    while (child > 0 && !deadline.hasExpired()) {
        if (!ProgramRuns(child))
            return 0;
        if (AcceptsConnections(port))
            return child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    StopProgram(child);
    return 0;
}
