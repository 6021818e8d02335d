#pragma once

#include <sys/types.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real squid on loopback that demands a proxy login with the methods it is given, in the
// order it offers them. The password methods accept one user and password; NTLM takes any login
// (squid's test helper), and Negotiate is offered with its Kerberos helper but no realm behind
// it, so a client without a ticket cannot use it. Its configuration and logs live in a temporary
// folder; it stops when destroyed.
class TTestSquid final {
public:
    enum class TMethod { Basic, Digest, Ntlm, Negotiate };
    struct TOptions {
        QList<TMethod> methods;
        QString userName = QStringLiteral("user");
        QString password = QStringLiteral("secret");
    };

    // Raises std::runtime_error when squid cannot be started.
    explicit TTestSquid(const TOptions& options);
    ~TTestSquid();
    TTestSquid(const TTestSquid&) = delete;
    TTestSquid& operator=(const TTestSquid&) = delete;

    [[nodiscard]] int Port() const noexcept { return fPort; }
    // The lines of squid's access log so far: one per request it answered.
    [[nodiscard]] QStringList AccessLog() const;

    // Whether squid and the helpers the tests use are installed.
    [[nodiscard]] static bool Available();

private:
    bool TryStart(const TOptions& options, int port);
    void Stop();
    [[nodiscard]] QString Path(const QString& name) const { return fFolder.filePath(name); }

    QTemporaryDir fFolder;
    pid_t fProcess = 0;
    int fPort = 0;
};
