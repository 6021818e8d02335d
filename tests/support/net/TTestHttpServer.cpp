/*
 * Wraps a cpp-httplib server, plain or TLS, bound to a free loopback port as soon as it is
 * constructed. Start runs the accept loop on its own thread, and fServing records whether that
 * thread is still inside the loop. The destructor waits for the loop to be running before calling
 * stop, then joins the thread.
 */
#include "TTestHttpServer.h"

#include <chrono>
#include <stdexcept>

#include <QFile>

TTestHttpServer::TTestHttpServer(const TTestCertificate* certificate)
    : fSecure(certificate != nullptr) {
    if (certificate) {
        auto server =
            std::make_unique<httplib::SSLServer>(QFile::encodeName(certificate->certificateFile).constData(),
                                                 QFile::encodeName(certificate->keyFile).constData());
        // is_valid is false when the certificate or key file cannot be loaded.
        if (!server->is_valid())
            throw std::runtime_error("Test HTTPS server: the certificate cannot be used");
        fServer = std::move(server);
    } else {
        fServer = std::make_unique<httplib::Server>();
    }
    // A kept-alive connection holds a worker until this passes; stopping waits for the workers.
    fServer->set_keep_alive_timeout(1);
    // bind_to_any_port returns the port the system chose; a value of zero or less means binding
    // failed.
    fPort = fServer->bind_to_any_port("127.0.0.1");
    if (fPort <= 0)
        throw std::runtime_error("Test HTTP server: cannot listen on loopback");
}

TTestHttpServer::~TTestHttpServer() {
    // If Start was never called there is no thread to stop.
    if (!fThread.joinable())
        return;
    // stop() does nothing before the accept loop runs, and the loop would then never end.
    while (fServing && !fServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fServer->stop();
    fThread.join();
}

void TTestHttpServer::Start() {
    // Set before the thread exists, so the destructor waits even when the thread has not begun. If
    // listening fails, the flag turns false and that wait ends.
    fServing = true;
    fThread = std::thread([this] {
        fServer->listen_after_bind();
        fServing = false;
    });
}

QString TTestHttpServer::UrlFor(const QString& host, const QString& path) const {
    return QStringLiteral("%1://%2:%3%4")
        .arg(fSecure ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(fPort)
        .arg(path);
}
