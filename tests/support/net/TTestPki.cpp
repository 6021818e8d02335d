/*
 * Builds a small test PKI with OpenSSL and writes it as PEM files into a folder: two self-signed
 * CAs and three server certificates they sign, all with P-256 keys. Keys and certificates are held
 * in unique_ptrs with OpenSSL's free functions, so they are released once written, including when
 * an OpenSSL call fails. Any failure turns into std::runtime_error through Check. Shared builds
 * one PKI per process, on first use, in a temporary folder.
 */
#include "TTestPki.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <QDir>
#include <QTemporaryDir>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Every OpenSSL step goes through here, and the thrown message names the step that failed.
void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("Test PKI: ") + what + " failed");
}

Key NewKey() {
    // Elliptic-curve keys are made in microseconds, RSA keys in tenths of a second.
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "EVP_EC_gen");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both issuer and subject are given so that "hash" can read the certificate's own public key
    // and "keyid:always" the issuer's key identifier. For that reason, the public key and the
    // issuer's extensions must already be set before this is called.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "X509V3_EXT_conf_nid");
    // -1 appends the extension at the end. The result is checked only after the free, so the
    // extension is released on both paths.
    const int added = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    Check(added == 1, "X509_add_ext");
}

// issuer and issuerKey null: a self-signed CA.
Certificate NewCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                           const char* subjectAltName) {
    Certificate certificate(X509_new(), X509_free);
    Check(certificate != nullptr, "X509_new");
    X509* self = certificate.get();
    Check(X509_set_version(self, X509_VERSION_3) == 1, "X509_set_version");
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    // 64 random bits with the top bit forced on give a positive serial of exactly 64 bits,
    // different for each certificate.
    Check(serial && BN_rand(serial.get(), 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1, "BN_rand");
    Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(self)) != nullptr, "serial");
    // Valid from an hour ago, so a small clock difference does not reject it, until 7 × 24 × 3600
    // = 604800 seconds ahead, one week.
    X509_gmtime_adj(X509_getm_notBefore(self), -3600);
    X509_gmtime_adj(X509_getm_notAfter(self), 7 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(self);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Tandrel Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    Check(X509_set_pubkey(self, key) == 1, "X509_set_pubkey");
    // A null issuer makes the certificate its own signer, so its issuer name is its own subject
    // and its own key signs it.
    const bool isCa = issuer == nullptr;
    X509* signer = isCa ? self : issuer;
    Check(X509_set_issuer_name(self, X509_get_subject_name(signer)) == 1, "X509_set_issuer_name");
    AddExtension(self, signer, NID_subject_key_identifier, "hash");
    AddExtension(self, signer, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        AddExtension(self, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(self, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(self, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(self, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(self, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(self, signer, NID_subject_alt_name, subjectAltName);
    }
    // Signing comes last, because the signature covers every field and extension set above.
    Check(X509_sign(self, isCa ? key : issuerKey, EVP_sha256()) > 0, "X509_sign");
    return certificate;
}

void WritePem(const QString& path, X509* certificate, EVP_PKEY* key) {
    // Each file holds one thing: the certificate when one is given, otherwise the private key,
    // written without encryption.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    Check(file != nullptr, "fopen");
    const bool written = certificate
                             ? PEM_write_X509(file, certificate) == 1
                             : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // The file is closed before the check, so it is not left open when writing failed.
    std::fclose(file);
    Check(written, "PEM_write");
}

// For name "server", this writes server.crt and server.key into the folder.
TTestCertificate WriteCertificate(const QDir& folder, const QString& name, X509* certificate, EVP_PKEY* key) {
    TTestCertificate files{folder.filePath(name + QStringLiteral(".crt")),
                           folder.filePath(name + QStringLiteral(".key"))};
    WritePem(files.certificateFile, certificate, nullptr);
    WritePem(files.keyFile, nullptr, key);
    return files;
}

} // namespace

TTestPki::TTestPki(const QString& folderPath) {
    const QDir folder(folderPath);
    const char* local = "IP:127.0.0.1,DNS:localhost";
    const std::string other = std::string("DNS:") + kOtherHostName;

    Key caKey = NewKey();
    Certificate ca = NewCertificate("Tandrel Test CA", caKey.get(), nullptr, nullptr, nullptr);
    caFile = folder.filePath(QStringLiteral("ca.crt"));
    WritePem(caFile, ca.get(), nullptr);

    Key serverKey = NewKey();
    // The temporary certificate from NewCertificate lives until the end of this statement, so the
    // pointer from get() stays valid while WriteCertificate uses it.
    server = WriteCertificate(
        folder, QStringLiteral("server"),
        NewCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), local).get(), serverKey.get());
    Key otherKey = NewKey();
    otherHost = WriteCertificate(
        folder, QStringLiteral("other"),
        NewCertificate(kOtherHostName, otherKey.get(), ca.get(), caKey.get(), other.c_str()).get(),
        otherKey.get());

    // A second, independent CA built the same way. Its server certificate fails against caFile and
    // verifies only against untrustedCaFile.
    Key untrustedCaKey = NewKey();
    Certificate untrustedCa =
        NewCertificate("Untrusted Test CA", untrustedCaKey.get(), nullptr, nullptr, nullptr);
    untrustedCaFile = folder.filePath(QStringLiteral("untrusted-ca.crt"));
    WritePem(untrustedCaFile, untrustedCa.get(), nullptr);
    Key untrustedKey = NewKey();
    untrustedServer = WriteCertificate(
        folder, QStringLiteral("untrusted"),
        NewCertificate("127.0.0.1", untrustedKey.get(), untrustedCa.get(), untrustedCaKey.get(), local).get(),
        untrustedKey.get());
}

const TTestPki& TTestPki::Shared() {
    // Both statics are built on the first call and destroyed at exit in reverse order, so pki goes
    // first and then folder, whose removal deletes the files. If the constructor throws, the next
    // call tries again.
    static QTemporaryDir folder;
    static const TTestPki pki(folder.path());
    return pki;
}
