#pragma once

#include <QString>

// A certificate and its private key, as PEM files.
struct TTestCertificate {
    QString certificateFile;
    QString keyFile;
};

// A small public-key infrastructure for tests, made with OpenSSL into a folder when created:
// a trusted test CA with a server certificate for 127.0.0.1 and localhost and one for another
// host name, and a second CA that nobody trusts with a server certificate of its own.
class TTestPki final {
public:
    static constexpr const char* kOtherHostName = "other.tandrel.invalid";

    // Raises std::runtime_error when OpenSSL fails.
    explicit TTestPki(const QString& folderPath);

    // One PKI for the whole test process, in a temporary folder removed at exit.
    [[nodiscard]] static const TTestPki& Shared();

    QString caFile;
    TTestCertificate server;    // 127.0.0.1 and localhost, by the test CA
    TTestCertificate otherHost; // kOtherHostName only, by the test CA
    QString untrustedCaFile;
    TTestCertificate untrustedServer; // 127.0.0.1 and localhost, by the untrusted CA
};
