#pragma once

#include <functional>

#include <QString>

#include <curl/curl.h>
#include <openssl/types.h>

// The certificates the web calls trust, and how a TLS context of an exchange is given them:
// the system's roots plus an additional CA file, parsed once and shared, and a
// verification that shows each certificate of the peer's chain to the exchange.

// One certificate of the peer's chain as the verification saw it.
struct TWapiCertificateCheck {
    QString subject; // distinguished names on one line
    QString issuer;
    QString serial; // in hexadecimal
    bool accepted = false;
    QString refusal; // why it was not accepted; empty when it was
    int depth = 0;   // its place in the chain, 0 for the peer's own
};

// Told of every certificate the verification looks at, on the exchange's thread; false fails
// the handshake.
using TWapiCertificateWitness = std::function<bool(const TWapiCertificateCheck& check)>;

// Gives the store the system's roots: from the folder of certificates named by their subject's
// hash when there is one, where OpenSSL reads only the issuers a verification asks for, else
// from the bundle, parsed whole (some tens of milliseconds, paid before the first handshake).
// Either may be empty.
void WapiLoadSystemRoots(X509_STORE* store, const QString& bundle, const QString& folder);

// Parses the trusted certificates (the system's and the additional CA file, if any) now, on
// the calling thread, so that the next exchange finds them ready; any thread, any time. A file
// that cannot be read is left for that exchange to report.
void WapiPreloadTrustStore(const QString& additionalCaFile);

// Readies the TLS context libcurl made for a connection of the handle (its SSL context
// callback): the shared store with the given additional CA file, and the witness shown every
// certificate. libcurl's verification mode is kept. The witness must outlive the handshake;
// renegotiation is refused, so that nothing verifies again after it.
// CURLE_SSL_CACERT_BADFILE when the additional file cannot be read.
[[nodiscard]] CURLcode WapiPrepareTlsContext(CURL* handle, void* sslContext, const QString& additionalCaFile,
                                             const TWapiCertificateWitness* witness);
