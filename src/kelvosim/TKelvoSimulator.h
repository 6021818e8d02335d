#pragma once

#include "TKelvoScenario.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
class Request;
class Response;
} // namespace httplib

enum class TKelvoSimEdition { CZ, SK };

// One request as the simulator saw it, with any password masked.
struct TKelvoSimRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string accept;
    std::string body; // the JSON body with passwords masked, or a note that it was not JSON
    int status = 0;
    std::string outcome; // what the server made of it: a fault, a refusal and its reason
};

// A small HTTPS server that speaks the Kelvo server's protocol from a scenario: both
// editions' session start paths, the two service calls under the API address it returns,
// and the installation files. It listens on 127.0.0.1 only, with a certificate from its own
// CA (TKelvoSimCertificates), checks every request strictly and logs each one with the
// passwords masked.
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

    static constexpr std::string_view kStartSessionPathCZ = "/installgate/iginfo/StartSession";
    static constexpr std::string_view kStartSessionPathSK = "/sk/installgate/iginfo/StartSession";

private:
    struct TExchange;

    void HandlePost(const httplib::Request& request, httplib::Response& response);
    void HandleGet(const httplib::Request& request, httplib::Response& response);
    void StartSession(TExchange& exchange, TKelvoSimEdition edition);
    void GetProducts(TExchange& exchange);
    void PrepareProductDownload(TExchange& exchange);
    void ServeFile(TExchange& exchange, std::string_view path);
    // Whether this response of the file is cut, counting the cuts of the current scenario.
    bool CutsThisTime(const TExchange& exchange, const TKelvoSimFile& file);
    // Applies a fault unless its times are used up; true when it replaced the reply.
    bool ApplyFault(TExchange& exchange, const TKelvoSimFault& fault);
    bool SleepUnlessStopping(int milliseconds);
    void Finish(TExchange& exchange);
    void Log(const std::string& line);

    std::filesystem::path fCertFolder;
    bool fCertificatesReused = false;
    std::unique_ptr<httplib::Server> fServer;
    std::thread fThread;
    int fPort = 0;
    std::atomic<bool> fListenEnded = false;

    mutable std::mutex fMutex; // guards everything below
    std::shared_ptr<const TKelvoScenario> fScenario;
    std::map<const TKelvoSimFault*, int> fFaultUses;
    std::map<const TKelvoSimFile*, int> fCutUses;
    std::vector<TKelvoSimRequest> fRequests;
    std::function<void(const std::string&)> fLogSink;
    std::atomic<bool> fStopping = false; // set under fMutex, so that waiting transfers wake
    std::condition_variable fStopSignal;
};
