/*
 * Makes sure a folder holds a local CA certificate, a server certificate and that server's private
 * key that fit together, and reuses them when they do. Ensure builds the three paths and takes a
 * lock file. It then asks IsUsableSet whether the files on disk still fit; if not, MakeNewSet
 * generates two P-256 keys, signs the CA with its own key and the server certificate with the CA
 * key, and writes each PEM file through WriteFile. Any OpenSSL failure becomes an exception
 * through Check and FailOpenSsl, which empty OpenSSL's per-thread error queue as they throw.
 */
#include "TKelvoSimCertificates.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace fs = std::filesystem;

namespace {

// Lifetime of both certificates in days; 365 × 24 × 3600 gives 31,536,000 seconds on the notAfter
// side.
constexpr long kValidityDays = 365;
// A stored set is reused only if each certificate has at least this many days left, which is
// 604,800 seconds.
constexpr long kMinimumRemainingDays = 7;

// Lets std::unique_ptr release OpenSSL objects with their own free function, so early throws from
// Check leak nothing.
template <class T, void (*Free)(T*)>
struct TOpenSslDeleter {
    void operator()(T* pointer) const noexcept { Free(pointer); }
};
using TX509 = std::unique_ptr<X509, TOpenSslDeleter<X509, X509_free>>;
using TKey = std::unique_ptr<EVP_PKEY, TOpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using TX509Extension = std::unique_ptr<X509_EXTENSION, TOpenSslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;
using TStore = std::unique_ptr<X509_STORE, TOpenSslDeleter<X509_STORE, X509_STORE_free>>;
using TStoreContext = std::unique_ptr<X509_STORE_CTX, TOpenSslDeleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using TBigNumber = std::unique_ptr<BIGNUM, TOpenSslDeleter<BIGNUM, BN_free>>;

struct TFileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

// Reports only the oldest queued error code, falling back to "unknown error" when the queue is
// empty. It then clears the rest so a later failure does not show a stale message.
[[noreturn]] void FailOpenSsl(const std::string& what) {
    char text[256] = "unknown error";
    if (const unsigned long code = ERR_get_error())
        ERR_error_string_n(code, text, sizeof(text));
    ERR_clear_error();
    throw std::runtime_error("Certificates: " + what + ": " + text);
}

void Check(bool ok, const char* what) {
    if (!ok)
        FailOpenSsl(what);
}

// EVP_EC_gen returns null on failure, which Check turns into an exception.
TKey NewKey() {
    TKey key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "cannot generate a key");
    return key;
}

// The context names both issuer and subject because "hash" and "keyid:always" values are computed
// from them. The nodb variant means value strings cannot refer to configuration sections.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    TX509Extension extension(X509V3_EXT_nconf_nid(nullptr, &context, nid, value));
    Check(extension != nullptr, "cannot make a certificate extension");
    Check(X509_add_ext(certificate, extension.get(), -1) == 1, "cannot add a certificate extension");
}

// A certificate for the key, signed by the issuer's key (itself when issuer is null).
TX509 NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey) {
    TX509 certificate(X509_new());
    Check(certificate != nullptr, "cannot create a certificate");
    Check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "cannot set the version");

    // 127 random bits keep the serial non-negative and well under the 20-octet limit for serial
    // numbers.
    TBigNumber serial(BN_new());
    Check(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1,
          "cannot make a serial");
    Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr,
          "cannot set the serial");

    // notBefore is set one hour in the past, so a client whose clock runs up to an hour behind
    // still accepts a freshly made certificate.
    Check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr, "cannot set the start");
    Check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidityDays * 24 * 3600) != nullptr,
          "cannot set the end");
    Check(X509_set_pubkey(certificate.get(), key) == 1, "cannot set the key");

    X509_NAME* name = X509_get_subject_name(certificate.get());
    Check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Kelvo simulator"), -1, -1,
                                     0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1,
          "cannot set the name");
    // With no issuer the certificate is self-signed, so its issuer name copies its own subject,
    // which must already be filled in above.
    X509* signer = issuer ? issuer : certificate.get();
    Check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1,
          "cannot set the issuer");

    // pathlen:0 lets the CA sign end-entity certificates only, never another CA.
    if (!issuer) {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
        // keyid:always copies the issuer's subject key identifier, which the CA received from its
        // own "hash" extension when it was made.
        AddExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // The caller passes the CA key here in both cases: its own key for the CA, the CA key for the
    // server certificate.
    Check(X509_sign(certificate.get(), issuerKey, EVP_sha256()) > 0, "cannot sign the certificate");
    return certificate;
}

// Returns a null handle when the file cannot be opened; the readers below then return null as
// well, which counts as a missing file.
TFile OpenForReading(const fs::path& path) {
    return TFile(std::fopen(path.c_str(), "rb"));
}

TX509 ReadCertificate(const fs::path& path) {
    TFile file = OpenForReading(path);
    return TX509(file ? PEM_read_X509(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

TKey ReadKey(const fs::path& path) {
    TFile file = OpenForReading(path);
    return TKey(file ? PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

// X509_cmp_time returns a positive value only when notAfter lies after now plus seven days. Its 0
// on a malformed time also counts as not valid.
bool ValidForAWhile(X509* certificate) {
    std::time_t later = std::time(nullptr) + kMinimumRemainingDays * 24 * 3600;
    return X509_cmp_time(X509_get0_notAfter(certificate), &later) > 0;
}

// Whether the files form a set a client can rely on: the key belongs to the server
// certificate, which the CA signed for both loopback names and which stays valid a while.
bool IsUsableSet(const TKelvoSimCertificates& files) {
    // The && chain stops at the first null or failed check, so a missing, unreadable or mismatched
    // file makes the set unusable without throwing.
    TX509 ca = ReadCertificate(files.caFile);
    TX509 certificate = ReadCertificate(files.certFile);
    TKey key = ReadKey(files.keyFile);
    bool usable = ca && certificate && key && X509_check_private_key(certificate.get(), key.get()) == 1 &&
                  ValidForAWhile(ca.get()) && ValidForAWhile(certificate.get()) &&
                  X509_check_ip_asc(certificate.get(), "127.0.0.1", 0) == 1 &&
                  X509_check_host(certificate.get(), "localhost", 0, 0, nullptr) == 1;
    if (usable) {
        // The store holds only this CA, so the chain must end at it, and the purpose check
        // requires a certificate fit for a TLS server.
        TStore store(X509_STORE_new());
        TStoreContext context(X509_STORE_CTX_new());
        usable = store && context && X509_STORE_add_cert(store.get(), ca.get()) == 1 &&
                 X509_STORE_CTX_init(context.get(), store.get(), certificate.get(), nullptr) == 1 &&
                 X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) == 1 &&
                 X509_verify_cert(context.get()) == 1;
    }
    // Reads and checks that failed leave entries in OpenSSL's error queue; clearing them keeps
    // FailOpenSsl from reporting them later.
    ERR_clear_error();
    return usable;
}

// Writes through a temporary file and renames it, so that a reader never sees half a file.
template <class Write>
void WriteFile(const fs::path& path, mode_t mode, Write write) {
    // The temporary name is the target plus ".new"; removing a leftover from an interrupted run
    // lets the O_EXCL open below succeed.
    const fs::path temporary = path.string() + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL makes open fail rather than write through a file or link that already exists. The
    // mode applies only on creation, reduced by the umask.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category(),
                                "Certificates: cannot create " + temporary.string());
    TFile file(::fdopen(descriptor, "wb"));
    if (!file) {
        ::close(descriptor);
        throw std::system_error(errno, std::generic_category(),
                                "Certificates: cannot open " + temporary.string());
    }
    // PEM_write functions return 1 on success.
    const bool written = write(file.get()) == 1;
    // release() hands the FILE to fclose so the deleter does not close it a second time, and a
    // failed final flush also counts as a failed write.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        FailOpenSsl("cannot write " + temporary.string());
    }
    std::error_code error;
    // rename replaces the target in one step on the same file system, so readers see either the
    // old file or the whole new one.
    fs::rename(temporary, path, error);
    if (error)
        throw std::system_error(error, "Certificates: cannot replace " + path.string());
}

// The CA key lives only in this function and is freed on return, after the server certificate has
// been signed.
void MakeNewSet(const TKelvoSimCertificates& files) {
    TKey caKey = NewKey();
    TX509 ca = NewCertificate(caKey.get(), "Kelvo simulator local CA", nullptr, caKey.get());
    TKey key = NewKey();
    TX509 certificate = NewCertificate(key.get(), "localhost", ca.get(), caKey.get());

    // The key first, the CA last: a set is complete only when its CA matches.
    WriteFile(files.keyFile, 0600, [&](FILE* file) {
        return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    WriteFile(files.certFile, 0644, [&](FILE* file) { return PEM_write_X509(file, certificate.get()); });
    // Between two of these writes a reader can find a mix of old and new files; IsUsableSet then
    // rejects the set because the key or the chain does not match.
    WriteFile(files.caFile, 0644, [&](FILE* file) { return PEM_write_X509(file, ca.get()); });
}

// Holds an exclusive lock on a file in the folder for the lifetime of the object.
class TFolderLock final {
public:
    // flock blocks until any other holder releases the lock; an interrupted wait is retried, and
    // any other error closes the descriptor and throws.
    explicit TFolderLock(const fs::path& path)
        : fDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fDescriptor < 0)
            throw std::system_error(errno, std::generic_category(),
                                    "Certificates: cannot open " + path.string());
        while (::flock(fDescriptor, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(fDescriptor);
                throw std::system_error(error, std::generic_category(),
                                        "Certificates: cannot lock " + path.string());
            }
        }
    }
    // Closing the descriptor releases the flock lock.
    ~TFolderLock() { ::close(fDescriptor); }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int fDescriptor;
};

} // namespace

TKelvoSimCertificates TKelvoSimCertificates::Ensure(const fs::path& folder) {
    std::error_code error;
    // Errors from exists and is_directory go into the error code; a folder that still cannot be
    // confirmed ends in the "is not a folder" exception.
    if (!fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error)
            throw std::system_error(error, "Certificates: cannot create " + folder.string());
        // owner_all gives 0700, and it is applied only to a folder made here; an existing folder
        // keeps its permissions.
        fs::permissions(folder, fs::perms::owner_all, error);
    }
    if (!fs::is_directory(folder, error))
        throw std::runtime_error("Certificates: " + folder.string() + " is not a folder");

    TKelvoSimCertificates files;
    files.caFile = folder / "ca.pem";
    files.certFile = folder / "server.pem";
    files.keyFile = folder / "server-key.pem";

    // The lock is held from the check through the writing, so a second process waits and then
    // finds the finished set usable. It is released when Ensure returns.
    TFolderLock lock(folder / ".lock");
    files.reused = IsUsableSet(files);
    if (!files.reused)
        MakeNewSet(files);
    return files;
}
