#pragma once

#include <optional>
#include <sys/types.h>

#include <QList>
#include <QString>
#include <QTemporaryDir>

// A real tinyproxy on loopback, on a port of its own, with its configuration and log file in a
// temporary folder. It does not depend on a system-wide tinyproxy service, and stops when
// destroyed.
class TTestProxy final {
public:
    struct TLogin {
        QString userName;
        QString password;
    };
    struct TOptions {
        std::optional<TLogin> login; // Basic proxy authorization demanded when set
        QList<int> connectPorts;     // ports CONNECT may reach; any when empty
    };

    // Raises std::runtime_error when tinyproxy cannot be started.
    explicit TTestProxy(const TOptions& options);
    ~TTestProxy();
    TTestProxy(const TTestProxy&) = delete;
    TTestProxy& operator=(const TTestProxy&) = delete;

    [[nodiscard]] int Port() const noexcept { return fPort; }
    // What tinyproxy wrote to its log so far.
    [[nodiscard]] QString Log() const;

    // /usr/bin/tinyproxy, or wherever the system has it; empty when it is not installed.
    [[nodiscard]] static QString Executable();

private:
    bool TryStart(const TOptions& options, int port);
    void Stop();

    QTemporaryDir fFolder;
    pid_t fProcess = 0;
    int fPort = 0;
};
