#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// A plain TCP server on loopback that plays one scripted reply to every connection, for the
// replies a real HTTP server would never send. It reads the request head, sends the reply
// bytes as they are, and then ends the connection as the script says.
class TTestRawServer final {
public:
    enum TEnding {
        reClose, // close the connection normally
        reReset, // reset it (RST): the client sees ECONNRESET
        reStall, // keep it open and send nothing more until the server stops
        reSilent // accept, never read, never answer
    };

    TTestRawServer(QByteArray reply, TEnding ending);
    ~TTestRawServer();
    TTestRawServer(const TTestRawServer&) = delete;
    TTestRawServer& operator=(const TTestRawServer&) = delete;

    [[nodiscard]] int Port() const noexcept { return fPort; }
    // "http://127.0.0.1:<port>" + path.
    [[nodiscard]] QString Url(const QString& path) const;
    // The head of the last request read (empty for reSilent).
    [[nodiscard]] QByteArray LastRequest() const;

private:
    void Serve();
    void Answer(int connection);

    const QByteArray fReply;
    const TEnding fEnding;
    int fListener = -1;
    int fPort = 0;
    std::atomic<bool> fStopping{false};
    std::vector<int> fHeldConnections;
    mutable std::mutex fMutex;
    QByteArray fLastRequest;
    std::thread fThread;
};

// A loopback port on which nothing listens (it was free a moment ago).
[[nodiscard]] int UnusedLoopbackPort();

// Whether something accepts connections on the loopback port.
[[nodiscard]] bool AcceptsConnections(int port);

// Starts the program (SpawnProgram) and waits until it accepts connections on the loopback port;
// 0 when it ended first or did not listen within the wait (then it is stopped).
[[nodiscard]] pid_t SpawnListening(const QString& program, const QStringList& arguments, int port,
                                   std::chrono::milliseconds wait);
