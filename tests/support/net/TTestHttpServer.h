#pragma once

#include "TTestPki.h"

#include <atomic>
#include <memory>
#include <thread>

#include <QString>

#include <httplib.h>

// A real HTTP or HTTPS server on loopback, on a free port, serving on a thread of its own.
// It listens from construction, so its port and URLs are known while the routes are
// registered; register them on Routes() before Start. The server stops when destroyed.
class TTestHttpServer final {
public:
    // HTTPS with the certificate, plain HTTP without one. Raises std::runtime_error when the
    // server cannot listen.
    explicit TTestHttpServer(const TTestCertificate* certificate = nullptr);
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    [[nodiscard]] httplib::Server& Routes() { return *fServer; }
    void Start();

    [[nodiscard]] int Port() const noexcept { return fPort; }
    // "https://127.0.0.1:<port>" + path (or http), path beginning with "/"; another host name
    // (which must resolve to loopback, like localhost) with UrlFor.
    [[nodiscard]] QString Url(const QString& path) const { return UrlFor(QStringLiteral("127.0.0.1"), path); }
    [[nodiscard]] QString UrlFor(const QString& host, const QString& path) const;

private:
    const bool fSecure;
    std::unique_ptr<httplib::Server> fServer;
    std::thread fThread;
    std::atomic<bool> fServing{false};
    int fPort = 0;
};
