#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <openssl/ssl.h>

// The simulator's connections as a real web server keeps them (nginx by default: up to 1000
// requests on a connection, closed after 75 s of idleness). A connection is idle only when no
// request of it is being answered and every byte of the last reply has left and been
// acknowledged: the time-out is not counted while a reply still travels on a slow line, so the
// client always gets to send its next request.
//
// It also counts what the clients made: accepted connections and TLS handshakes, full or
// resumed, and logs each connection's opening and closing. Every member is thread-safe.
class TKelvoSimConnections final {
public:
    struct TCounts {
        int accepted = 0;
        int fullHandshakes = 0;
        int resumedHandshakes = 0;
    };

    explicit TKelvoSimConnections(std::function<void(const std::string& line)> log);
    ~TKelvoSimConnections();
    TKelvoSimConnections(const TKelvoSimConnections&) = delete;
    TKelvoSimConnections& operator=(const TKelvoSimConnections&) = delete;

    // Lets the server's TLS context report its connections here; false when OpenSSL refuses.
    [[nodiscard]] bool Watch(SSL_CTX& context);
    // Starts closing idle connections; Stop closes all of them (their server threads then end)
    // and stops the watch until the next Start.
    void Start(std::chrono::milliseconds idleTimeout);
    void Stop();

    // A request of the connection is being answered from Begins until Ends.
    void RequestBegins(const SSL* ssl);
    void RequestEnds(const SSL* ssl);

    [[nodiscard]] TCounts Counts() const;
    void ClearCounts();

private:
    struct TConnection {
        int number = 0;
        int socket = -1;
        int requests = 0;
        int answering = 0; // requests being answered
        bool handshakeCounted = false;
        std::chrono::steady_clock::time_point idleSince;
        bool closedForIdleness = false;
    };

    static void OnInfo(const SSL* ssl, int where, int result);
    static void OnFree(void* parent, void* pointer, CRYPTO_EX_DATA* data, int index, long argument,
                       void* argumentPointer);
    static int ContextIndex();
    static int ConnectionIndex();
    void Opened(const SSL* ssl);
    void HandshakeDone(const SSL* ssl);
    void Freed(const SSL* ssl);
    void Watching();

    const std::function<void(const std::string&)> fLog;
    mutable std::mutex fMutex; // guards everything below
    std::condition_variable fWake;
    std::map<const SSL*, TConnection> fOpen;
    TCounts fCounts;
    int fNumbered = 0;
    bool fStopping = true;
    std::chrono::milliseconds fIdleTimeout{0};
    std::thread fWatch;
};
