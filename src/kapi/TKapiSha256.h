#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct evp_md_ctx_st;

// A SHA-256 of bytes that arrive piece by piece: the digest of all added so far can be read at
// any time, and more bytes may follow. Not copyable: the state is OpenSSL's.
class TKapiSha256 final {
public:
    TKapiSha256();
    ~TKapiSha256();
    TKapiSha256(const TKapiSha256&) = delete;
    TKapiSha256& operator=(const TKapiSha256&) = delete;

    // Starts again with no bytes.
    void Reset();
    void Add(QByteArrayView bytes);
    // The digest of the bytes added so far, in lower-case hexadecimal.
    [[nodiscard]] QString HexDigest() const;

    // The digest of bytes at hand, in lower-case hexadecimal.
    [[nodiscard]] static QString HexOf(QByteArrayView bytes);

private:
    evp_md_ctx_st* fContext;
};
