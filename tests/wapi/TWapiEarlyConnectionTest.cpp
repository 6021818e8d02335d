/*
 * Tests TWapiEarlyConnection against a local listening socket. A connection started toward a host
 * and port may be taken once, and only by a taker asking for the address it reaches. Otherwise the
 * taker gets -1, and a connection that cannot be handed over is closed. TListener accepts with a 5
 * s bound, and ClosedByPeer detects an orderly close seen from the server side.
 */
#include "TWapiEarlyConnection.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Port and address go in network byte order; port 0 makes bind choose a free port.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

const sockaddr* AsAddress(const sockaddr_in& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

// A listening loopback socket on a port of the system's choice.
class TListener final {
public:
    TListener() {
        fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        // Failures are reported with ADD_FAILURE instead of stopping the test, and fPort is still
        // read back from address.
        if (::bind(fSocket, AsAddress(address), sizeof address) != 0 || ::listen(fSocket, 8) != 0 ||
            ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << std::strerror(errno);
        fPort = ntohs(address.sin_port);
    }
    ~TListener() { ::close(fSocket); }
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    [[nodiscard]] int Port() const { return fPort; }
    // The next connection made to it, or -1 when none came within 5 s.
    [[nodiscard]] int Accept() const {
        pollfd state{fSocket, POLLIN, 0};
        // Returns -1 when nothing was ready within 5000 ms.
        return ::poll(&state, 1, 5000) == 1 ? ::accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }

private:
    int fSocket = -1;
    int fPort = 0;
};

// Whether the peer of socket closed its end within 5 s.
bool ClosedByPeer(int socket) {
    pollfd state{socket, POLLIN, 0};
    char byte = 0;
    // recv returning 0 means the peer closed its end; received data or a timeout gives false.
    return ::poll(&state, 1, 5000) == 1 && ::recv(socket, &byte, 1, 0) == 0;
}

} // namespace

TEST(WapiEarlyConnection, IsTakenOnceAndOnlyForTheAddressItReaches) {
    const TListener server;
    const sockaddr_in address = Loopback(server.Port());
    const auto early = TWapiEarlyConnection::Start(QStringLiteral("127.0.0.1"), server.Port(), 5s);
    ASSERT_TRUE(early);
    // Waits until the server has accepted, so the early connection exists before it is taken.
    const int accepted = server.Accept();
    ASSERT_GE(accepted, 0);

    const int taken = early->TakeIfConnectedTo(AsAddress(address), sizeof address);
    ASSERT_GE(taken, 0);
    EXPECT_EQ(early->TakeIfConnectedTo(AsAddress(address), sizeof address), -1);
    // The very connection the server accepted, now the taker's.
    ASSERT_EQ(::send(taken, "x", 1, MSG_NOSIGNAL), 1);
    char byte = 0;
    EXPECT_EQ(::recv(accepted, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
    ::close(taken);
    ::close(accepted);
}

// Whenever the connection cannot be used as it is, the taker gets nothing and opens its own; a
// connection not taken is closed, not left open at the server.
TEST(WapiEarlyConnection, GivesNothingWhereItCannotServe) {
    const TListener server;
    const sockaddr_in address = Loopback(server.Port());
    {
        SCOPED_TRACE("another address asked for");
        const auto early = TWapiEarlyConnection::Start(QStringLiteral("127.0.0.1"), server.Port(), 5s);
        const int accepted = server.Accept();
        ASSERT_GE(accepted, 0);
        // A port that differs from the server's: 1, or 2 when the server happens to use 1.
        const sockaddr_in other = Loopback(server.Port() == 1 ? 2 : 1);
        EXPECT_EQ(early->TakeIfConnectedTo(AsAddress(other), sizeof other), -1);
        // A mismatched request closes the connection, and a later request for the right address
        // gets nothing either.
        EXPECT_TRUE(ClosedByPeer(accepted));
        EXPECT_EQ(early->TakeIfConnectedTo(AsAddress(address), sizeof address), -1);
        ::close(accepted);
    }
    {
        SCOPED_TRACE("closed by the server before it was taken");
        const auto early = TWapiEarlyConnection::Start(QStringLiteral("127.0.0.1"), server.Port(), 5s);
        ::close(server.Accept());
        // Gives the server's close time to reach the client before the take.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(early->TakeIfConnectedTo(AsAddress(address), sizeof address), -1);
    }
    {
        SCOPED_TRACE("never taken");
        auto early = TWapiEarlyConnection::Start(QStringLiteral("127.0.0.1"), server.Port(), 5s);
        const int accepted = server.Accept();
        ASSERT_GE(accepted, 0);
        std::this_thread::sleep_for(50ms); // connected at the client too
        // Destroying the never-taken connection must close it at the server.
        early.reset();
        EXPECT_TRUE(ClosedByPeer(accepted));
        ::close(accepted);
    }
    {
        SCOPED_TRACE("refused");
        int port = 0;
        {
            // The listener is created and destroyed at once, leaving a port on which nothing
            // listens.
            const TListener gone;
            port = gone.Port();
        }
        const sockaddr_in refused = Loopback(port);
        const auto early = TWapiEarlyConnection::Start(QStringLiteral("127.0.0.1"), port, 5s);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(early->TakeIfConnectedTo(AsAddress(refused), sizeof refused), -1);
        // The refusal must be seen well before the 5 s wait, under 2 s.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    }
    {
        SCOPED_TRACE("a host that does not resolve");
        // The reserved .invalid domain never resolves, so nothing can be handed over.
        const auto early = TWapiEarlyConnection::Start(QStringLiteral("nonexistent.invalid"), 443, 1s);
        EXPECT_EQ(early->TakeIfConnectedTo(AsAddress(address), sizeof address), -1);
    }
}
