/*
 * Reads and writes whole files through raw POSIX descriptors, so every system error reaches
 * EPureFileError with the system's own message. TFileDescriptor owns one descriptor and closes it
 * on scope exit. WriteAll and CloseWritten are the write path shared by WriteWholeFile and
 * ReplaceFileAtomically. ReplaceFileAtomically writes a temporary sibling file, syncs it, renames
 * it over the target and then syncs the folder.
 */
#include "PureFiles.h"

#include "EPureException.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Keeps each system call below the size a single read or write may move.
constexpr qsizetype kMaxChunk = qsizetype(1) << 30;

// Owns an open descriptor, or a negative value for none; it cannot be copied, so only one owner
// closes it.
class TFileDescriptor final {
public:
    explicit TFileDescriptor(int descriptor) noexcept
        : fDescriptor(descriptor) {}
    ~TFileDescriptor() {
        if (fDescriptor >= 0)
            ::close(fDescriptor);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    [[nodiscard]] int Get() const noexcept { return fDescriptor; }
    [[nodiscard]] bool IsOpen() const noexcept { return fDescriptor >= 0; }
    // close() reports delayed write errors (network file systems), so its result counts.
    [[nodiscard]] bool Close() noexcept { return ::close(std::exchange(fDescriptor, -1)) == 0; }

private:
    int fDescriptor;
};

[[noreturn]] void RaiseFileError(QStringView format, const QString& path, int error) {
    throw EPureFileError(format, path, qt_error_string(error));
}

void WriteAll(const TFileDescriptor& file, QByteArrayView bytes, const QString& path) {
    const char* next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.Get(), next, std::size_t(std::min(left, kMaxChunk)));
        // A write interrupted by a signal before anything was written is retried.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes with bytes still left makes no progress, so it is reported as a
        // full disk instead of looping forever.
        if (written <= 0)
            RaiseFileError(u"Cannot write file \"%s\". %s", path, written < 0 ? errno : ENOSPC);
        next += written;
        left -= written;
    }
}

void CloseWritten(TFileDescriptor& file, const QString& path) {
    if (!file.Close())
        RaiseFileError(u"Cannot write file \"%s\". %s", path, errno);
}

// Makes the rename itself durable; the data is already in place, so a failure here is not one of
// the write.
void SyncFolderOf(const QString& path) {
    // An fsync on the folder's descriptor flushes its list of entries; a folder that cannot be
    // opened or synced is passed over silently.
    const TFileDescriptor folder(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen())
        ::fsync(folder.Get());
}

} // namespace

QByteArray ReadWholeFile(const QString& path, qsizetype maximumSize) {
    const TFileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen())
        RaiseFileError(u"Cannot open file \"%s\". %s", path, errno);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        RaiseFileError(u"Cannot open file \"%s\". %s", path, errno);
    if (S_ISDIR(status.st_mode))
        RaiseFileError(u"Cannot open file \"%s\". %s", path, EISDIR);
    // Checked before reading, so an oversized regular file allocates nothing.
    if (status.st_size > maximumSize)
        throw EPureFileError(u"File \"%s\" is too large to be read into memory.", path);

    // A regular file comes in one read of its whole size; the loop only matters for files that grow
    // meanwhile and for special files that tell no size.
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Checked before growing, so a special file that never ends stops once it passes
            // maximumSize.
            if (filled > maximumSize)
                throw EPureFileError(u"File \"%s\" is too large to be read into memory.", path);
            // Grows by the amount already read, at least 64 KiB and at most kMaxChunk: a 100-byte
            // file fills on the first read, then grows to 65,636 bytes for the read that returns 0
            // and ends the loop.
            bytes.resize(filled + std::clamp<qsizetype>(filled, qsizetype(64) * 1024, kMaxChunk));
        }
        const ssize_t count = ::read(file.Get(), bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            RaiseFileError(u"Cannot read file \"%s\". %s", path, errno);
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > maximumSize)
        throw EPureFileError(u"File \"%s\" is too large to be read into memory.", path);
    bytes.truncate(filled);
    return bytes;
}

void WriteWholeFile(const QString& path, QByteArrayView bytes, bool append, unsigned mode) {
    // O_APPEND keeps the existing contents and O_TRUNC empties an existing file; mode applies only
    // when the file is created.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    TFileDescriptor file(::open(QFile::encodeName(path).constData(), flags, mode));
    if (!file.IsOpen())
        RaiseFileError(append ? u"Cannot open file \"%s\". %s" : u"Cannot create file \"%s\". %s", path,
                       errno);
    WriteAll(file, bytes, path);
    CloseWritten(file, path);
}

void ReplaceFileAtomically(const QString& path, QByteArrayView bytes, unsigned mode, QStringView owner) {
    // O_EXCL refuses every existing name, a planted symbolic link included.
    QString temporaryPath;
    int descriptor = -1;
    // Tries up to ten random names from 0 to 999,999; only a taken name (EEXIST) is retried, and
    // any other error raises at once.
    for (int attempt = 0; attempt < 10 && descriptor < 0; ++attempt) {
        temporaryPath = FormatWithObjects(u"%s.temp%d", path, QRandomGenerator::global()->bounded(1000000));
        descriptor = ::open(QFile::encodeName(temporaryPath).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor < 0 && errno != EEXIST)
            RaiseFileError(u"Cannot create file \"%s\". %s", temporaryPath, errno);
    }
    if (descriptor < 0)
        throw EPureError(u"%s.WriteToFile cannot find free temporary file name for atomically write \"%s\".",
                         owner, path);

    // The descriptor is owned from here, so every throw below closes it before the temporary file
    // is unlinked.
    TFileDescriptor file(descriptor);
    const QByteArray encodedTemporaryPath = QFile::encodeName(temporaryPath);
    try {
        WriteAll(file, bytes, temporaryPath);
        // The fsync comes before the rename, so the new contents are on disk before the name
        // points at them.
        if (::fsync(file.Get()) != 0)
            RaiseFileError(u"Cannot write file \"%s\". %s", temporaryPath, errno);
        CloseWritten(file, temporaryPath);
        // rename() replaces the target in one step: there is no moment without it.
        if (::rename(encodedTemporaryPath.constData(), QFile::encodeName(path).constData()) != 0)
            throw EPureError(u"%s.WriteToFile cannot rename temporary file \"%s\" to target file \"%s\" for "
                             u"atomically write.",
                             owner, temporaryPath, path);
    } catch (...) {
        ::unlink(encodedTemporaryPath.constData());
        throw;
    }
    // Outside the try: the rename has happened, so the temporary name no longer exists and nothing
    // is unlinked.
    SyncFolderOf(path);
}
