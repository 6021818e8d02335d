/*
 * Wraps an OpenSSL SHA-256 context: it is created and initialised on construction, fed by Add,
 * read by HexDigest through a copy, and freed on destruction.
 */
#include "TKapiSha256.h"

#include "PureAssert.h"

#include <new>

#include <openssl/evp.h>

// A null context from OpenSSL is reported as out of memory.
TKapiSha256::TKapiSha256()
    : fContext(EVP_MD_CTX_new()) {
    if (!fContext)
        throw std::bad_alloc();
    Reset();
}

TKapiSha256::~TKapiSha256() {
    EVP_MD_CTX_free(fContext);
}

void TKapiSha256::Reset() {
    const int initialized = EVP_DigestInit_ex(fContext, EVP_sha256(), nullptr);
    PURE_ASSERT(initialized == 1);
}

// An empty view returns early without touching the context.
void TKapiSha256::Add(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    const int added = EVP_DigestUpdate(fContext, bytes.data(), size_t(bytes.size()));
    PURE_ASSERT(added == 1);
}

QString TKapiSha256::HexDigest() const {
    // Finished on a copy, so that more bytes can still be added to the running state.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    if (!copy)
        throw std::bad_alloc();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done =
        EVP_MD_CTX_copy_ex(copy, fContext) == 1 && EVP_DigestFinal_ex(copy, digest, &length) == 1;
    EVP_MD_CTX_free(copy);
    PURE_ASSERT(done);
    // SHA-256 gives 32 bytes, so the text has 64 hexadecimal digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Uses a one-off object over a single piece of bytes.
QString TKapiSha256::HexOf(QByteArrayView bytes) {
    TKapiSha256 sha;
    sha.Add(bytes);
    return sha.HexDigest();
}
