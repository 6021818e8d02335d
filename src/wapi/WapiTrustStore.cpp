#include "WapiTrustStore.h"

#include "TWapiCurlHandle.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include <QFile>

#include <openssl/bn.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

// The certificates every exchange trusts: libcurl's built-in CA bundle and folder (the system's
// roots) and the additional CA file. Parsing the system's roots costs more than a small
// exchange, so the store is built once per process (anew when the additional file changes) and
// shared by the TLS contexts of the exchanges, each holding a reference. The flags are those
// libcurl sets on a store it loads itself. Returns a new reference, or null when the additional
// file cannot be read.
X509_STORE* SharedTrustStore(CURL* handle, const QString& additionalCaFile) {
    struct TCache {
        std::mutex section;
        QString additionalCaFile;
        X509_STORE* store = nullptr;
    };
    // Never destroyed: a worker that the ending program no longer waits for may still use it.
    static auto* const shared = new TCache;
    TCache& cache = *shared;
    const std::scoped_lock lock(cache.section);
    if (!cache.store || cache.additionalCaFile != additionalCaFile) {
        X509_STORE* store = X509_STORE_new();
        if (!store)
            return nullptr;
        char* bundle = nullptr;
        char* folder = nullptr;
        (void)curl_easy_getinfo(handle, CURLINFO_CAINFO, &bundle);
        (void)curl_easy_getinfo(handle, CURLINFO_CAPATH, &folder);
        WapiLoadSystemRoots(store, QString::fromLocal8Bit(bundle), QString::fromLocal8Bit(folder));
        if (!additionalCaFile.isEmpty() &&
            X509_STORE_load_file(store, additionalCaFile.toLocal8Bit().constData()) != 1) {
            X509_STORE_free(store);
            return nullptr;
        }
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        X509_STORE_free(cache.store);
        cache.additionalCaFile = additionalCaFile;
        cache.store = store;
    }
    X509_STORE_up_ref(cache.store);
    return cache.store;
}

QString NameLine(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!name || !bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return QString();
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, size);
}

QString SerialText(const X509* certificate) {
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr), BN_free);
    if (!number)
        return QString();
    char* hex = BN_bn2hex(number.get());
    QString text = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    return text;
}

// Where a TLS context keeps the witness of its exchange.
int WitnessIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int OnVerify(int preverified, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto* witness = ssl ? static_cast<const TWapiCertificateWitness*>(
                                    SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), WitnessIndex()))
                              : nullptr;
    const X509* certificate = X509_STORE_CTX_get_current_cert(store);
    if (!witness || !*witness || !certificate)
        return preverified;
    TWapiCertificateCheck check;
    check.subject = NameLine(X509_get_subject_name(certificate));
    check.issuer = NameLine(X509_get_issuer_name(certificate));
    check.serial = SerialText(certificate);
    check.accepted = preverified != 0;
    if (!check.accepted)
        check.refusal = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    check.depth = X509_STORE_CTX_get_error_depth(store);
    return (*witness)(check) ? preverified : 0;
}

// Whether the folder holds a certificate under its subject's hash ("5ad8a5d6.0"). Names are read
// until the first such one, without looking at the files themselves.
bool HasHashNames(const QString& folder) {
    if (folder.isEmpty())
        return false;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(QFile::encodeName(folder).toStdString(), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const size_t dot = name.find('.');
        const bool hashed =
            dot == 8 && name.size() > 9 &&
            std::all_of(name.begin(), name.begin() + 8,
                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
            std::all_of(name.begin() + 9, name.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (hashed)
            return true;
    }
    return false;
}

} // namespace

void WapiLoadSystemRoots(X509_STORE* store, const QString& bundle, const QString& folder) {
    // Missing system roots are not an error here: then only the additional CA is trusted.
    if (HasHashNames(folder))
        (void)X509_STORE_load_path(store, QFile::encodeName(folder).constData());
    else if (!bundle.isEmpty())
        (void)X509_STORE_load_file(store, QFile::encodeName(bundle).constData());
}

void WapiPreloadTrustStore(const QString& additionalCaFile) {
    try {
        const TWapiCurlHandle handle;
        if (X509_STORE* store = SharedTrustStore(handle.Get(), additionalCaFile))
            X509_STORE_free(store);
    } catch (const std::exception&) {
        // libcurl cannot make a handle: the exchange that needs one reports it.
    }
}

CURLcode WapiPrepareTlsContext(CURL* handle, void* sslContext, const QString& additionalCaFile,
                               const TWapiCertificateWitness* witness) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = SharedTrustStore(handle, additionalCaFile);
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(context, store); // takes the reference
    if (SSL_CTX_set_ex_data(context, WitnessIndex(), const_cast<TWapiCertificateWitness*>(witness)) != 1)
        return CURLE_OUT_OF_MEMORY;
    // A kept connection outlives the exchange whose witness it was given: a renegotiation in a
    // later exchange would verify again and show the certificates to a witness that is gone.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    // Keeps libcurl's verification mode; the callback only reports what it is shown.
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &OnVerify);
    return CURLE_OK;
}
