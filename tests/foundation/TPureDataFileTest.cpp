/*
 * Tests how TPureData reads and writes files and streams: plain, appending and atomic writes, the
 * file modes given to new files, the messages raised on failure, and the two kinds of stream a
 * buffer hands out. DataFiles gives each test an empty QTemporaryDir, with helpers to read a file
 * back, list the folder including hidden entries, and read a mode with lstat. Atomic writes are
 * expected to go through a temporary file named after the target plus ".temp" and then a rename.
 * The tests therefore check both the final contents and that no temporary file is left. FullDisk
 * mounts a tiny file system to get real out-of-space errors and skips when it cannot mount one.
 */
#include "../support/QtPrinters.h"
#include "../support/TSmallDisk.h"
#include "EPureException.h"
#include "TPureData.h"
#include "TPureDataStream.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Returns the message of an exception of type E. Any other exception propagates. No exception at
// all records a failure and returns an empty string.
template <class E, class Action>
QString MessageOf(Action action) {
    try {
        action();
    } catch (const E& error) {
        return error.Message();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

std::string Std(const QString& text) {
    return text.toStdString();
}

// A fresh folder with helpers to look at what the writes left in it.
class DataFiles : public testing::Test {
protected:
    // Joins the name onto the temporary folder.
    QString Path(const QString& name) const { return fFolder.filePath(name); }
    QByteArray Content(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList Entries() const {
        return QDir(fFolder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // A failed lstat records a failure through EXPECT_EQ. The zero-initialised status then gives
    // mode 0, which matches no expected mode.
    static unsigned ModeOf(const QString& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    QTemporaryDir fFolder;
};

// The umask of the process for the life of the object.
class UmaskScope {
public:
    // umask returns the previous mask, which is kept so the destructor restores it even when the
    // test fails.
    explicit UmaskScope(mode_t mask)
        : fPrevious(::umask(mask)) {}
    ~UmaskScope() { ::umask(fPrevious); }

private:
    mode_t fPrevious;
};

} // namespace

// Reading and plain writing ----------------------------------------------------------------------

TEST_F(DataFiles, WritesTruncatesAppendsAndReadsBack) {
    // The second write truncates the file, so the shorter contents leave no tail of the first.
    DataFromBytes("first contents")->WriteToFile(Path(u"a.bin"_s));
    DataFromBytes("second")->WriteToFile(Path(u"a.bin"_s));
    EXPECT_EQ(Content(u"a.bin"_s), "second");
    DataFromBytes("+more")->WriteToFile(Path(u"a.bin"_s), woAppend);
    EXPECT_EQ(TPureData::ReadedFromFile(Path(u"a.bin"_s))->Bytes(), "second+more");

    DataFromBytes("new")->WriteToFile(Path(u"appended.bin"_s), woAppend); // a missing file is created
    EXPECT_EQ(Content(u"appended.bin"_s), "new");
    PureNew<TPureData>()->WriteToFile(Path(u"empty.bin"_s));
    EXPECT_TRUE(TPureData::ReadedFromFile(Path(u"empty.bin"_s))->IsEmpty());

    // 3 MiB of data, so reading and writing must handle contents larger than one small chunk.
    const QByteArray large(3 << 20, 'L');
    DataFromBytes(large)->WriteToFile(Path(u"large.bin"_s));
    EXPECT_EQ(TPureData::ReadedFromFile(Path(u"large.bin"_s))->Bytes(), large);
}

// With umask 0 the mode asked for is applied unchanged. An ordinary new file gets 0644, and
// kPureFileModePrivate gives 0600 for plain, atomic and appending writes to a new file. The empty
// braces pass the default options.
TEST_F(DataFiles, NewFilesGetTheModeTheCallerChose) {
    UmaskScope umask(0);
    DataFromBytes("x")->WriteToFile(Path(u"ordinary"_s));
    DataFromBytes("x")->WriteToFile(Path(u"private"_s), {}, kPureFileModePrivate);
    DataFromBytes("x")->WriteToFile(Path(u"atomic-private"_s), woAtomically, kPureFileModePrivate);
    DataFromBytes("x")->WriteToFile(Path(u"appended-private"_s), woAppend, kPureFileModePrivate);
    EXPECT_EQ(ModeOf(Path(u"ordinary"_s)), 0644u);
    EXPECT_EQ(ModeOf(Path(u"private"_s)), 0600u);
    EXPECT_EQ(ModeOf(Path(u"atomic-private"_s)), 0600u);
    EXPECT_EQ(ModeOf(Path(u"appended-private"_s)), 0600u);
}

// The system's error text follows the quoted path after a period; opening a folder reports "Is a
// directory". A failing ReadFromFile leaves the bytes the buffer already held unchanged.
TEST_F(DataFiles, ReadingFailuresCarryTheSystemsMessage) {
    EXPECT_EQ(MessageOf<EPureFileError>([&] { (void)TPureData::ReadedFromFile(Path(u"missing"_s)); }),
              u"Cannot open file \""_s + Path(u"missing"_s) + u"\". No such file or directory"_s);
    EXPECT_THAT(Std(MessageOf<EPureFileError>([&] { (void)TPureData::ReadedFromFile(fFolder.path()); })),
                HasSubstr("Is a directory"));
    auto data = DataFromBytes("kept");
    EXPECT_THROW(data->ReadFromFile(Path(u"missing"_s)), EPureFileError);
    EXPECT_EQ(data->Bytes(), "kept");
}

TEST_F(DataFiles, AFullDiskRaisesInsteadOfShorteningTheFile) {
    // /dev/full opens but refuses every write with no space left, so this message comes from the
    // write step. A missing folder fails earlier, at creation.
    EXPECT_EQ(MessageOf<EPureFileError>([] { DataFromBytes("x")->WriteToFile(u"/dev/full"_s); }),
              u"Cannot write file \"/dev/full\". No space left on device"_s);
    EXPECT_THROW(DataFromBytes("x")->WriteToFile(u"/dev/full"_s, woAppend), EPureFileError);
    EXPECT_THAT(
        Std(MessageOf<EPureFileError>([&] { DataFromBytes("x")->WriteToFile(Path(u"no/such/folder"_s)); })),
        StartsWith("Cannot create file"));
}

// Atomic writing ---------------------------------------------------------------------------------

TEST_F(DataFiles, AtomicWriteReplacesTheTargetAndLeavesNothingBeside) {
    DataFromBytes("old contents")->WriteToFile(Path(u"Config.json"_s));
    DataFromBytes("new")->WriteToFile(Path(u"Config.json"_s), woAtomically);
    EXPECT_EQ(Content(u"Config.json"_s), "new");
    DataFromBytes("created")->WriteToFile(Path(u"fresh.json"_s), woAtomically);
    EXPECT_EQ(Content(u"fresh.json"_s), "created");
    // Entries also lists hidden entries, so a leftover temporary file would show up here.
    EXPECT_EQ(Entries(), QStringList({u"Config.json"_s, u"fresh.json"_s}));
}

// A reader polling the target while it is rewritten must always find a whole file: either the
// old contents or the new, never none and never a part.
TEST_F(DataFiles, ReadersNeverSeeTheTargetMissingDuringAtomicWrites) {
    const QString target = Path(u"Config.json"_s);
    const QByteArray first(16 * 1024, 'a');
    const QByteArray second(16 * 1024, 'b');
    DataFromBytes(first)->WriteToFile(target);
    // done is atomic because both threads use it. missing and partial are changed only by the
    // reader and are read after join, which orders them.
    std::atomic<bool> done = false;
    int missing = 0;
    int partial = 0;
    std::thread reader([&] {
        while (!done.load()) {
            QFile file(target);
            if (!file.open(QIODevice::ReadOnly)) {
                ++missing;
                continue;
            }
            const QByteArray content = file.readAll();
            if (content != first && content != second)
                ++partial;
        }
    });
    // Alternates the two contents, starting with second, so every one of the 100 writes changes
    // the file.
    for (int i = 0; i < 100; ++i)
        DataFromBytes(i % 2 ? first : second)->WriteToFile(target, woAtomically);
    done = true;
    reader.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(Entries(), QStringList({u"Config.json"_s}));
}

// The rename replaces the link itself, so the file it pointed to keeps its bytes and the target
// becomes a plain file.
TEST_F(DataFiles, AtomicWriteReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    DataFromBytes("elsewhere")->WriteToFile(Path(u"victim"_s));
    ASSERT_TRUE(QFile::link(Path(u"victim"_s), Path(u"Config.json"_s)));
    DataFromBytes("new")->WriteToFile(Path(u"Config.json"_s), woAtomically);
    EXPECT_EQ(Content(u"victim"_s), "elsewhere");
    EXPECT_FALSE(QFileInfo(Path(u"Config.json"_s)).isSymLink());
    EXPECT_EQ(Content(u"Config.json"_s), "new");
}

// Renaming a file over a non-empty folder fails. The message names target.temp and the target, and
// afterwards only the folder remains with its contents intact, so the temporary file was removed.
TEST_F(DataFiles, AtomicWriteOverAFolderFailsAndRemovesTheTemporaryFile) {
    ASSERT_TRUE(QDir(fFolder.path()).mkdir(u"target"_s));
    DataFromBytes("inside")->WriteToFile(Path(u"target/file"_s));
    const QString message =
        MessageOf<EPureError>([&] { DataFromBytes("x")->WriteToFile(Path(u"target"_s), woAtomically); });
    EXPECT_THAT(Std(message), StartsWith("TPureData.WriteToFile cannot rename temporary file \"" +
                                         Std(Path(u"target.temp"_s))));
    EXPECT_THAT(Std(message), testing::EndsWith("\" to target file \"" + Std(Path(u"target"_s)) +
                                                "\" for atomically write."));
    EXPECT_EQ(Entries(), QStringList({u"target"_s}));
    EXPECT_EQ(Content(u"target/file"_s), "inside");
}

// Combining the two options raises EPureAssertionFailed before any file is created.
TEST_F(DataFiles, AtomicWithAppendIsAProgrammingError) {
    EXPECT_THAT(Std(MessageOf<EPureAssertionFailed>(
                    [&] { DataFromBytes("x")->WriteToFile(Path(u"a"_s), woAtomically | woAppend); })),
                HasSubstr("Options woAtomically and woAppend cannot be used together."));
    EXPECT_TRUE(Entries().isEmpty());
}

// A small file system of its own, so that the disk really fills up. Mounting needs root; elsewhere
// the test is skipped.
class FullDisk : public DataFiles {
protected:
    // GTEST_SKIP in SetUp skips the test body. The 64k disk is smaller than the 256 KiB the test
    // writes.
    void SetUp() override {
        fDisk = std::make_unique<TSmallDisk>(Path(u"small"_s), "64k");
        if (!fDisk->Mounted())
            GTEST_SKIP() << fDisk->Error();
        fMount = fDisk->Folder();
    }
    // Releases the disk before the fixture's members, including the folder it lives in, are
    // destroyed.
    void TearDown() override { fDisk.reset(); }
    QStringList MountEntries() const {
        return QDir(fMount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<TSmallDisk> fDisk;
    QString fMount;
};

// The temporary file cannot hold 256 KiB on the small disk, so the write fails there. The old
// target stays whole and readable, and the temporary file is gone.
TEST_F(FullDisk, FailedAtomicWriteKeepsTheOldTarget) {
    const QString target = fMount + u"/Config.json"_s;
    DataFromBytes("old contents")->WriteToFile(target);
    EXPECT_THAT(Std(MessageOf<EPureFileError>(
                    [&] { DataFromBytes(QByteArray(256 * 1024, 'n'))->WriteToFile(target, woAtomically); })),
                testing::AllOf(StartsWith("Cannot write file \"" + Std(target) + ".temp"),
                               testing::EndsWith("No space left on device")));
    EXPECT_EQ(TPureData::ReadedFromFile(target)->Bytes(), "old contents");
    EXPECT_EQ(MountEntries(), QStringList({u"Config.json"_s}));

    // A plain write on the same full disk reports the loss instead of leaving it unnoticed.
    EXPECT_THROW(DataFromBytes(QByteArray(256 * 1024, 'n'))->WriteToFile(target), EPureFileError);
}

// Streams ----------------------------------------------------------------------------------------

TEST(TPureDataStreams, CreatedStreamKeepsTheBufferAliveAndFollowsItsBytes) {
    // CreateStream's stream holds its buffer. After the last handle is reset, the weak reference
    // still sees the object until the stream is destroyed. Writing at the end grows the 6 bytes to
    // 8.
    auto data = DataFromBytes("abcdef");
    const YPureWeakReference weak = data->WeakReference();
    std::unique_ptr<TPureDataStream> stream = data->CreateStream();
    data.reset();
    EXPECT_TRUE(weak->Exists());
    EXPECT_EQ(stream->read(2), "ab");
    EXPECT_EQ(stream->readAll(), "cdef");
    EXPECT_TRUE(stream->atEnd());
    EXPECT_EQ(stream->write("gh"), 2);
    EXPECT_EQ(stream->size(), 8);
    stream.reset();
    EXPECT_FALSE(weak->Exists());
}

// A seek outside the buffer returns false but leaves the position at the nearer end: 10 on 3 bytes
// gives 3, and -1 gives 0. Writing past the end grows the buffer. Shrinking with SetSize pulls the
// position back to the new size, and growing fills with zero bytes.
TEST(TPureDataStreams, WritesGrowTheBufferAndSeekingStaysInside) {
    auto data = DataFromBytes("abc");
    auto stream = data->CreateStream();
    EXPECT_FALSE(stream->seek(10));
    EXPECT_EQ(stream->pos(), 3);
    EXPECT_FALSE(stream->seek(-1));
    EXPECT_EQ(stream->pos(), 0);
    ASSERT_TRUE(stream->seek(2));
    EXPECT_EQ(stream->write("XYZ"), 3);
    EXPECT_EQ(data->Bytes(), "abXYZ");
    EXPECT_EQ(stream->pos(), 5);
    stream->SetSize(2);
    EXPECT_EQ(data->Bytes(), "ab");
    EXPECT_EQ(stream->pos(), 2);
    stream->SetSize(4);
    EXPECT_EQ(data->Bytes(), QByteArray("ab\0\0", 4));
    // Changes made to the buffer directly are seen at once: the stream keeps no copy.
    data->CopyFrom("0123456789");
    // The position is still 2 from the SetSize above, so three bytes of the new contents are read
    // from there.
    EXPECT_EQ(stream->read(3), "234");
}

// Stream() returns the same object each time and rewinds it to 0 on each call, so writing "A"
// overwrites the first byte instead of appending. After Freeze, writes through it raise while
// reads still work.
TEST(TPureDataStreams, OwnStreamIsWeakResetsToTheStartAndRefusesFrozenBuffers) {
    auto data = DataFromBytes("abc");
    const YPureWeakReference weak = data->WeakReference();
    TPureDataStream& stream = data->Stream();
    EXPECT_EQ(stream.readAll(), "abc");
    EXPECT_EQ(&data->Stream(), &stream);
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.write("A"), 1);
    EXPECT_EQ(data->Bytes(), "Abc");

    data->Freeze();
    EXPECT_EQ(MessageOf<EPureError>([&] { data->Stream().write("x"); }),
              u"Modification frozen <TPureData: Size=3, Preview=[Abc]> from access stream."_s);
    EXPECT_EQ(data->Stream().readAll(), "Abc");
    data.reset(); // the own stream does not keep its buffer alive
    EXPECT_FALSE(weak->Exists());
}

// A stream from an immutable handle refuses writes: write returns -1, Qt's failure value, and the
// bytes stay as they were.
TEST(TPureDataStreams, ImmutableHandleGivesAReadOnlyStream) {
    const YPureImmutableData data = DataFromBytes("abc");
    auto stream = data->CreateStream();
    EXPECT_EQ(stream->readAll(), "abc");
    EXPECT_EQ(stream->write("x"), -1);
    EXPECT_EQ(data->Bytes(), "abc");
}

// Reading starts at the source's current position and moves it forward. The second argument caps
// the count, and without it the rest is read. At the end, or with a cap of 0, the result is empty.
TEST(TPureDataStreams, ReadsFromThePositionUpToAMaximum) {
    QBuffer source;
    source.setData("abcdef");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    source.seek(2);
    EXPECT_EQ(TPureData::ReadedFromStream(source, 3)->Bytes(), "cde");
    EXPECT_EQ(TPureData::ReadedFromStream(source, 100)->Bytes(), "f");
    source.seek(1);
    EXPECT_EQ(TPureData::ReadedFromStream(source)->Bytes(), "bcdef");
    EXPECT_TRUE(TPureData::ReadedFromStream(source, 0)->IsEmpty());
    EXPECT_TRUE(TPureData::ReadedFromStream(source)->IsEmpty());
}

// Writing empty data adds nothing.
TEST(TPureDataStreams, WritingToAStreamThatTakesLessRaises) {
    QBuffer target;
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    DataFromBytes("abc")->WriteToStream(target);
    PureNew<TPureData>()->WriteToStream(target);
    EXPECT_EQ(target.data(), "abc");

    QFile full(u"/dev/full"_s);
    // Unbuffered makes the write reach /dev/full at once instead of waiting in Qt's buffer, so the
    // failure is seen inside WriteToStream.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_THAT(Std(MessageOf<EPureFileError>([&] { DataFromBytes("abc")->WriteToStream(full); })),
                StartsWith("Stream write error."));
}
