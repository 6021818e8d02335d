#include "Saving.h"

#include "../support/QtPrinters.h"
#include "../support/TSmallDisk.h"
#include "../support/WaitUntil.h"
#include "EPureException.h"
#include "KapiStaging.h"
#include "SavingFolders.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;
using testing::Not;

namespace {

std::string Std(const QString& text) {
    return text.toStdString();
}

YKapiFile FileOf(const QString& name, qsizetype size, char filler) {
    return PureNew<TKapiFile>(name, PureNew<TPureData>(QByteArray(size, filler)));
}

// file1.bin, file2.bin, ... of the given sizes, each filled with its own digit.
YKapiFileList NumberedFiles(std::initializer_list<qsizetype> sizes) {
    auto files = PureNew<TKapiFileList>();
    int number = 0;
    for (const qsizetype size : sizes) {
        ++number;
        files->Add(FileOf(u"file%1.bin"_s.arg(number), size, char('0' + number)));
    }
    return files;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// How one saving ended, as the callbacks saw it.
struct TSavingResult {
    bool done = false;
    YKapiFriendlyError error;
};

// A scratch folder for the targets and the "Kapi" log in a file of its own.
class SavingFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fRoot.isValid());
        KapiLog().SetWriter(PureNew<TPureLogFileWriter>(fLogFolder.filePath(u"Tandrel.log"_s), 0));
    }
    void TearDown() override { KapiLog().SetWriter(nullptr); }

    QString Path(const QString& relative) const { return fRoot.filePath(relative); }
    QString Log() const { return QString::fromUtf8(Content(fLogFolder.filePath(u"Tandrel.log"_s))); }

    // Saves and runs the event loop until a callback has come.
    TSavingResult Save(const YKapiFileList& files, const QString& folder) {
        TSavingResult result;
        const YKapiTask task = SaveFilesToFolder(
            files, folder, [&result] { result.done = true; },
            [&result](const YKapiFriendlyError& error) { result.error = error; });
        EXPECT_EQ(task->Id(), u"SaveFilesToFolder"_s);
        EXPECT_FALSE(result.done || result.error) << "callbacks never run inside the call";
        EXPECT_TRUE(WaitUntil([&result] { return result.done || bool(result.error); }));
        return result;
    }

    QTemporaryDir fRoot;
    QTemporaryDir fLogFolder;
};

} // namespace

// Folder rules ------------------------------------------------------------------------------------

TEST_F(SavingFiles, OnlyEntriesThatAreNotHiddenMakeAFolderUnusable) {
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"hidden/.git"_s));
    WriteFile(Path(u"hidden/.directory"_s), "x");
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"with-file"_s));
    WriteFile(Path(u"with-file/readme.txt"_s), "x");
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"with-folder/sub"_s));
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"with-pipe"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(u"with-pipe/pipe"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"with-broken-link"_s));
    ASSERT_TRUE(QFile::link(Path(u"nowhere"_s), Path(u"with-broken-link/link"_s)));
    WriteFile(Path(u"plain-file"_s), "x");

    const struct {
        const char16_t* path;
        bool usable;
    } cases[] = {
        {u"missing/deeper", true}, {u"hidden", true},     {u"with-file", false},
        {u"with-folder", false},   {u"with-pipe", false}, {u"with-broken-link", false},
        {u"plain-file", true}, // no folder of that name: creating it will tell
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableFolder(Path(QString::fromUtf16(c.path))), c.usable)
            << Std(QString::fromUtf16(c.path));
}

// Saving ----------------------------------------------------------------------------------------

TEST_F(SavingFiles, WritesEveryFileIntoANewFolderWithItsParents) {
    const QString folder = Path(u"Install/Velmora/Program"_s);
    const TSavingResult result = Save(NumberedFiles({10, 0, 70000}), u"  "_s + folder + u"  "_s);
    EXPECT_TRUE(result.done);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(Entries(folder), QStringList({u"file1.bin"_s, u"file2.bin"_s, u"file3.bin"_s}));
    EXPECT_EQ(Content(folder + u"/file1.bin"_s), QByteArray(10, '1'));
    EXPECT_EQ(Content(folder + u"/file2.bin"_s), QByteArray());
    EXPECT_EQ(Content(folder + u"/file3.bin"_s), QByteArray(70000, '3'));

    const QString log = Log();
    for (const QString& line :
         QStringList{u"| Kapi: SaveFilesToFolder TargetFolder=\"  "_s + folder +
                         u"  \", Files=(3: <TKapiFile: Name=\"file1.bin\""_s,
                     u"Kapi: SaveFilesToFolder: SavingFile: \""_s + folder + u"/file1.bin\"\r\n"_s,
                     u"Kapi: SaveFilesToFolder: SavingFile: \""_s + folder + u"/file3.bin\"\r\n"_s,
                     u"Kapi: SaveFilesToFolder: Successfuly saved\r\n"_s})
        EXPECT_THAT(Std(log), HasSubstr(Std(line)));
}

TEST_F(SavingFiles, AFolderWithOnlyHiddenEntriesIsUsedAndKeepsThem) {
    const QString folder = Path(u"Program"_s);
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"Program/.thumbnails"_s));
    WriteFile(folder + u"/.directory"_s, "[Desktop Entry]");
    EXPECT_TRUE(Save(NumberedFiles({5}), folder).done);
    EXPECT_EQ(Entries(folder), QStringList({u".directory"_s, u".thumbnails"_s, u"file1.bin"_s}));
    EXPECT_EQ(Content(folder + u"/.directory"_s), "[Desktop Entry]");
}

TEST_F(SavingFiles, ANonEmptyFolderIsRefusedWithoutWritingAnything) {
    const QString folder = Path(u"Q&A <Test>"_s);
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(u"Q&A <Test>/sub"_s));
    const TSavingResult result = Save(NumberedFiles({5, 5}), folder + u'/');
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.error->Identifier(), eiSaveFilesError);
    EXPECT_EQ(result.error->Title(), u"Složka není prázdná"_s);
    EXPECT_THAT(Std(result.error->Solution()),
                testing::StartsWith("Vybraná složka <font color=\"#0000A4\">Q&amp;A &lt;Test&gt;</font> "
                                    "není prázdná. "));
    EXPECT_EQ(result.error->TechDetails()->Count(), 0);
    EXPECT_EQ(Entries(folder), QStringList({u"sub"_s}));
    EXPECT_THAT(Std(Log()), HasSubstr("Kapi: SaveFilesToFolder: Error=<TKapiFriendlyError: "
                                      "Identifier=SaveFilesError, Title=\"Složka není prázdná\""));
}

TEST_F(SavingFiles, AFolderThatCannotBeCreatedIsReportedWithItsCause) {
    WriteFile(Path(u"occupied"_s), "a file where a folder should go");
    const QString folder = Path(u"occupied/Program"_s);
    const TSavingResult result = Save(NumberedFiles({5}), folder);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->Identifier(), eiSaveFilesError);
    EXPECT_EQ(result.error->Title(), u"Chyba při ukládání instalačních souborů"_s);
    EXPECT_THAT(Std(result.error->Solution()),
                testing::StartsWith("Instalační soubory nebylo možné uložit do vybrané složky "
                                    "<font color=\"#0000A4\">Program</font>. "));
    EXPECT_EQ(result.error->TechDetails()->ToStringList(),
              QStringList({u"Target directory: \""_s + folder + u'"',
                           u"ECreateDirectoryPathError: Cannot create some of the directories in path"_s}));
    EXPECT_EQ(Content(Path(u"occupied"_s)), "a file where a folder should go");
}

// The later file of one name would silently replace the earlier one in the folder.
TEST_F(SavingFiles, TwoFilesOfOneNameAreRefusedBeforeAnythingIsWritten) {
    auto files = NumberedFiles({5, 5});
    files->Add(FileOf(u"file1.bin"_s, 3, 'x'));
    const TSavingResult result = Save(files, Path(u"Program"_s));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->TechDetails()->Item(1),
              u"EKapiDuplicateFileName: Installation files contain file \"file1.bin\" more than once"_s);
    EXPECT_FALSE(QFileInfo::exists(Path(u"Program"_s)));
}

TEST_F(SavingFiles, MissingArgumentsAreProgrammingErrors) {
    EXPECT_THROW((void)SaveFilesToFolder(nullptr, Path(u"Program"_s), {}, {}), EPureAssertionFailed);
    EXPECT_THROW((void)SaveFilesToFolder(NumberedFiles({1}), QString(), {}, {}), EPureAssertionFailed);
}

// A small file system of its own, so that the disk really fills up. Mounting needs root; elsewhere
// the test is skipped.
class SavingToAFullDisk : public SavingFiles {
protected:
    void SetUp() override {
        SavingFiles::SetUp();
        fDisk = std::make_unique<TSmallDisk>(Path(u"small"_s), "64k");
        if (!fDisk->Mounted())
            GTEST_SKIP() << fDisk->Error();
        fMount = fDisk->Folder();
    }
    void TearDown() override {
        fDisk.reset();
        SavingFiles::TearDown();
    }

    std::unique_ptr<TSmallDisk> fDisk;
    QString fMount;
};

TEST_F(SavingToAFullDisk, AWriteFailureOnTheThirdOfFiveFilesLeavesNothingBehind) {
    const QString folder = fMount + u"/Program"_s;
    const TSavingResult result = Save(NumberedFiles({8000, 8000, 256 * 1024, 8000, 8000}), folder);
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.error->Identifier(), eiSaveFilesError);
    EXPECT_EQ(result.error->Title(), u"Chyba při ukládání instalačních souborů"_s);
    const QString writeError =
        u"EPureFileError: Cannot write file \""_s + folder + u"/file3.bin\". No space left on device"_s;
    EXPECT_EQ(result.error->TechDetails()->ToStringList(),
              QStringList({u"Target directory: \""_s + folder + u'"', writeError}));
    // The folder that was created stays; no file does, not even a part of the third.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(Entries(folder), QStringList());

    const QString log = Log();
    EXPECT_THAT(Std(log), HasSubstr(Std(u"Kapi: SaveFilesToFolder: "_s + writeError + u"\r\n"_s)));
    EXPECT_THAT(Std(log), Not(HasSubstr("SavingFile: \"" + Std(folder) + "/file4.bin")));
}

TEST_F(SavingToAFullDisk, AFailureTakesBackOnlyWhatTheSavingCreated) {
    const QString folder = fMount + u"/Program"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + u"/.keep"_s, "mine");
    const TSavingResult result = Save(NumberedFiles({8000, 8000, 256 * 1024}), folder);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(Entries(folder), QStringList({u".keep"_s}));
    EXPECT_EQ(Content(folder + u"/.keep"_s), "mine");
}

// Hidden entries and the files' names -------------------------------------------------------------

// A folder that counts as empty still holds the user's hidden files and links; a file of the
// server's list with such a name must neither replace one nor write through one.
TEST_F(SavingFiles, NeverReplacesOrWritesThroughAnEntryOfTheFolder) {
    const QString folder = Path(u"Home"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + u"/.profile"_s, "the user's own");
    WriteFile(Path(u"outside.cfg"_s), "outside");
    ASSERT_EQ(::symlink(QFile::encodeName(Path(u"outside.cfg"_s)).constData(),
                        QFile::encodeName(folder + u"/.cfg"_s).constData()),
              0);
    for (const QString& name : {u".profile"_s, u".cfg"_s}) {
        auto files = NumberedFiles({10});
        files->Add(FileOf(name, 10, 'x'));
        const TSavingResult result = Save(files, folder);
        ASSERT_TRUE(result.error) << Std(name);
        EXPECT_EQ(result.error->Title(), u"Složka není prázdná"_s);
        EXPECT_EQ(result.error->TechDetails()->Count(), 0);
        // Refused before anything was written.
        EXPECT_EQ(Entries(folder), QStringList({u".cfg"_s, u".profile"_s}));
    }
    EXPECT_EQ(Content(folder + u"/.profile"_s), "the user's own");
    EXPECT_EQ(Content(Path(u"outside.cfg"_s)), "outside");
}

// Staged files ------------------------------------------------------------------------------------

// Bytes that differ at every position, so that a copy that shifts or drops a piece shows.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = char((index * 7 + index / 251) & 0xFF);
    return bytes;
}

YKapiFile StagedFile(const YKapiStagingFolder& staging, const QString& name, const QByteArray& bytes) {
    const QString path = staging->Path() + name + u".part"_s;
    WriteFile(path, bytes);
    return PureNew<TKapiFile>(name, path, bytes.size(), staging);
}

ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Staging in the temporary folder of the case; the original one comes back at the end.
class SavingStagedFiles : public SavingFiles {
protected:
    void TearDown() override {
        qputenv("TMPDIR", fOriginalTemp);
        SavingFiles::TearDown();
    }
    const QByteArray fOriginalTemp = qgetenv("TMPDIR");
};

TEST_F(SavingStagedFiles, MovesStagedFilesWithinAndAcrossFileSystems) {
    TSmallDisk disk(Path(u"tmpfs"_s), "16m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    ASSERT_TRUE(QDir().mkpath(Path(u"temp"_s)));
    const QByteArray big = Pattern(3 * 1024 * 1024 + 17);
    for (const bool acrossFileSystems : {false, true}) {
        SCOPED_TRACE(acrossFileSystems ? "across file systems" : "within one");
        qputenv("TMPDIR", QFile::encodeName(acrossFileSystems ? disk.Folder() : Path(u"temp"_s)));
        const YKapiStagingFolder staging = TKapiStagingFolder::Create();
        const QString stagingPath = staging->Path();
        auto files = PureNew<TKapiFileList>();
        files->Add(StagedFile(staging, u"setup.exe"_s, big));
        files->Add(StagedFile(staging, u"empty.dat"_s, QByteArray()));
        files->Add(FileOf(u"Popis instalace.htm"_s, 100, 'h'));
        const ino_t stagedInode = InodeOf(files->Item(0)->StagedPath());

        const QString folder = Path(acrossFileSystems ? u"across"_s : u"within"_s);
        const TSavingResult result = Save(files, folder);
        ASSERT_TRUE(result.done) << (result.error ? Std(result.error->Info()) : std::string());
        EXPECT_EQ(Content(folder + u"/setup.exe"_s), big);
        EXPECT_EQ(Content(folder + u"/empty.dat"_s), QByteArray());
        EXPECT_EQ(Content(folder + u"/Popis instalace.htm"_s), QByteArray(100, 'h'));
        // Within one file system the file itself moved: no copy was made.
        EXPECT_EQ(InodeOf(folder + u"/setup.exe"_s) == stagedInode, !acrossFileSystems);
        EXPECT_FALSE(QFileInfo::exists(stagingPath)) << "the staging folder goes once all is saved";
    }
}

TEST_F(SavingStagedFiles, AFailedSavingPutsStagedFilesBackForAnotherTry) {
    ASSERT_TRUE(QDir().mkpath(Path(u"temp"_s)));
    qputenv("TMPDIR", QFile::encodeName(Path(u"temp"_s)));
    const YKapiStagingFolder staging = TKapiStagingFolder::Create();
    auto files = PureNew<TKapiFileList>();
    files->Add(StagedFile(staging, u"setup.exe"_s, Pattern(5000)));
    // A name longer than the file system allows fails after the first file was moved in.
    files->Add(FileOf(QString(300, u'n'), 10, 'd'));
    const QString folder = Path(u"Program"_s);
    const TSavingResult result = Save(files, folder);
    ASSERT_TRUE(result.error);
    EXPECT_THAT(Std(result.error->TechDetails()->ToStringList().join(u'\n')),
                HasSubstr("File name too long"));
    EXPECT_EQ(Entries(folder), QStringList());
    // The bytes are still staged, so that the user can save them elsewhere without downloading.
    EXPECT_EQ(Content(files->Item(0)->StagedPath()), Pattern(5000));
    (void)files->Remove(1);
    const QString other = Path(u"Other"_s);
    EXPECT_TRUE(Save(files, other).done);
    EXPECT_EQ(Content(other + u"/setup.exe"_s), Pattern(5000));
}

// The first file is staged as a pipe on a file system of its own, so that saving copies it and the
// worker waits for the bytes the test writes: the cancel comes surely between the first file and
// the second.
TEST_F(SavingStagedFiles, CancelStopsBeforeTheNextFileTakesBackWhatWasSavedAndCallsNothing) {
    TSmallDisk disk(Path(u"tmpfs"_s), "1m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    qputenv("TMPDIR", QFile::encodeName(disk.Folder()));
    const YKapiStagingFolder staging = TKapiStagingFolder::Create();
    const QString pipe = staging->Path() + u"first.part"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Should the worker stop reading early, the test's write must fail instead of ending the run.
    std::signal(SIGPIPE, SIG_IGN);

    constexpr qsizetype kPipeFileSize = 1 << 20; // far more than the pipe buffers
    auto files = PureNew<TKapiFileList>();
    files->Add(PureNew<TKapiFile>(u"first.bin"_s, pipe, kPipeFileSize, staging));
    files->Add(FileOf(u"second.bin"_s, 5, 's'));
    files->Add(FileOf(u"third.bin"_s, 5, 't'));
    const QString folder = Path(u"Program"_s);
    bool called = false;
    const YKapiTask task = SaveFilesToFolder(
        files, folder, [&called] { called = true; }, [&called](const YKapiFriendlyError&) { called = true; });

    // The pipe opens for writing once the worker has opened it for reading.
    int writer = -1;
    QElapsedTimer timer;
    timer.start();
    while (writer < 0 && timer.elapsed() < 10000) {
        writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(writer, 0) << std::strerror(errno);
    ASSERT_EQ(::fcntl(writer, F_SETFL, 0), 0);
    const QByteArray chunk(65536, 'p');
    qsizetype written = 0;
    while (written < kPipeFileSize) {
        const ssize_t count = ::write(writer, chunk.constData(), size_t(chunk.size()));
        if (count <= 0)
            break;
        if (written == 0)
            task->Cancel();
        written += count;
    }
    ::close(writer);
    EXPECT_EQ(written, kPipeFileSize);

    EXPECT_TRUE(WaitUntil([this] { return Log().contains(u"Callback disabled (Canceled)"_s); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(Entries(folder), QStringList()) << "the first file is removed again";
    const QString log = Log();
    EXPECT_THAT(Std(log), HasSubstr("Kapi: SaveFilesToFolder: EKapiAbort: Operation aborted\r\n"));
    EXPECT_THAT(Std(log), Not(HasSubstr("SavingFile: \"" + Std(folder) + "/second.bin")));
}

// Both roads to a whole file under its name: unnamed until linked in, and where a file system
// cannot hold an unnamed file, a hidden temporary name renamed at the end.
class SavingWholeFiles : public SavingStagedFiles {
protected:
    void TearDown() override {
        SavingDetail::AllowUnnamedFiles(true);
        SavingStagedFiles::TearDown();
    }

    // The road's entries in the target while a file is being written: none, or the hidden one.
    static bool IsHiddenPart(const QString& name) {
        return QRegularExpression(u"^\\.tandrel-[0-9a-f]{8}\\.part$"_s).match(name).hasMatch();
    }

    struct TRoad {
        const char* name;
        bool unnamed;
    };
    static constexpr TRoad kRoads[] = {{"unnamed", true}, {"hidden name", false}};
};

// The staged file is a pipe on the disk, copied to a tmpfs: while the test holds back the rest of
// its bytes, the target shows what a kill at that moment would leave.
TEST_F(SavingWholeFiles, ACopyShowsUnderItsNameOnlyWhenWhole) {
    TSmallDisk disk(Path(u"tmpfs"_s), "8m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    ASSERT_TRUE(QDir().mkpath(Path(u"temp"_s)));
    qputenv("TMPDIR", QFile::encodeName(Path(u"temp"_s)));
    std::signal(SIGPIPE, SIG_IGN);
    const QByteArray bytes = Pattern(1 << 20);
    for (const TRoad& road : kRoads) {
        SCOPED_TRACE(road.name);
        SavingDetail::AllowUnnamedFiles(road.unnamed);
        const YKapiStagingFolder staging = TKapiStagingFolder::Create();
        const QString pipe = staging->Path() + u"first.part"_s;
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto files = PureNew<TKapiFileList>();
        files->Add(PureNew<TKapiFile>(u"first.bin"_s, pipe, bytes.size(), staging));
        files->Add(FileOf(u"second.bin"_s, 5, 's'));
        const QString folder = disk.Folder() + u'/' + QString::fromLatin1(road.name);
        TSavingResult result;
        const YKapiTask task = SaveFilesToFolder(
            files, folder, [&result] { result.done = true; },
            [&result](const YKapiFriendlyError& error) { result.error = error; });

        int writer = -1;
        QElapsedTimer timer;
        timer.start();
        while (writer < 0 && timer.elapsed() < 10000) {
            writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(writer, 0) << std::strerror(errno);
        ASSERT_EQ(::fcntl(writer, F_SETFL, 0), 0);
        // Half of the bytes; the pipe holds far less, so most of them have been written meanwhile.
        const qsizetype half = bytes.size() / 2;
        ASSERT_EQ(::write(writer, bytes.constData(), size_t(half)), ssize_t(half));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const QStringList during = Entries(folder);
        if (road.unnamed) {
            EXPECT_EQ(during, QStringList());
        } else {
            ASSERT_EQ(during.size(), 1) << Std(during.join(u' '));
            EXPECT_TRUE(IsHiddenPart(during[0])) << Std(during[0]);
        }
        ASSERT_EQ(::write(writer, bytes.constData() + half, size_t(bytes.size() - half)),
                  ssize_t(bytes.size() - half));
        ::close(writer);

        EXPECT_TRUE(WaitUntil([&result] { return result.done || bool(result.error); }));
        ASSERT_TRUE(result.done) << (result.error ? Std(result.error->Info()) : std::string());
        EXPECT_EQ(Entries(folder), QStringList({u"first.bin"_s, u"second.bin"_s}));
        EXPECT_TRUE(Content(folder + u"/first.bin"_s) == bytes);
        EXPECT_EQ(Content(folder + u"/second.bin"_s), "sssss");
    }
}

// A failure on either road leaves neither a part of the file nor its temporary name: the disk
// fills during a copy, a name is too long for the file system once the bytes are written.
TEST_F(SavingWholeFiles, AFailureLeavesNoPartAndNoTemporaryFile) {
    TSmallDisk disk(Path(u"tmpfs"_s), "256k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    ASSERT_TRUE(QDir().mkpath(Path(u"temp"_s)));
    qputenv("TMPDIR", QFile::encodeName(Path(u"temp"_s)));
    for (const TRoad& road : kRoads) {
        SavingDetail::AllowUnnamedFiles(road.unnamed);
        const struct {
            const char* fault;
            qsizetype stagedSize;
            QString extraName;
            const char* reason;
        } cases[] = {
            {"full disk", 1 << 20, {}, "/setup.exe\". No space left on device"},
            {"long name", 5000, QString(300, u'n'), "File name too long"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road.name) + ", " + c.fault);
            const YKapiStagingFolder staging = TKapiStagingFolder::Create();
            auto files = PureNew<TKapiFileList>();
            files->Add(FileOf(u"readme.txt"_s, 100, 'r'));
            files->Add(StagedFile(staging, u"setup.exe"_s, Pattern(c.stagedSize)));
            if (!c.extraName.isEmpty())
                files->Add(FileOf(c.extraName, 10, 'd'));
            const QString folder =
                disk.Folder() + u'/' + QString::fromLatin1(road.name) + u'-' + QString::fromLatin1(c.fault);
            const TSavingResult result = Save(files, folder);
            ASSERT_TRUE(result.error);
            EXPECT_THAT(Std(result.error->TechDetails()->ToStringList().join(u'\n')), HasSubstr(c.reason));
            EXPECT_EQ(Entries(folder), QStringList());
            EXPECT_EQ(Content(files->Item(1)->StagedPath()), Pattern(c.stagedSize)) << "still staged";
        }
    }
}
