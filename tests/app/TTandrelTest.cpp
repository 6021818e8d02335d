/*
 * Tests reading a program's version block from ELF files, and what TTandrel derives from it:
 * version text, language, DefaultKelvo, build configuration and the per-user data paths. The
 * running test binary and two prebuilt fixtures serve as real inputs. The VersionBlocks fixture
 * makes further executables by running objcopy on the plain fixture. The data-folder tests point
 * XDG_DATA_HOME into the fixture's folder before constructing a TTandrel.
 */
#include "TTandrel.h"

#include "../support/QtPrinters.h"
#include "../support/TChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Paths provided as build macros: one executable carrying a Slovak block, and one carrying no
// block at all.
const QString kSkFixture = QStringLiteral(VERSION_FIXTURE_SK);
const QString kPlainFixture = QStringLiteral(VERSION_FIXTURE_PLAIN);

// Copies of an executable with a version block of our choosing, made with objcopy, so that
// damaged or unusual blocks can be read from a real ELF file.
class VersionBlocks : public testing::Test {
protected:
    // Each call writes the block to a numbered text file and adds it as the ".tandrel.version"
    // section of a numbered copy of the plain fixture, so several blocks in one test never
    // overwrite each other. EXPECT is used because the function returns a value; a failed objcopy
    // shows up again in the caller's checks.
    QString WithBlock(const QByteArray& block) {
        const QString blockPath = fFolder.filePath(u"block%1.txt"_s.arg(++fCount));
        const QString exePath = fFolder.filePath(u"fixture%1"_s.arg(fCount));
        QFile file(blockPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(block);
        file.close();
        TChildProcess objcopy;
        EXPECT_TRUE(
            objcopy.Start(QStringLiteral(OBJCOPY),
                          {u"--add-section"_s, u".tandrel.version="_s + blockPath, kPlainFixture, exePath}))
            << objcopy.Error().toStdString();
        // Allows objcopy up to 30 s before the exit code is checked.
        EXPECT_TRUE(objcopy.WaitForFinished(30000));
        EXPECT_EQ(objcopy.ExitCode(), 0) << objcopy.Errors().toStdString();
        return exePath;
    }
    // Builds a block in the line format: a header line, then one backslash-path=value line each.
    // The language line is added only for a non-null array, so QByteArray() omits it while ""
    // would give an empty value.
    static QByteArray Block(const QByteArray& fileVersion, const QByteArray& language) {
        QByteArray block = "TandrelVersionBlock 1\n"
                           "\\FixedFileInfo\\FileVersion=" +
                           fileVersion +
                           "\n"
                           "\\FixedFileInfo\\ProductVersion=1.1.0.0\n"
                           "\\FixedFileInfo\\FileFlagsMask=0x3F\n"
                           "\\FixedFileInfo\\FileFlags=0x23\n"
                           "\\VarFileInfo\\Translation=0405 04E2\n";
        if (!language.isNull())
            block += "\\StringFileInfo\\040504E2\\UserInterfaceLanguage=" + language + "\n";
        return block;
    }
    // Points the per-user data folder into the test's own folder.
    void UseDataHome() { qputenv("XDG_DATA_HOME", QFile::encodeName(fFolder.filePath(u"data"_s))); }

    QTemporaryDir fFolder;
    int fCount = 0;
};

} // namespace

// The test binary carries its own block. The checks cover the version text with its two-digit
// minor, Czech language, the exe name, and TheTandrel returning the same object each call. A
// missing text entry reads as a null string. The expected flags and build configuration depend on
// NDEBUG.
TEST(TFileVersionInfo, ReadsTheBlockOfTheRunningProgramFromItsFile) {
    const TTandrel& tandrel = TheTandrel();
    EXPECT_EQ(tandrel.Version()->Info(), u"1.01.000.0630"_s);
    EXPECT_EQ(tandrel.Language(), clCZ);
    EXPECT_EQ(tandrel.DefaultKelvo(), ggCZ);
    EXPECT_EQ(QFileInfo(tandrel.ExeFilePath()).fileName(), u"app_tests"_s);
    EXPECT_EQ(&TheTandrel(), &tandrel);

    auto info = PureNew<TFileVersionInfo>(tandrel.ExeFilePath());
    EXPECT_EQ(info->Language(), 0x0405u);
    EXPECT_EQ(info->TextValue(u"CompanyName"_s), u"Velmora"_s);
    EXPECT_EQ(info->TextValue(u"NoSuchEntry"_s), QString());
#ifdef NDEBUG
    EXPECT_EQ(info->FileFlags(), TFileFlags());
    EXPECT_EQ(tandrel.BuildConfiguration(), bcRelease);
#else
    EXPECT_EQ(info->FileFlags(), TFileFlags(ffDebug));
    EXPECT_EQ(tandrel.BuildConfiguration(), bcDebug);
#endif
}

// The Slovak fixture gives the Slovak language and default, version text "2.03", and language id
// 0x041B.
TEST(TFileVersionInfo, ASlovakBuildIsSlovak) {
    auto tandrel = PureNew<TTandrel>(kSkFixture);
    EXPECT_EQ(tandrel->Language(), clSK);
    EXPECT_EQ(tandrel->DefaultKelvo(), ggSK);
    EXPECT_EQ(tandrel->Version()->Info(), u"2.03"_s);
    EXPECT_EQ(PureNew<TFileVersionInfo>(kSkFixture)->Language(), 0x041Bu);
}

// A file without a block and a file that does not exist both give false from TryReadFromFile. The
// constructor throws EFileVersionInfo with a message naming the path, and so does TTandrel's.
TEST(TFileVersionInfo, AFileWithoutBlockIsNotAvailable) {
    EXPECT_FALSE(TFileVersionInfo::ExistsInFile(kPlainFixture));
    EXPECT_FALSE(TFileVersionInfo::TryReadFromFile(kPlainFixture));
    EXPECT_FALSE(TFileVersionInfo::TryReadFromFile(u"/no/such/file"_s));
    try {
        (void)PureNew<TFileVersionInfo>(kPlainFixture);
        FAIL();
    } catch (const EFileVersionInfo& error) {
        EXPECT_EQ(error.Message(), u"Version info for file \"%1\" is not available."_s.arg(kPlainFixture));
    }
    EXPECT_THROW((void)PureNew<TTandrel>(kPlainFixture), EFileVersionInfo);
}

// A block that is present but damaged is found by ExistsInFile, yet reading it throws the
// "Retrieving ... failed" message. The damaged cases are a wrong header, a two-part version and a
// non-numeric part.
TEST_F(VersionBlocks, ADamagedBlockCannotBeRetrieved) {
    for (const QByteArray& block :
         {QByteArray("something else\n"), Block("1.1", "CZ"), Block("1.1.x.0", "CZ")}) {
        const QString path = WithBlock(block);
        EXPECT_TRUE(TFileVersionInfo::ExistsInFile(path));
        try {
            (void)PureNew<TFileVersionInfo>(path);
            ADD_FAILURE() << block.toStdString();
        } catch (const EFileVersionInfo& error) {
            EXPECT_EQ(error.Message(), u"Retrieving version info for file \"%1\" failed."_s.arg(path));
        }
    }
}

TEST_F(VersionBlocks, FlagsAreMaskedAndMapped) {
    auto info = PureNew<TFileVersionInfo>(WithBlock(Block("1.1.0.630", "CZ")));
    EXPECT_EQ(info->FileFlags(), TFileFlags(ffDebug) | ffPreRelease | ffSpecialBuild);
    EXPECT_EQ(info->ProductVersion()->Info(), u"1.01"_s);
}

// Only an exact "CZ" gives Czech; lower case or no language line gives Slovak. Paths are data
// home, then the fixed subfolders, then language, then major.minor with the minor padded to two
// digits: 1.1 becomes 1.01, while 10.12 and 1.123 stay as they are.
TEST_F(VersionBlocks, LanguageAndDataFolderFollowTheBlock) {
    UseDataHome();
    const QString base = fFolder.filePath(u"data/Velmora/Tandrel/"_s);
    const struct {
        QByteArray version;
        QByteArray language;
        TKapiClientLanguage expected;
        QString folder;
    } cases[] = {
        {"1.1.0.630", "CZ", clCZ, u"CZ/1.01/"_s},         {"10.12.0.0", "CZ", clCZ, u"CZ/10.12/"_s},
        {"1.123.0.0", "CZ", clCZ, u"CZ/1.123/"_s},        {"1.1.0.630", "cz", clSK, u"SK/1.01/"_s},
        {"1.1.0.630", QByteArray(), clSK, u"SK/1.01/"_s},
    };
    for (const auto& c : cases) {
        auto tandrel = PureNew<TTandrel>(WithBlock(Block(c.version, c.language)));
        EXPECT_EQ(tandrel->Language(), c.expected)
            << c.version.toStdString() << " " << c.language.toStdString();
        EXPECT_EQ(tandrel->OpenSslFolderPath(), base + c.folder);
        EXPECT_EQ(tandrel->LogFilePath(), base + c.folder + u"Tandrel.log"_s);
        EXPECT_EQ(tandrel->ConfigFilePath(), base + c.folder + u"Config.json"_s);
    }
}

// Constructing a TTandrel creates the data folder. Every level from the data home down must grant
// group and others neither read nor search.
TEST_F(VersionBlocks, TheDataFolderIsCreatedForItsOwnerWithAllParents) {
    UseDataHome();
    auto tandrel = PureNew<TTandrel>(kSkFixture);
    EXPECT_TRUE(QFileInfo(tandrel->OpenSslFolderPath()).isDir());
    QString level = fFolder.filePath(u"data"_s);
    for (const QString& name : {u""_s, u"/Velmora"_s, u"/Tandrel"_s, u"/SK"_s, u"/2.03"_s}) {
        level += name;
        EXPECT_EQ(QFile::permissions(level) &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                  0)
            << level.toStdString();
    }
}
