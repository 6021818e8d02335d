#pragma once

#include "TTestHttpServer.h"
#include "TWapiTransfer.h"

#include <mutex>
#include <tuple>

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

// Everything one exchange reported besides its result.
struct TWapiRun {
    struct TLine {
        TPureLogLevel level;
        bool separate;
        QString text;
    };
    TWapiTransferResult result;
    QList<TLine> lines;
    QByteArray sent;
    QByteArray received;
    QList<std::tuple<TWapiDataFlow, qint64, qint64>> progress;

    // The result as a response or as a failure; a test failure when it is the other one.
    [[nodiscard]] const TWapiTransferResponse& Response() const;
    [[nodiscard]] const TWapiTransferFailure& Failure() const;
    [[nodiscard]] QStringList Texts() const;
    // The index of the first line starting with the prefix, -1 if none.
    [[nodiscard]] qsizetype LineIndex(const QString& prefix) const;
    [[nodiscard]] bool HasLine(const QString& prefix) const { return LineIndex(prefix) >= 0; }
    [[nodiscard]] qsizetype CountLines(const QString& prefix) const;
    // The same for lines equal to the text.
    [[nodiscard]] qsizetype ExactIndex(const QString& text) const { return Texts().indexOf(text); }
    [[nodiscard]] qsizetype ExactCount(const QString& text) const { return Texts().count(text); }
};

// Performs the exchange with the wire trace on, recording what the engine reports. Callbacks
// already set in the settings are kept and called as well.
// Connection settings that trust the test CA, as the --ca-file setting would.
[[nodiscard]] TConnectionSettings TestConnection();

// Runs one exchange; without an additional CA file of its own it trusts the test CA.
[[nodiscard]] TWapiRun RunTransfer(TWapiTransferRequest request, TWapiTransferSettings settings = {});

// "Basic dXNlcjpzZWNyZXQ=" stands for user:secret.
inline constexpr const char* kBasicUserSecret = "Basic dXNlcjpzZWNyZXQ=";

// The requests a test server saw, in order.
class TSeenRequests {
public:
    struct TSeen {
        std::string method;
        std::string path;
        std::string body;
        httplib::Headers headers;
        [[nodiscard]] bool Has(const std::string& name) const { return headers.count(name) > 0; }
        [[nodiscard]] std::string Header(const std::string& name) const {
            auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
    };
    void Add(const httplib::Request& request);
    void Clear();
    [[nodiscard]] std::vector<TSeen> All() const;
    [[nodiscard]] TSeen Last() const;

private:
    mutable std::mutex fMutex;
    std::vector<TSeen> fSeen;
};

// The routes the exchange tests use, registered on a server:
//   /hello            200 "Hello, Tandrel" (text/plain)
//   /redirect/<n>     302 to /redirect/<n-1>, and 200 "arrived" at 0
//   /see-other        303 to /echo;  /temporary 307 to /echo;  /elsewhere 302 to <elsewhere>/echo
//   /downgrade        302 to a plain http:// address
//   /echo             200 with the request body, any method
//   /status/<code>    that status with the body "status body <code>"
//   /auth             200 "welcome" with Basic user:secret, else 401
//   /big              200 with 256 KiB of bytes
void AddExchangeRoutes(httplib::Server& server, TSeenRequests& seen, const std::string& elsewhere = {});

// An HTTPS server with the exchange routes and a certificate of the trusted test CA, which the
// engine trusts for the whole test process.
class TSecureServerTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override { fSeen->Clear(); }

    static TTestHttpServer* fServer;
    static TSeenRequests* fSeen;
};
