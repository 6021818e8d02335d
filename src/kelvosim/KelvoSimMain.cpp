// kelvo-sim: the simulated Kelvo server as a program, for trying the wizard without the
// maker's servers. See docs/kelvo-sim.md.
#include "TKelvoSimulator.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string_view>

namespace {

// Printed to standard output on --help and to standard error after every usage error.
constexpr std::string_view kUsage =
    "Usage: kelvo-sim [--scenario FILE] [--port N] [--cert-dir DIR]\n"
    "                 [--keepalive-requests N] [--keepalive-timeout SECONDS] [--help]\n"
    "\n"
    "Serves the Kelvo server's protocol over HTTPS on 127.0.0.1 from a scenario.\n"
    "\n"
    "  --scenario FILE  the scenario to serve (default: the built-in demo scenario)\n"
    "  --port N         the port to listen on (default: 0, a free port)\n"
    "  --cert-dir DIR   where the CA and the server certificate are kept\n"
    "                   (default: $XDG_CACHE_HOME/kelvo-sim or ~/.cache/kelvo-sim)\n"
    "  --keepalive-requests N\n"
    "                   requests a connection serves before it is closed (default: 1000;\n"
    "                   1 closes every connection after its reply)\n"
    "  --keepalive-timeout SECONDS\n"
    "                   how long an idle connection is kept (default: 75)\n"
    "  --help           show this text\n"
    "\n"
    "Stops on SIGINT (Ctrl+C) or SIGTERM. Requests are logged to standard error with\n"
    "passwords masked, and each connection's opening (with its kind of TLS handshake)\n"
    "and closing.\n";

// Filled by ReadOptions. An empty scenario means the built-in demo, port 0 lets the simulator take
// a free port, and certFolder starts as DefaultCertFolder().
struct TOptions {
    std::optional<std::filesystem::path> scenario;
    int port = 0;
    std::filesystem::path certFolder;
    TKelvoSimKeepAlive keepAlive;
};

// XDG_CACHE_HOME counts only when it holds an absolute path (one beginning with '/'). Otherwise
// HOME/.cache is used, and without a non-empty HOME the system's temporary folder.
std::filesystem::path DefaultCertFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::filesystem::path(cache) / "kelvo-sim";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "kelvo-sim";
    return std::filesystem::temp_directory_path() / "kelvo-sim";
}

// Exit status 2 marks a usage error; main uses the same status for a scenario that cannot be read.
[[noreturn]] void FailUsage(const std::string& message) {
    std::cerr << "kelvo-sim: " << message << "\n\n" << kUsage;
    std::exit(2);
}

// Accepts only a whole decimal number within [least, most]. "80x" fails because from_chars stops
// before the x, "+80" fails because from_chars takes no plus sign, and "70000" for --port fails
// the range.
int NumberOf(std::string_view option, std::string_view value, int least, int most) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < least || number > most)
        FailUsage(std::string(option) + " needs a number from " + std::to_string(least) + " to " +
                  std::to_string(most) + ", not \"" + std::string(value) + "\"");
    return number;
}

TOptions ReadOptions(int argc, char* argv[]) {
    TOptions options;
    options.certFolder = DefaultCertFolder();
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        // Every option except --help takes the next argument as its value. Checking the name first
        // reports an unknown option as unknown, not as one lacking a value.
        if (option != "--scenario" && option != "--port" && option != "--cert-dir" &&
            option != "--keepalive-requests" && option != "--keepalive-timeout")
            FailUsage("unknown option \"" + std::string(option) + "\"");
        if (i + 1 >= argc)
            FailUsage(std::string(option) + " needs a value");
        // The value is consumed as it stands, even when it looks like an option: "--scenario
        // --port" reads a scenario file named "--port".
        const std::string_view value = argv[++i];
        if (option == "--scenario") {
            options.scenario = value;
        } else if (option == "--cert-dir") {
            if (value.empty())
                FailUsage("--cert-dir needs a folder");
            options.certFolder = value;
        } else if (option == "--keepalive-requests") {
            options.keepAlive.maxRequests = NumberOf(option, value, 1, 1000000);
        } else if (option == "--keepalive-timeout") {
            options.keepAlive.idleTimeout = std::chrono::seconds(NumberOf(option, value, 1, 86400));
        } else {
            options.port = NumberOf(option, value, 0, 65535);
        }
    }
    return options;
}

} // namespace

// Exit statuses: 0 after a stop by signal, 1 when the server cannot start, and 2 for a usage or
// scenario error.
int main(int argc, char* argv[]) {
    const TOptions options = ReadOptions(argc, argv);

    // The scenario is read before any signal or network setup. Its error text already names the
    // file and the place in it.
    TKelvoScenario scenario;
    try {
        scenario = options.scenario ? TKelvoScenario::FromFile(*options.scenario) : TKelvoScenario::Demo();
    } catch (const std::exception& error) {
        std::cerr << "kelvo-sim: " << error.what() << "\n";
        return 2;
    }
    // The user list is built now because the scenario is moved into the simulator below and is not
    // read again here.
    std::vector<std::string> users;
    for (const auto& company : scenario.companies) {
        for (const auto& login : company.logins)
            users.push_back(login.userId + " (" + company.DisplayName() + ")");
    }

    // The signals are taken by sigwait below; blocked before the server's threads start,
    // so that none of them is interrupted instead.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the client has closed would raise SIGPIPE and end the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    TKelvoSimulator simulator(std::move(scenario), options.certFolder);
    // Keep-alive limits are set before Start, which opens the listening port.
    simulator.SetKeepAlive(options.keepAlive);
    try {
        simulator.Start(options.port);
    } catch (const std::exception& error) {
        std::cerr << "kelvo-sim: " << error.what() << "\n";
        return 1;
    }

    // Every address is printed only after Start succeeds, so with port 0 the origin shows the port
    // actually chosen.
    std::cout << "Kelvo simulator: " << simulator.Origin() << "\n"
              << "Scenario: "
              << (options.scenario ? options.scenario->string() : std::string("built-in demo")) << "\n"
              << "Start session CZ: " << simulator.StartSessionUrl(TKelvoSimEdition::CZ) << "\n"
              << "Start session SK: " << simulator.StartSessionUrl(TKelvoSimEdition::SK) << "\n"
              << "API address: " << simulator.ApiBaseUrl() << "\n"
              << "CA file: " << simulator.CaFilePath().string() << "\n"
              << "Certificates: " << (simulator.CertificatesReused() ? "reused" : "generated") << "\n";
    for (const auto& user : users)
        std::cout << "User: " << user << "\n";
    // std::endl flushes standard output, so a script waiting for the "Ready" line sees it
    // immediately.
    std::cout << "Ready; stop with Ctrl+C." << std::endl;

    int received = 0;
    // Waits for SIGINT or SIGTERM. Because both are blocked, they stay pending for this call
    // instead of running a handler, and the one taken is stored in received.
    sigwait(&stopSignals, &received);
    std::cerr << "kelvo-sim: stopping on " << (received == SIGINT ? "SIGINT" : "SIGTERM") << std::endl;
    // Stop runs on the main thread once a signal has arrived; only then is "Stopped." printed and
    // 0 returned.
    simulator.Stop();
    std::cout << "Stopped." << std::endl;
    return 0;
}
