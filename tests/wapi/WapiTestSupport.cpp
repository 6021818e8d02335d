/*
 * Helpers the exchange tests share. RunTransfer performs one TWapiTransfer with the wire trace on
 * and gathers its log lines, raw bytes and progress reports into a TWapiRun. TSeenRequests
 * records, under a mutex, what a cpp-httplib server received. AddExchangeRoutes registers the
 * fixed routes. TSecureServerTest starts one HTTPS server with them per test suite and clears the
 * record before each test, so each test sees only its own requests.
 */
#include "WapiTestSupport.h"

#include "TTestPki.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

TConnectionSettings TestConnection() {
    TConnectionSettings connection;
    connection.additionalCaFile = TTestPki::Shared().caFile;
    return connection;
}

// ADD_FAILURE is non-fatal, so on a failure result the test goes on and reads the empty static
// response instead of reaching std::get's exception.
const TWapiTransferResponse& TWapiRun::Response() const {
    static const TWapiTransferResponse none;
    if (const auto* response = std::get_if<TWapiTransferResponse>(&result))
        return *response;
    const auto& failure = std::get<TWapiTransferFailure>(result);
    ADD_FAILURE() << "Expected a response, got " << failure.exceptionName.toStdString() << ": "
                  << failure.message.toStdString();
    return none;
}

const TWapiTransferFailure& TWapiRun::Failure() const {
    static const TWapiTransferFailure none;
    if (const auto* failure = std::get_if<TWapiTransferFailure>(&result))
        return *failure;
    ADD_FAILURE() << "Expected a failure, got status " << std::get<TWapiTransferResponse>(result).statusCode;
    return none;
}

QStringList TWapiRun::Texts() const {
    QStringList texts;
    for (const TLine& line : lines)
        texts.append(line.text);
    return texts;
}

qsizetype TWapiRun::LineIndex(const QString& prefix) const {
    for (qsizetype index = 0; index < lines.size(); ++index)
        if (lines[index].text.startsWith(prefix))
            return index;
    return -1;
}

qsizetype TWapiRun::CountLines(const QString& prefix) const {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const TLine& line) { return line.text.startsWith(prefix); });
}

// The settings are taken by value, so the wrapped callbacks replace only this copy; each wrapper
// records first and then forwards to the callback that was there before.
TWapiRun RunTransfer(TWapiTransferRequest request, TWapiTransferSettings settings) {
    TWapiRun run;
    if (settings.additionalCaFile.isEmpty())
        settings.additionalCaFile = TTestPki::Shared().caFile;
    settings.traceWire = true;
    // next is captured by value before settings.onLine is overwritten, so forwarding reaches the
    // earlier callback and not the wrapper itself.
    settings.onLine = [&run, next = settings.onLine](TPureLogLevel level, bool separate,
                                                     const QString& text) {
        run.lines.append({level, separate, text});
        if (next)
            next(level, separate, text);
    };
    // Bytes flowing as dfSending go to sent, and every other flow goes to received.
    settings.onData = [&run](TWapiDataFlow flow, QByteArrayView bytes) {
        (flow == dfSending ? run.sent : run.received).append(bytes);
    };
    settings.onProgress = [&run, next = settings.onProgress](TWapiDataFlow flow, qint64 total, qint64 soFar) {
        run.progress.append({flow, total, soFar});
        // With no earlier callback this returns false; otherwise it passes back the earlier
        // callback's answer unchanged.
        return next && next(flow, total, soFar);
    };
    // The lambdas hold a reference to run, which stays valid because Perform finishes before run
    // is returned.
    TWapiTransfer transfer(std::move(request), std::move(settings));
    run.result = transfer.Perform();
    return run;
}

void TSeenRequests::Add(const httplib::Request& request) {
    // Handlers run on the server's worker threads while the test thread reads, hence the lock in
    // every member.
    std::lock_guard lock(fMutex);
    fSeen.push_back({request.method, request.path, request.body, request.headers});
}

void TSeenRequests::Clear() {
    std::lock_guard lock(fMutex);
    fSeen.clear();
}

std::vector<TSeenRequests::TSeen> TSeenRequests::All() const {
    std::lock_guard lock(fMutex);
    return fSeen;
}

TSeenRequests::TSeen TSeenRequests::Last() const {
    std::lock_guard lock(fMutex);
    // With no request seen yet this gives an empty TSeen, whose Has is false for every name.
    return fSeen.empty() ? TSeen{} : fSeen.back();
}

void AddExchangeRoutes(httplib::Server& server, TSeenRequests& seen, const std::string& elsewhere) {
    // Lets one kept-alive connection serve up to 100 requests, so a test's exchanges can reuse it.
    server.set_keep_alive_max_count(100);
    server.Get("/hello", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Add(request);
        response.set_content("Hello, Tandrel", "text/plain");
    });
    server.Get(R"(/redirect/(\d+))", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Add(request);
        // Each hop counts down: /redirect/2 answers 302 to /redirect/1, which answers 302 to
        // /redirect/0, which answers "arrived"; that is three requests in all.
        const int remaining = std::stoi(request.matches[1]);
        if (remaining == 0)
            response.set_content("arrived", "text/plain");
        else
            response.set_redirect("/redirect/" + std::to_string(remaining - 1), 302);
    });
    // Builds a handler that records the request and answers with the given Location and status;
    // both are copied into the handler.
    auto redirect = [&seen](const std::string& location, int status) {
        return [&seen, location, status](const httplib::Request& request, httplib::Response& response) {
            seen.Add(request);
            response.set_redirect(location, status);
        };
    };
    server.Post("/see-other", redirect("/echo", 303));
    server.Post("/temporary", redirect("/echo", 307));
    server.Get("/elsewhere", redirect(elsewhere + "/echo", 302));
    server.Get("/downgrade", redirect("http://127.0.0.1:9/echo", 302));
    auto echo = [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Add(request);
        response.set_content(request.body, "application/octet-stream");
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Patch("/echo", echo);
    server.Delete("/echo", echo);
    server.Options("/echo", echo);
    server.Get(R"(/status/(\d+))", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Add(request);
        // For example, /status/404 answers 404 with the body "status body 404".
        response.status = std::stoi(request.matches[1]);
        response.set_content("status body " + std::string(request.matches[1]), "text/plain");
    });
    auto authorized = [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Add(request);
        // Only the exact value kBasicUserSecret is let in; any other value, or a missing header,
        // gets 401 with a Basic challenge.
        if (request.get_header_value("Authorization") == kBasicUserSecret) {
            response.set_content("welcome", "text/plain");
        } else {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            response.set_content("who are you", "text/plain");
        }
    };
    server.Get("/auth", authorized);
    server.Post("/auth", authorized);
    server.Get("/big", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Add(request);
        // 256 * 1024 = 262144 bytes of 'x'.
        response.set_content(std::string(256 * 1024, 'x'), "application/octet-stream");
    });
}

TTestHttpServer* TSecureServerTest::fServer = nullptr;
TSeenRequests* TSecureServerTest::fSeen = nullptr;

void TSecureServerTest::SetUpTestSuite() {
    fSeen = new TSeenRequests;
    fServer = new TTestHttpServer(&TTestPki::Shared().server);
    // "elsewhere" is the same server under its other name, which is another origin.
    AddExchangeRoutes(fServer->Routes(), *fSeen, fServer->UrlFor(u"localhost"_s, QString()).toStdString());
    // The routes are registered before Start, so the first request finds them.
    fServer->Start();
}

void TSecureServerTest::TearDownTestSuite() {
    // The server goes first, because its handlers hold references to the recorder.
    delete fServer;
    fServer = nullptr;
    delete fSeen;
    fSeen = nullptr;
}
