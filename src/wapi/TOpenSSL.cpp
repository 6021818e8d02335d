/*
 * Examines once per process whether libcurl's TLS backend and the loaded libcrypto are OpenSSL of
 * the major version the program was compiled against, and where libcrypto was loaded from.
 * Installing only records the folder, or an empty one after an exception. Loading with a non-empty
 * folder reads the cached examination and logs either the library or the collected failures;
 * neither operation lets an exception out.
 */
#include "TOpenSSL.h"

#include "EPureException.h"
#include "PureLogs.h"
#include "TPureLog.h"

#include <dlfcn.h>

#include <QFileInfo>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const TPureLogSender kSender(u"TOpenSSL"_s);

TOpenSslBackend ExamineBackend() {
    TOpenSslBackend backend;
    // The TLS hooks of the web call hand OpenSSL objects between libcurl and this program, so
    // both must run on one OpenSSL of the major version the program was built for.
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    // A null ssl_version yields an empty string, which is reported as "none" below.
    const QString curlTls = curl && curl->ssl_version ? QString::fromUtf8(curl->ssl_version) : QString();
    if (!curl || !(curl->features & CURL_VERSION_SSL) || !curlTls.startsWith(u"OpenSSL/"))
        backend.failures.append(
            u"libcurl OpenSSL backend (%1)"_s.arg(curlTls.isEmpty() ? u"none"_s : curlTls));
    else if (curlTls.mid(8).section(u'.', 0, 0).toULong() != OPENSSL_VERSION_MAJOR)
        backend.failures.append(u"libcurl OpenSSL backend (%1)"_s.arg(curlTls));
    // The runtime libcrypto may differ from the headers, so its own major version is checked too.
    if (OPENSSL_version_major() != OPENSSL_VERSION_MAJOR)
        backend.failures.append(u"libcrypto (%1)"_s.arg(QString::fromUtf8(OpenSSL_version(OPENSSL_VERSION))));
    if (OPENSSL_init_ssl(0, nullptr) != 1)
        backend.failures.append(u"OPENSSL_init_ssl"_s);

    Dl_info info{};
    // dladdr finds the shared object that contains OpenSSL_version, which is the file this process
    // actually mapped; a zero result or a missing name leaves the path empty, and that counts as a
    // failure below.
    if (dladdr(reinterpret_cast<const void*>(&OpenSSL_version), &info) != 0 && info.dli_fname) {
        const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
        backend.cryptoLibraryName = file.fileName();
        backend.cryptoLibraryPath = file.canonicalFilePath();
    }
    if (backend.cryptoLibraryPath.isEmpty())
        backend.failures.append(u"libcrypto (file not found)"_s);
    // Loaded only when no check above added a failure.
    backend.loaded = backend.failures.isEmpty();
    return backend;
}

} // namespace

TOpenSSL::TOpenSSL(QString folderPath)
    : fFolderPath(std::move(folderPath)) {}

TRef<TOpenSSL> TOpenSSL::InstallToFolder(const QString& folderPath) {
    try {
        AppLog().Separate(llInfo);
        AppLog().Info(kSender, u"InstallToFolder %s", folderPath);
        // The system's OpenSSL serves this platform: there are no library files to write.
        return PureNew<TOpenSSL>(folderPath);
    } catch (const std::exception& exception) {
        AppLog().Error(kSender, u"InstallToFolder failed %s", ExceptionText(exception));
        return PureNew<TOpenSSL>(QString());
    }
}

void TOpenSSL::LoadToMemory() const {
    if (fFolderPath.isEmpty())
        return;
    try {
        AppLog().Info(this, u"LoadToMemory %s", fFolderPath);
        const TOpenSslBackend& backend = Backend();
        if (backend.loaded)
            AppLog().Info(this, u"Libraries loaded (%s from \"%s\")", backend.cryptoLibraryName,
                          backend.cryptoLibraryPath);
        else
            AppLog().Error(this, u"LoadOpenSSLLibrary failed (%s)", backend.failures.join(u", "));
    } catch (const std::exception& exception) {
        AppLog().Error(this, u"LoadToMemory failed %s", ExceptionText(exception));
    }
}

const TOpenSslBackend& TOpenSSL::Backend() {
    // A function-local static is examined on the first call, initialised thread-safely by the
    // language, and reused on every later call.
    static const TOpenSslBackend backend = ExamineBackend();
    return backend;
}

QString TOpenSSL::InfoDetails() const {
    return u"FolderPath=\"%1\""_s.arg(fFolderPath);
}
