#include "TKelvoSimulator.h"

#include "TKelvoSimCertificates.h"
#include "TKelvoSimExchange.h"
#include "TKelvoSimFileServer.h"
#include "TKelvoSimProtocol.h"
#include "TKelvoSimState.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <sys/socket.h>

#include <httplib.h>
#include <openssl/ssl.h>

using namespace std::chrono_literals;

// The protocol, the file server and the watcher's log callback all refer to the state object
// created here, through a reference or a raw pointer.
TKelvoSimulator::TKelvoSimulator(TKelvoScenario scenario, std::filesystem::path certFolder)
    : fCertFolder(std::move(certFolder))
    , fState(std::make_unique<TKelvoSimState>(std::move(scenario)))
    , fProtocol(std::make_unique<TKelvoSimProtocol>(*fState))
    , fFiles(std::make_unique<TKelvoSimFileServer>(*fState))
    , fConnections(std::make_unique<TKelvoSimConnections>(
          [state = fState.get()](const std::string& line) { state->Log(line); })) {}

// Stopping joins the listening thread before the members go away; destroying a still joinable
// std::thread would terminate the program.
TKelvoSimulator::~TKelvoSimulator() {
    Stop();
}

void TKelvoSimulator::Start(int port) {
    if (fServer)
        throw std::logic_error("The Kelvo simulator is already running");
    const auto certificates = TKelvoSimCertificates::Ensure(fCertFolder);
    fCertificatesReused = certificates.reused;

    // If any step fails, the chain returns false and is_valid reports it below.
    auto server = std::make_unique<httplib::SSLServer>([&certificates, this](SSL_CTX& context) {
        // The client's side demands TLS 1.2 or newer too; older versions are not safe.
        return SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
               SSL_CTX_use_certificate_chain_file(&context, certificates.certFile.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(&context, certificates.keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(&context) == 1 && fConnections->Watch(context);
    });
    if (!server->is_valid())
        throw std::runtime_error("Cannot set up TLS with the certificate in " + fCertFolder.string());

    // The library's default adds SO_REUSEPORT, which lets a second server share a busy port
    // and take part of its connections; a port in use must be an error instead.
    server->set_socket_options([](int socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    });
    // Headers and body leave in separate writes; with Nagle's algorithm the body would wait for
    // the client's delayed acknowledgement, some 40 ms on every reply.
    server->set_tcp_nodelay(true);
    // Request bodies larger than 1 MiB are turned away by the library before a handler sees them.
    server->set_payload_max_length(std::size_t{1024} * 1024);
    // The idle time-out is the watcher's, which counts it from when the last reply has arrived;
    // the library's own, counted from when a reply was handed to the socket, comes later.
    server->set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, fKeepAlive.maxRequests)));
    server->set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(fKeepAlive.idleTimeout).count() + 60);
    server->set_write_timeout(60);
    // Every path reaches one handler per method; the handler itself tells calls, files and unknown
    // paths apart.
    server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        HandlePost(request, response);
    });
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        HandleGet(request, response);
    });
    // A throw that is not a std::exception is logged as "unknown exception". Either way the client
    // gets a 500 page.
    server->set_exception_handler([this](const httplib::Request& request, httplib::Response& response,
                                         const std::exception_ptr& error) {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
        fState->Log("kelvo-sim: " + request.method + " " + request.path + " failed: " + what);
        response.status = 500;
        response.set_content(KelvoSimStatusPage(500), "text/html; charset=utf-8");
    });

    // Port 0 lets the system choose a free port, which is then read back into fPort.
    if (port == 0) {
        fPort = server->bind_to_any_port("127.0.0.1");
        if (fPort <= 0)
            throw std::runtime_error("Cannot listen on 127.0.0.1");
    } else {
        if (!server->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("Cannot listen on 127.0.0.1:" + std::to_string(port));
        fPort = port;
    }
    // A previous Stop left the flag set; without clearing it, every delay and stall would end at
    // once.
    fState->SetStopping(false);
    fConnections->Start(fKeepAlive.idleTimeout);
    // The thread uses this raw pointer rather than fServer, which Stop resets only after joining
    // the thread.
    httplib::Server* listening = server.get();
    fServer = std::move(server);
    fListenEnded = false;
    fThread = std::thread([this, listening] {
        listening->listen_after_bind();
        fListenEnded = true;
    });
    // Waits until the server runs or the listen call has already returned. The second case means
    // serving failed, and Stop cleans up before the error is thrown.
    while (!fServer->is_running() && !fListenEnded)
        std::this_thread::sleep_for(1ms);
    if (fListenEnded) {
        Stop();
        throw std::runtime_error("Cannot serve on 127.0.0.1:" + std::to_string(fPort));
    }
}

void TKelvoSimulator::Stop() {
    if (!fServer)
        return;
    // The stop flag goes first, so delayed replies and stalled transfers end and their handlers
    // return. Only then are the watcher and the server stopped and the thread joined.
    fState->SetStopping(true);
    fConnections->Stop();
    fServer->stop();
    if (fThread.joinable())
        fThread.join();
    fServer.reset();
}

bool TKelvoSimulator::IsRunning() const {
    return fServer && fServer->is_running();
}

int TKelvoSimulator::Port() const {
    return fPort;
}

std::string TKelvoSimulator::Origin() const {
    return "https://127.0.0.1:" + std::to_string(fPort);
}

std::string TKelvoSimulator::StartSessionUrl(TKelvoSimEdition edition) const {
    return Origin() +
           std::string(edition == TKelvoSimEdition::CZ ? kStartSessionPathCZ : kStartSessionPathSK);
}

std::string TKelvoSimulator::ApiBaseUrl() const {
    return Origin() + Scenario()->apiPath;
}

std::filesystem::path TKelvoSimulator::CaFilePath() const {
    return fCertFolder / "ca.pem";
}

bool TKelvoSimulator::CertificatesReused() const {
    return fCertificatesReused;
}

// The values are read only in Start, so they take effect from the next Start.
void TKelvoSimulator::SetKeepAlive(TKelvoSimKeepAlive keepAlive) {
    fKeepAlive = keepAlive;
}

TKelvoSimConnections::TCounts TKelvoSimulator::ConnectionCounts() const {
    return fConnections->Counts();
}

void TKelvoSimulator::SetScenario(TKelvoScenario scenario) {
    fState->SetScenario(std::move(scenario));
}

std::shared_ptr<const TKelvoScenario> TKelvoSimulator::Scenario() const {
    return fState->Scenario();
}

std::vector<TKelvoSimRequest> TKelvoSimulator::Requests() const {
    return fState->Requests();
}

// Clearing the request list also resets the watcher's connection counts.
void TKelvoSimulator::ClearRequests() {
    fState->ClearRequests();
    fConnections->ClearCounts();
}

void TKelvoSimulator::SetLogSink(std::function<void(const std::string&)> sink) {
    fState->SetLogSink(std::move(sink));
}

void TKelvoSimulator::HandlePost(const httplib::Request& request, httplib::Response& response) {
    fConnections->RequestBegins(request.ssl);
    // The scenario is taken once per request, so a SetScenario meanwhile does not change this
    // answer, and any fault it hits applies without being counted.
    TKelvoSimExchange exchange{request, response, Scenario(), Origin(), {}};
    auto& record = exchange.record;
    record.method = request.method;
    record.path = request.path;
    record.contentType = request.get_header_value("Content-Type");
    record.accept = request.get_header_value("Accept");
    record.body = KelvoSimLoggableBody(request.body);

    if (TKelvoSimProtocol::Answers(request.path, *exchange.scenario)) {
        fProtocol->Serve(exchange);
    } else if (TKelvoSimFileServer::Answers(request.path)) {
        response.set_header("Allow", "GET");
        exchange.ReplyPage(405, KelvoSimStatusPage(405));
    } else {
        exchange.ReplyPage(404, KelvoSimStatusPage(404));
    }
    Finish(exchange);
}

void TKelvoSimulator::HandleGet(const httplib::Request& request, httplib::Response& response) {
    fConnections->RequestBegins(request.ssl);
    TKelvoSimExchange exchange{request, response, Scenario(), Origin(), {}};
    exchange.record.method = request.method;
    exchange.record.path = request.path;
    // A GET records neither content type nor body.
    exchange.record.accept = request.get_header_value("Accept");
    if (TKelvoSimFileServer::Answers(request.path)) {
        fFiles->Serve(exchange);
    } else if (TKelvoSimProtocol::Answers(request.path, *exchange.scenario)) {
        response.set_header("Allow", "POST");
        exchange.ReplyPage(405, KelvoSimStatusPage(405));
    } else {
        exchange.ReplyPage(404, KelvoSimStatusPage(404));
    }
    Finish(exchange);
}

void TKelvoSimulator::Finish(TKelvoSimExchange& exchange) {
    // The status is recorded before a streamed body is written, so a transfer that is later cut or
    // stalled is still listed with that status.
    exchange.record.status = exchange.response.status;
    fState->Record(std::move(exchange.record));
    // A body from a provider is written after the handler, a stall or a slow rate included; the
    // request ends when the library releases the provider.
    httplib::Response& response = exchange.response;
    const SSL* ssl = exchange.request.ssl;
    // For a streamed body, the end of the request is reported from the releaser, after any
    // releaser already set there has run.
    if (response.content_provider_) {
        response.content_provider_resource_releaser_ =
            [connections = fConnections.get(), ssl,
             released = std::move(response.content_provider_resource_releaser_)](bool success) {
                if (released)
                    released(success);
                connections->RequestEnds(ssl);
            };
    } else {
        fConnections->RequestEnds(ssl);
    }
}
