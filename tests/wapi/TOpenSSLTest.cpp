/*
 * Checks what TOpenSSL writes to the "App" log when it is installed to a folder and loaded, and
 * that an instance without a folder loads and logs nothing. A RecordingWriter is set on AppLog
 * before each test and removed afterwards, and every expectation compares its collected lines.
 */
#include "TOpenSSL.h"

#include "../support/QtPrinters.h"
#include "PureLogs.h"
#include "TPureLog.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The "App" log's lines as "sender: message", with separators as "--".
class RecordingWriter final : public TPureLogWriter {
public:
    void Write(TPureDateTime, TPureLogLevel level, std::uint32_t, const QString&, const QString& sender, int,
               const QString& message) override {
        // Each line is "<level name> <sender>: <message>"; the time, thread, category and line
        // number arguments are ignored.
        lines.append(LevelName(level) + u' ' + sender + u": "_s + message);
    }
    void Separate(TPureDateTime, TPureLogLevel, std::uint32_t, const QString&) override {
        lines.append(u"--"_s);
    }
    QStringList lines;
};

class AppLogRecorder : public testing::Test {
protected:
    void SetUp() override { AppLog().SetWriter(fWriter); }
    // Removed again so that later tests do not write into this fixture's writer.
    void TearDown() override { AppLog().SetWriter(nullptr); }
    TRef<RecordingWriter> fWriter = PureNew<RecordingWriter>();
};

} // namespace

// The expected log starts with a separator, and the last line names the crypto library and the
// resolved path, which must be a regular file, not a link.
TEST_F(AppLogRecorder, InstallingAndLoadingLogTheRealCryptoLibrary) {
    const YOpenSSL openSsl = TOpenSSL::InstallToFolder(u"/data/folder/"_s);
    EXPECT_EQ(openSsl->FolderPath(), u"/data/folder/"_s);
    openSsl->LoadToMemory();
    const TOpenSslBackend& backend = TOpenSSL::Backend();
    ASSERT_TRUE(backend.loaded) << backend.failures.join(u", ").toStdString();
    EXPECT_TRUE(backend.cryptoLibraryName.startsWith(u"libcrypto.so"_s));
    EXPECT_TRUE(QFileInfo(backend.cryptoLibraryPath).isFile());
    EXPECT_FALSE(QFileInfo(backend.cryptoLibraryPath).isSymLink());
    EXPECT_EQ(fWriter->lines, QStringList({u"--"_s, u"Info TOpenSSL: InstallToFolder /data/folder/"_s,
                                           u"Info TOpenSSL: LoadToMemory /data/folder/"_s,
                                           u"Info TOpenSSL: Libraries loaded (%1 from \"%2\")"_s.arg(
                                               backend.cryptoLibraryName, backend.cryptoLibraryPath)}));
}

TEST_F(AppLogRecorder, AnOpenSslWithoutFolderLoadsNothing) {
    // An empty folder path; neither a separator nor any other line may appear.
    PureNew<TOpenSSL>(QString())->LoadToMemory();
    EXPECT_TRUE(fWriter->lines.isEmpty());
}
