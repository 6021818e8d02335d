#pragma once

#include "TPureObject.h"
#include "TRef.h"

#include <QString>
#include <QStringList>

// What the TLS layer of the web calls runs on: libcurl's OpenSSL backend and the crypto
// library behind it, as found in this process.
struct TOpenSslBackend {
    bool loaded = false;
    QString cryptoLibraryName; // the file name the process loaded, e.g. "libcrypto.so.3"
    QString cryptoLibraryPath; // the real path of that file, links resolved
    QStringList failures;      // what is missing or unusable; empty when loaded
};

// Puts the TLS libraries in place before a session starts and makes sure they are loaded.
// On this platform the system's OpenSSL is linked through libcurl: there are no files to
// write, and loading checks that the backend is present and usable. Neither operation
// raises; problems are only logged, and the web call that follows reports a missing backend
// as its own outcome.
//
// It lives beside the web calls rather than with the application environment because every
// web call asks for the backend, and the application already builds on the web calls.
class TOpenSSL final : public TPureObject {
public:
    explicit TOpenSSL(QString folderPath);

    [[nodiscard]] static TRef<TOpenSSL> InstallToFolder(const QString& folderPath);
    void LoadToMemory() const;

    [[nodiscard]] const QString& FolderPath() const noexcept { return fFolderPath; }

    // The backend of this process, examined once.
    [[nodiscard]] static const TOpenSslBackend& Backend();

    [[nodiscard]] QString InfoDetails() const override;

private:
    // Empty when installing failed.
    const QString fFolderPath;
};

using YOpenSSL = TRef<TOpenSSL>;
