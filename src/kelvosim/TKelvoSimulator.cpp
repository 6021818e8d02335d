#include "TKelvoSimulator.h"

#include "TKelvoSimCertificates.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <sys/socket.h>

#include <httplib.h>
#include <openssl/ssl.h>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kFilesPrefix = "/files/";
constexpr std::string_view kHopPrefix = "/hop/";
constexpr std::size_t kChunkSize = 64 * 1024;
// Every file has this date: its bytes never change.
constexpr std::string_view kLastModified = "Wed, 01 Jan 2025 00:00:00 GMT";

std::string_view ReasonPhrase(int status) {
    switch (status) {
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 407:
        return "Proxy Authentication Required";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Error";
    }
}

// What a web server or gateway in front of the Kelvo server shows for a failed request.
std::string StatusPage(int status) {
    const std::string title = std::to_string(status) + " " + std::string(ReasonPhrase(status));
    return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title +
           "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
}

// A page a misconfigured proxy or a maintenance screen answers with, status 200.
constexpr std::string_view kMaintenancePage =
    "<!DOCTYPE html>\r\n<html lang=\"cs\">\r\n<head><meta charset=\"utf-8\">"
    "<title>Údržba systému</title></head>\r\n<body>\r\n<h1>Probíhá údržba systému</h1>\r\n"
    "<p>Služba je dočasně nedostupná. Zkuste to prosím za několik minut.</p>\r\n</body>\r\n</html>\r\n";

std::string PercentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

// Replaces the value of every member named Password (in any letter case) by one asterisk
// per character, as the client's own log shows passwords.
void MaskPasswords(ordered_json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            std::string lower = key;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (lower == "password")
                member = member.is_string() ? std::string(member.get_ref<const std::string&>().size(), '*')
                                            : std::string("<masked>");
            else
                MaskPasswords(member);
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            MaskPasswords(item);
    }
}

// The body for the log and the request list. A body that is not JSON is not shown at all:
// it may hold a password that cannot be found and masked.
std::string LoggableBody(const std::string& body) {
    if (body.empty())
        return {};
    try {
        auto document = ordered_json::parse(body);
        MaskPasswords(document);
        return document.dump();
    } catch (const ordered_json::exception&) {
        return "<" + std::to_string(body.size()) + " bytes, not JSON>";
    }
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text.empty() ? std::string("none") : text;
}

// Thrown by the request checks; the message says what is wrong for the 400 reply.
struct EBadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The members must be exactly these, in this order, as the protocol lists them.
void RequireMembers(const ordered_json& object, std::string_view what,
                    const std::vector<std::string>& expected) {
    if (!object.is_object())
        throw EBadRequest(std::string(what) + " must be a JSON object");
    std::vector<std::string> actual;
    for (const auto& [key, value] : object.items())
        actual.push_back(key);
    if (actual != expected)
        throw EBadRequest(std::string(what) + " must have the members " + Joined(expected) +
                          " in this order, not " + Joined(actual));
}

const std::string& RequireString(const ordered_json& object, std::string_view member) {
    const auto& value = object.at(member);
    if (!value.is_string())
        throw EBadRequest("\"" + std::string(member) + "\" must be a string, not " + value.type_name());
    return value.get_ref<const std::string&>();
}

void RequireEditionName(const ordered_json& object, std::string_view member) {
    const auto& text = RequireString(object, member);
    if (text != "CZ" && text != "SK")
        throw EBadRequest("\"" + std::string(member) + "\" must be \"CZ\" or \"SK\", not \"" + text + "\"");
}

void RequireClient(const ordered_json& body) {
    const auto& client = body.at("Client");
    RequireMembers(client, "\"Client\"", {"Version", "Language"});
    // Major, then minor, release and build with at least 2, 3 and 4 digits.
    static const std::regex versionPattern(R"(\d+\.\d{2,}\.\d{3,}\.\d{4,})");
    const auto& version = RequireString(client, "Version");
    if (!std::regex_match(version, versionPattern))
        throw EBadRequest("\"Version\" must look like 1.01.000.0630, not \"" + version + "\"");
    RequireEditionName(client, "Language");
}

void RequireAuthorization(const ordered_json& body) {
    const auto& authorization = body.at("Authorization");
    RequireMembers(authorization, "\"Authorization\"", {"UserId", "Password"});
    RequireString(authorization, "UserId");
    RequireString(authorization, "Password");
}

bool IsJsonContentType(const std::string& contentType) {
    std::string lower = contentType;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    lower.erase(std::remove(lower.begin(), lower.end(), ' '), lower.end());
    return lower == "application/json" || lower == "application/json;charset=utf-8";
}

// A strong validator of the file's bytes: they follow from its seed (or text) and size alone.
std::string FileETag(const TKelvoSimFile& file) {
    const std::uint64_t tag = file.text ? std::hash<std::string>{}(*file.text) : file.seed;
    char text[48];
    std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(tag),
                  static_cast<unsigned long long>(file.size));
    return text;
}

} // namespace

struct TKelvoSimulator::TExchange {
    const httplib::Request& request;
    httplib::Response& response;
    std::shared_ptr<const TKelvoScenario> scenario;
    TKelvoSimRequest record;
    ordered_json body;

    void Reply(const ordered_json& reply, int status = 200) {
        response.status = status;
        // A refusal may quote a header with bytes that are not UTF-8; they must not end the reply.
        response.set_content(reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                             std::string(kJsonType));
    }
    void ReplyError(std::string_view identifier, std::string_view message, int status = 200) {
        ordered_json error = ordered_json::object();
        error["Identifier"] = identifier;
        error["Message"] = message;
        Reply(ordered_json{{"Error", error}}, status);
        record.outcome = std::string(identifier);
    }
    void ReplyPage(int status, std::string_view html) {
        response.status = status;
        response.set_content(std::string(html), "text/html; charset=utf-8");
    }
};

TKelvoSimulator::TKelvoSimulator(TKelvoScenario scenario, std::filesystem::path certFolder)
    : fCertFolder(std::move(certFolder))
    , fScenario(std::make_shared<const TKelvoScenario>(std::move(scenario)))
    , fLogSink([](const std::string& line) { std::cerr << line << std::endl; }) {}

TKelvoSimulator::~TKelvoSimulator() {
    Stop();
}

void TKelvoSimulator::Start(int port) {
    if (fServer)
        throw std::logic_error("The Kelvo simulator is already running");
    const auto certificates = TKelvoSimCertificates::Ensure(fCertFolder);
    fCertificatesReused = certificates.reused;

    auto server = std::make_unique<httplib::SSLServer>([&certificates](SSL_CTX& context) {
        // The client's side demands TLS 1.2 or newer too; older versions are not safe.
        return SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
               SSL_CTX_use_certificate_chain_file(&context, certificates.certFile.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(&context, certificates.keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(&context) == 1;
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
    server->set_payload_max_length(1024 * 1024);
    // Short enough that Stop does not wait long for an idle connection of a client.
    server->set_keep_alive_timeout(1);
    server->set_write_timeout(60);
    server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        HandlePost(request, response);
    });
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        HandleGet(request, response);
    });
    server->set_exception_handler(
        [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                what = exception.what();
            } catch (...) {
            }
            Log("kelvo-sim: " + request.method + " " + request.path + " failed: " + what);
            response.status = 500;
            response.set_content(StatusPage(500), "text/html; charset=utf-8");
        });

    if (port == 0) {
        fPort = server->bind_to_any_port("127.0.0.1");
        if (fPort <= 0)
            throw std::runtime_error("Cannot listen on 127.0.0.1");
    } else {
        if (!server->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("Cannot listen on 127.0.0.1:" + std::to_string(port));
        fPort = port;
    }
    {
        std::lock_guard lock(fMutex);
        fStopping = false;
    }
    httplib::Server* listening = server.get();
    fServer = std::move(server);
    fListenEnded = false;
    fThread = std::thread([this, listening] {
        listening->listen_after_bind();
        fListenEnded = true;
    });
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
    {
        std::lock_guard lock(fMutex);
        fStopping = true;
    }
    fStopSignal.notify_all();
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

void TKelvoSimulator::SetScenario(TKelvoScenario scenario) {
    auto replacement = std::make_shared<const TKelvoScenario>(std::move(scenario));
    std::lock_guard lock(fMutex);
    fScenario = std::move(replacement);
    fFaultUses.clear();
    fCutUses.clear();
}

std::shared_ptr<const TKelvoScenario> TKelvoSimulator::Scenario() const {
    std::lock_guard lock(fMutex);
    return fScenario;
}

std::vector<TKelvoSimRequest> TKelvoSimulator::Requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
}

void TKelvoSimulator::ClearRequests() {
    std::lock_guard lock(fMutex);
    fRequests.clear();
}

void TKelvoSimulator::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(fMutex);
    fLogSink = std::move(sink);
}

void TKelvoSimulator::Log(const std::string& line) {
    // Paths and quoted values come from the client: control characters in them must not
    // reach a terminal.
    std::string printable = line;
    std::replace_if(
        printable.begin(), printable.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '?');
    std::lock_guard lock(fMutex);
    if (fLogSink)
        fLogSink(printable);
}

bool TKelvoSimulator::SleepUnlessStopping(int milliseconds) {
    std::unique_lock lock(fMutex);
    return !fStopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return fStopping.load(); });
}

void TKelvoSimulator::Finish(TExchange& exchange) {
    exchange.record.status = exchange.response.status;
    std::string line = "kelvo-sim: " + exchange.record.method + " " + exchange.record.path + " -> " +
                       std::to_string(exchange.record.status);
    if (!exchange.record.outcome.empty())
        line += " (" + exchange.record.outcome + ")";
    if (!exchange.record.body.empty())
        line += " " + exchange.record.body;
    Log(line);
    std::lock_guard lock(fMutex);
    fRequests.push_back(std::move(exchange.record));
}

bool TKelvoSimulator::CutsThisTime(const TExchange& exchange, const TKelvoSimFile& file) {
    if (file.cutTimes < 0)
        return true;
    std::lock_guard lock(fMutex);
    return exchange.scenario != fScenario || fCutUses[&file]++ < file.cutTimes;
}

bool TKelvoSimulator::ApplyFault(TExchange& exchange, const TKelvoSimFault& fault) {
    if (fault.times >= 0) {
        std::lock_guard lock(fMutex);
        // Counts belong to the current scenario; a request still served from a replaced one
        // is answered by its fault without counting.
        if (exchange.scenario == fScenario && fFaultUses[&fault]++ >= fault.times)
            return false;
    }
    if (fault.delayMs > 0 && !SleepUnlessStopping(fault.delayMs)) {
        exchange.ReplyPage(503, StatusPage(503));
        exchange.record.outcome = "stopped while delaying";
        return true;
    }
    if (!fault.ReplacesReply())
        return false;
    exchange.response.status = fault.status;
    if (fault.location)
        exchange.response.set_header("Location", fault.location->starts_with('/') ? Origin() + *fault.location
                                                                                  : *fault.location);
    if (fault.error) {
        exchange.Reply(ordered_json{{"Error", *fault.error}}, fault.status);
    } else if (fault.reply) {
        exchange.Reply(*fault.reply, fault.status);
    } else if (fault.html) {
        exchange.ReplyPage(fault.status, kMaintenancePage);
    } else if (fault.body) {
        exchange.response.set_content(*fault.body, fault.contentType);
    } else {
        exchange.ReplyPage(fault.status, StatusPage(fault.status));
    }
    exchange.record.outcome = "fault";
    if (fault.error) {
        const auto identifier = fault.error->find("Identifier");
        if (identifier != fault.error->end() && identifier->is_string())
            exchange.record.outcome += " " + identifier->get<std::string>();
    }
    return true;
}

void TKelvoSimulator::HandlePost(const httplib::Request& request, httplib::Response& response) {
    TExchange exchange{request, response, Scenario(), {}, {}};
    auto& record = exchange.record;
    record.method = request.method;
    record.path = request.path;
    record.contentType = request.get_header_value("Content-Type");
    record.accept = request.get_header_value("Accept");
    record.body = LoggableBody(request.body);

    const std::string& path = request.path;
    const std::string& apiPath = exchange.scenario->apiPath;
    try {
        if (path == kStartSessionPathCZ)
            StartSession(exchange, TKelvoSimEdition::CZ);
        else if (path == kStartSessionPathSK)
            StartSession(exchange, TKelvoSimEdition::SK);
        else if (path == apiPath + "/GetProducts")
            GetProducts(exchange);
        else if (path == apiPath + "/PrepareProductDownload")
            PrepareProductDownload(exchange);
        else if (path.starts_with(kFilesPrefix) || path.starts_with(kHopPrefix)) {
            response.set_header("Allow", "GET");
            exchange.ReplyPage(405, StatusPage(405));
        } else {
            exchange.ReplyPage(404, StatusPage(404));
        }
    } catch (const EBadRequest& error) {
        exchange.ReplyError("BadRequest", error.what(), 400);
        record.outcome = std::string("refused: ") + error.what();
    }
    Finish(exchange);
}

namespace {

// Parses and checks a request body: JSON in UTF-8 without byte-order mark, an object with
// exactly the members of the call in their order.
ordered_json ReadRequestBody(const httplib::Request& request, const std::vector<std::string>& members) {
    if (!IsJsonContentType(request.get_header_value("Content-Type")))
        throw EBadRequest("Content-Type must be application/json, not \"" +
                          request.get_header_value("Content-Type") + "\"");
    if (request.body.starts_with("\xEF\xBB\xBF"))
        throw EBadRequest("the body must not begin with a byte-order mark");
    ordered_json body;
    try {
        body = ordered_json::parse(request.body);
    } catch (const ordered_json::parse_error&) {
        throw EBadRequest("the body is not JSON in UTF-8");
    }
    RequireMembers(body, "the body", members);
    RequireClient(body);
    return body;
}

} // namespace

void TKelvoSimulator::StartSession(TExchange& exchange, TKelvoSimEdition edition) {
    exchange.body = ReadRequestBody(exchange.request, {"Client", "SourceKelvo"});
    RequireEditionName(exchange.body, "SourceKelvo");
    const auto& sourceKelvo = exchange.body["SourceKelvo"].get_ref<const std::string&>();
    if (sourceKelvo != (edition == TKelvoSimEdition::CZ ? "CZ" : "SK"))
        exchange.record.outcome = "SourceKelvo " + sourceKelvo + " at the other edition's address";

    const auto fault = exchange.scenario->faults.find(TKelvoSimCall::StartSession);
    if (fault != exchange.scenario->faults.end() && ApplyFault(exchange, fault->second))
        return;
    exchange.Reply(ordered_json{{"ApiBaseUrl", Origin() + exchange.scenario->apiPath}});
}

void TKelvoSimulator::GetProducts(TExchange& exchange) {
    exchange.body = ReadRequestBody(exchange.request, {"Client", "Authorization"});
    RequireAuthorization(exchange.body);

    const auto fault = exchange.scenario->faults.find(TKelvoSimCall::GetProducts);
    if (fault != exchange.scenario->faults.end() && ApplyFault(exchange, fault->second))
        return;
    const auto& authorization = exchange.body["Authorization"];
    const auto* company =
        exchange.scenario->FindCompany(authorization["UserId"].get_ref<const std::string&>(),
                                       authorization["Password"].get_ref<const std::string&>());
    if (!company) {
        exchange.ReplyError("AccessDenied", "Nesprávné ID uživatele nebo heslo.");
        return;
    }
    ordered_json products = ordered_json::array();
    for (const auto& product : company->products)
        products.push_back(product.record);
    ordered_json reply = ordered_json::object();
    reply["Company"] = company->record;
    reply["Products"] = std::move(products);
    exchange.Reply(reply);
}

void TKelvoSimulator::PrepareProductDownload(TExchange& exchange) {
    exchange.body = ReadRequestBody(exchange.request, {"Client", "Authorization", "LicenseNumber"});
    RequireAuthorization(exchange.body);
    const auto& licenseNumber = RequireString(exchange.body, "LicenseNumber");
    if (licenseNumber.empty())
        throw EBadRequest("\"LicenseNumber\" must not be empty");

    const auto& scenario = *exchange.scenario;
    const auto fault = scenario.faults.find(TKelvoSimCall::PrepareProductDownload);
    if (fault != scenario.faults.end() && ApplyFault(exchange, fault->second))
        return;
    const auto& authorization = exchange.body["Authorization"];
    const auto* company = scenario.FindCompany(authorization["UserId"].get_ref<const std::string&>(),
                                               authorization["Password"].get_ref<const std::string&>());
    if (!company) {
        exchange.ReplyError("AccessDenied", "Nesprávné ID uživatele nebo heslo.");
        return;
    }
    const auto* product = company->FindProduct(licenseNumber);
    if (!product) {
        exchange.ReplyError("DownloadUnavailable", "Program s licenčním číslem " + licenseNumber +
                                                       " není pro vaši firmu k dispozici.");
        return;
    }
    if (product->fault && ApplyFault(exchange, *product->fault))
        return;

    ordered_json links = ordered_json::array();
    for (const auto& file : product->files) {
        ordered_json link = ordered_json::object();
        if (file.url)
            link["Url"] = file.url->starts_with('/') ? Origin() + *file.url : *file.url;
        else
            link["Url"] = Origin() +
                          (file.redirects > 0 ? std::string(kHopPrefix) + std::to_string(file.redirects)
                                              : std::string()) +
                          std::string(kFilesPrefix) + PercentEncoded(product->licenseNumber) + "/" +
                          PercentEncoded(file.name);
        if (file.linkSize)
            link["Size"] = *file.linkSize;
        else if (!file.omitSize)
            link["Size"] = file.size;
        links.push_back(std::move(link));
    }
    ordered_json reply = ordered_json::object();
    reply["DownloadFiles"] = std::move(links);
    reply["InstallationStartFileName"] = product->startFile;
    if (product->installTxiBase64)
        reply["InstallTxiContent"] = *product->installTxiBase64;
    exchange.Reply(reply);
}

void TKelvoSimulator::HandleGet(const httplib::Request& request, httplib::Response& response) {
    TExchange exchange{request, response, Scenario(), {}, {}};
    exchange.record.method = request.method;
    exchange.record.path = request.path;
    exchange.record.accept = request.get_header_value("Accept");
    const std::string& path = request.path;
    const std::string& apiPath = exchange.scenario->apiPath;
    if (path.starts_with(kFilesPrefix) || path.starts_with(kHopPrefix)) {
        ServeFile(exchange, path);
    } else if (path == kStartSessionPathCZ || path == kStartSessionPathSK ||
               path == apiPath + "/GetProducts" || path == apiPath + "/PrepareProductDownload") {
        response.set_header("Allow", "POST");
        exchange.ReplyPage(405, StatusPage(405));
    } else {
        exchange.ReplyPage(404, StatusPage(404));
    }
    Finish(exchange);
}

namespace {

// The state of one file transfer, shared by the calls of its content provider.
struct TTransfer {
    std::shared_ptr<const TKelvoScenario> scenario; // keeps the file alive
    const TKelvoSimFile* file = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool stalled = false;
    std::optional<std::uint64_t> cutEnd; // the offset where the connection breaks
    std::uint64_t sent = 0;              // bytes of this response
    std::vector<char> buffer = std::vector<char>(kChunkSize);
};

} // namespace

void TKelvoSimulator::ServeFile(TExchange& exchange, std::string_view path) {
    auto& response = exchange.response;
    int hops = 0;
    if (path.starts_with(kHopPrefix)) {
        path.remove_prefix(kHopPrefix.size());
        const auto slash = path.find('/');
        const auto digits = path.substr(0, slash);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hops);
        if (slash == std::string_view::npos || error != std::errc() || end != digits.data() + digits.size() ||
            hops < 1 || hops > 100 || !path.substr(slash).starts_with(kFilesPrefix)) {
            exchange.ReplyPage(404, StatusPage(404));
            return;
        }
        path.remove_prefix(slash);
    }
    path.remove_prefix(kFilesPrefix.size());
    const auto slash = path.rfind('/');
    const auto licenseNumber = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto* product = exchange.scenario->FindProduct(licenseNumber);
    const auto* file = product ? product->FindFile(name) : nullptr;
    if (!file) {
        exchange.ReplyPage(404, StatusPage(404));
        return;
    }
    if (hops > 0) {
        const std::string target =
            Origin() + (hops > 1 ? std::string(kHopPrefix) + std::to_string(hops - 1) : std::string()) +
            std::string(kFilesPrefix) + PercentEncoded(licenseNumber) + "/" + PercentEncoded(name);
        response.set_redirect(target, 302);
        exchange.record.outcome = "redirect to " + target;
        return;
    }
    if (file->status != 200) {
        exchange.ReplyPage(file->status, StatusPage(file->status));
        return;
    }

    // A range request ("bytes=FIRST-" or "bytes=FIRST-LAST") is answered with 206 from FIRST when
    // the file allows it and If-Range, if given, names this version; otherwise with the whole
    // file. The library sends the part of the range itself from the request's parsed ranges, so
    // a range that is not honoured is taken out of them.
    auto& ranges = const_cast<httplib::Request&>(exchange.request).ranges;
    const std::string etag = FileETag(*file);
    std::uint64_t first = 0;
    if (!ranges.empty()) {
        const std::string ifRange = exchange.request.get_header_value("If-Range");
        const bool sameVersion = ifRange.empty() || ifRange == etag || ifRange == kLastModified;
        const bool honoured = !file->ignoreRanges && !file->chunked && ranges.size() == 1 &&
                              ranges.front().first >= 0 && sameVersion;
        if (honoured && static_cast<std::uint64_t>(ranges.front().first) >= file->size) {
            ranges.clear();
            exchange.ReplyPage(416, StatusPage(416));
            response.set_header("Content-Range", "bytes */" + std::to_string(file->size));
            exchange.record.outcome = "range not satisfiable";
            return;
        }
        if (honoured)
            first = static_cast<std::uint64_t>(ranges.front().first);
        else
            ranges.clear();
    }
    response.status = ranges.empty() ? 200 : 206;
    // A file that ignores ranges announces them all the same, as a cache in between may do.
    if (!file->chunked)
        response.set_header("Accept-Ranges", "bytes");
    response.set_header("ETag", etag);
    response.set_header("Last-Modified", std::string(kLastModified));

    auto transfer = std::make_shared<TTransfer>();
    transfer->scenario = exchange.scenario;
    transfer->file = file;
    if (file->cutAt && CutsThisTime(exchange, *file))
        transfer->cutEnd = first + *file->cutAt;
    // Sends the next piece: up to a chunk, ending early at a stall or a cut, paced to the
    // rate. False ends the transfer and breaks the connection.
    auto provide = [this, transfer](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
        const TKelvoSimFile& file = *transfer->file;
        const auto& cutEnd = transfer->cutEnd;
        if (fStopping || (cutEnd && offset >= *cutEnd))
            return false;
        std::size_t count = std::min(remaining, kChunkSize);
        if (cutEnd)
            count = std::min<std::size_t>(count, *cutEnd - offset);
        if (file.stallAt && !transfer->stalled && *file.stallAt >= offset && *file.stallAt < offset + count) {
            if (*file.stallAt == offset) {
                transfer->stalled = true;
                if (!SleepUnlessStopping(file.stallMs))
                    return false;
            } else {
                count = static_cast<std::size_t>(*file.stallAt - offset);
            }
        }
        if (file.bytesPerSecond > 0)
            count = std::min<std::size_t>(count, std::max<std::uint64_t>(1, file.bytesPerSecond / 20));
        file.Fill(offset, transfer->buffer.data(), count);
        if (!sink.write(transfer->buffer.data(), count))
            return false;
        transfer->sent += count;
        if (file.bytesPerSecond > 0) {
            const auto due =
                transfer->start + std::chrono::microseconds(transfer->sent * 1000000 / file.bytesPerSecond);
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
            if (wait.count() > 0 && !SleepUnlessStopping(static_cast<int>(wait.count())))
                return false;
        }
        return true;
    };
    const std::string description = exchange.record.method + " " + exchange.record.path;
    auto released = [this, transfer, description](bool success) {
        if (!success)
            Log("kelvo-sim: " + description + " broken off after " + std::to_string(transfer->sent) +
                " bytes of " + std::to_string(transfer->file->size));
    };
    if (file->chunked) {
        response.set_chunked_content_provider(
            "application/octet-stream",
            [provide, size = file->size](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                return provide(offset, static_cast<std::size_t>(size - offset), sink);
            },
            released);
    } else {
        response.set_content_provider(static_cast<std::size_t>(file->size), "application/octet-stream",
                                      provide, released);
    }
    exchange.record.outcome = std::to_string(file->size) + " bytes" +
                              (first > 0 ? ", from " + std::to_string(first) : std::string()) +
                              (transfer->cutEnd ? ", cut off" : "") + (file->chunked ? ", chunked" : "");
}
