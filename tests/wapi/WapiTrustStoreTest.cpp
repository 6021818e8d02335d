#include "WapiTrustStore.h"

#include "TTestPki.h"

#include <cstdio>
#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using TCertificate = std::unique_ptr<X509, decltype(&X509_free)>;

TCertificate ReadCertificate(const QString& path) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(QFile::encodeName(path).constData(), "r"),
                                                       std::fclose);
    return {file ? PEM_read_X509(file.get(), nullptr, nullptr, nullptr) : nullptr, X509_free};
}

// Whether a store given the roots this way trusts the test server's certificate.
bool Trusts(const QString& bundle, const QString& folder) {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    WapiLoadSystemRoots(store.get(), bundle, folder);
    const TCertificate server = ReadCertificate(TTestPki::Shared().server.certificateFile);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            X509_STORE_CTX_free);
    if (!server || !context || X509_STORE_CTX_init(context.get(), store.get(), server.get(), nullptr) != 1)
        return false;
    return X509_verify_cert(context.get()) == 1;
}

} // namespace

// The system's roots come from the hashed folder when it has any, read certificate by certificate
// as a verification asks; only without one is the whole bundle parsed.
TEST(WapiTrustStore, SystemRootsComeFromTheHashedFolderElseFromTheBundle) {
    const QTemporaryDir hashed, unhashed, empty;
    ASSERT_TRUE(hashed.isValid() && unhashed.isValid() && empty.isValid());
    const QString caFile = TTestPki::Shared().caFile;
    const TCertificate ca = ReadCertificate(caFile);
    ASSERT_TRUE(ca);
    const QString hashName = QString::asprintf(
        "%08lx.0", X509_NAME_hash_ex(X509_get_subject_name(ca.get()), nullptr, nullptr, nullptr));
    ASSERT_TRUE(QFile::copy(caFile, hashed.filePath(hashName)));
    ASSERT_TRUE(QFile::copy(caFile, unhashed.filePath(u"test-ca.pem"_s)));
    // A hashed folder of other roots, for the case where it serves and the bundle is not read.
    ASSERT_TRUE(QFile::copy(TTestPki::Shared().untrustedCaFile, empty.filePath(u"00000000.0"_s)));

    struct Case {
        const char* name;
        QString bundle;
        QString folder;
        bool trusted;
    };
    for (const Case& c :
         {Case{"hashed folder", {}, hashed.path(), true},
          Case{"folder without hash names, bundle", caFile, unhashed.path(), true},
          Case{"no folder, bundle", caFile, {}, true},
          Case{"folder without hash names, no bundle", {}, unhashed.path(), false},
          Case{"hashed folder without the root, bundle not read", caFile, empty.path(), false},
          Case{"neither", {}, {}, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Trusts(c.bundle, c.folder), c.trusted);
    }
}
