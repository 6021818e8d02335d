#pragma once

#include "TKelvoScenario.h"
#include "TKelvoSimConnections.h"
#include "TKelvoSimProtocol.h"
#include "TKelvoSimRequest.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
class Request;
class Response;
} // namespace httplib

class TKelvoSimFileServer;
class TKelvoSimState;
struct TKelvoSimExchange;

enum class TKelvoSimEdition { CZ, SK };

// How long the server keeps a connection, nginx's defaults unless changed: at most maxRequests
// requests (the last reply says "Connection: close"), and closed after idleTimeout of idleness
// (TKelvoSimConnections).
struct TKelvoSimKeepAlive {
    int maxRequests = 1000;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(75);
};

// A small HTTPS server that speaks the Kelvo server's protocol from a scenario: both
// editions' session start paths, the two service calls under the API address it returns,
// and the installation files. It listens on 127.0.0.1 only, with a certificate from its own
// CA (TKelvoSimCertificates), checks every request strictly and logs each one with the
// passwords masked.
//
// This class holds the connections: TLS, the listening thread and the server's own threads,
// keep-alive (TKelvoSimConnections) and stopping. It hands each request by its path to the protocol's calls
// (TKelvoSimProtocol) or to the file serving (TKelvoSimFileServer); what their threads
// share lives in TKelvoSimState.
class TKelvoSimulator final {
public:
    // The certificates live in certFolder (made when missing, reused when valid).
    TKelvoSimulator(TKelvoScenario scenario, std::filesystem::path certFolder);
    ~TKelvoSimulator();
    TKelvoSimulator(const TKelvoSimulator&) = delete;
    TKelvoSimulator& operator=(const TKelvoSimulator&) = delete;

    // Binds 127.0.0.1 on the port (0: a free one) and serves on background threads until
    // Stop. Throws std::runtime_error when the certificates or the port cannot be had.
    void Start(int port = 0);
    // Ends transfers in progress, stops listening and waits for the server's threads.
    void Stop();
    [[nodiscard]] bool IsRunning() const;

    [[nodiscard]] int Port() const;
    [[nodiscard]] std::string Origin() const; // https://127.0.0.1:<port>
    [[nodiscard]] std::string StartSessionUrl(TKelvoSimEdition edition) const;
    [[nodiscard]] std::string ApiBaseUrl() const; // what a session start returns
    // The CA a client must trust; known before Start, written by it.
    [[nodiscard]] std::filesystem::path CaFilePath() const;
    [[nodiscard]] bool CertificatesReused() const;

    // Takes effect with the next Start.
    void SetKeepAlive(TKelvoSimKeepAlive keepAlive);
    // The connections accepted and their TLS handshakes, full or resumed, since the start or
    // the last ClearRequests.
    [[nodiscard]] TKelvoSimConnections::TCounts ConnectionCounts() const;

    // Replaces the scenario for the following requests; the counts of the faults' "times"
    // start again.
    void SetScenario(TKelvoScenario scenario);
    [[nodiscard]] std::shared_ptr<const TKelvoScenario> Scenario() const;

    [[nodiscard]] std::vector<TKelvoSimRequest> Requests() const;
    void ClearRequests();

    // Where the one-line request log goes; standard error by default, nothing when empty.
    // Called from the server's threads one line at a time, also during Stop; it must not
    // call back into the simulator.
    void SetLogSink(std::function<void(const std::string& line)> sink);

    static constexpr std::string_view kStartSessionPathCZ = TKelvoSimProtocol::kStartSessionPathCZ;
    static constexpr std::string_view kStartSessionPathSK = TKelvoSimProtocol::kStartSessionPathSK;

private:
    // Hand each request to the protocol's calls or to the file serving by its path, and
    // record it.
    void HandlePost(const httplib::Request& request, httplib::Response& response);
    void HandleGet(const httplib::Request& request, httplib::Response& response);
    void Finish(TKelvoSimExchange& exchange);

    std::filesystem::path fCertFolder;
    bool fCertificatesReused = false;
    std::unique_ptr<TKelvoSimState> fState;
    std::unique_ptr<TKelvoSimProtocol> fProtocol;
    std::unique_ptr<TKelvoSimFileServer> fFiles;
    std::unique_ptr<TKelvoSimConnections> fConnections;
    TKelvoSimKeepAlive fKeepAlive;
    std::unique_ptr<httplib::Server> fServer;
    std::thread fThread;
    int fPort = 0;
    std::atomic<bool> fListenEnded = false;
};
