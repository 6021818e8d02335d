#include "Saving.h"

#include "Coop.h"
#include "EPureException.h"
#include "KapiExceptions.h"
#include "KapiFileNames.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureAssert.h"
#include "SavingFolders.h"
#include "TPureLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio> // renameat2
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

YKapiFriendlyError SaveFilesError(const QString& titledText, const QString& folder,
                                  YPureStringList techDetails) {
    return PureNew<TKapiFriendlyError>(
        eiSaveFilesError, FormatWithObjects(titledText, HighlightedHtml(FolderDisplayName(folder))),
        std::move(techDetails));
}

// Two files of one name would leave only the second in the folder, and the installation would
// miss the first without anybody noticing.
void CheckDistinctNames(const std::vector<YKapiFile>& files) {
    QSet<QString> names;
    for (const YKapiFile& file : files) {
        if (names.contains(file->Name()))
            throw EKapiDuplicateFileName(u"Installation files contain file \"%s\" more than once",
                                         file->Name());
        names.insert(file->Name());
    }
}

// A name of the list that exists in the target folder already: the saving would replace or
// write through it, so the folder does not count as empty.
class EKapiNameTaken : public EPureException {
public:
    using EPureException::EPureException;
};

// What one saving put into the folder, so that a failure takes back exactly that and nothing
// else: files it created are removed, files it moved in go back to their staging folder.
struct TPlaced {
    QByteArray name;
    QByteArray stagedPath; // moved in from there; empty for a created file
};

class TFolder final {
public:
    explicit TFolder(const QString& folder)
        : fPath(folder)
        , fFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fFd < 0)
            throw EPureFileError(u"Cannot open folder \"%s\". %s", folder, qt_error_string(errno));
    }
    ~TFolder() { ::close(fFd); }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    [[nodiscard]] int Fd() const noexcept { return fFd; }
    [[nodiscard]] const QString& Path() const noexcept { return fPath; }

private:
    const QString fPath;
    const int fFd;
};

void WriteAllTo(int fd, const char* data, qint64 size, const QString& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw EPureFileError(u"Cannot write file \"%s\". %s", path, qt_error_string(errno));
        }
        data += written;
        size -= written;
    }
}

// Copies the staged file's bytes into the new file: in the kernel where the two file systems
// allow it, else through a buffer.
void CopyBytes(int from, int to, const QString& fromPath, const QString& toPath) {
    bool kernelCopy = true;
    for (;;) {
        ssize_t copied = -1;
        if (kernelCopy) {
            copied = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            static thread_local std::vector<char> buffer(std::size_t(1) << 20);
            copied = ::read(from, buffer.data(), buffer.size());
            if (copied > 0)
                WriteAllTo(to, buffer.data(), copied, toPath);
        }
        if (copied == 0)
            return;
        if (copied < 0 && errno != EINTR)
            throw EPureFileError(u"Cannot copy file \"%s\" to \"%s\". %s", fromPath, toPath,
                                 qt_error_string(errno));
    }
}

// The first of the roads in NameWhenWhole, switched off only by tests (SavingDetail).
std::atomic<bool> gUnnamedFilesAllowed{true};

// Writes a new file's bytes into fd from their beginning, also when a road has to be given up and
// the bytes go again by another one.
using TFileWriter = std::function<void(int fd)>;

[[noreturn]] void ThrowCannotCreate(const QString& path) {
    throw EPureFileError(u"Cannot create file \"%s\". %s", path, qt_error_string(errno));
}

void CloseWritten(int fd, const QString& path, bool sync) {
    const bool synced = !sync || ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !synced)
        throw EPureFileError(u"Cannot write file \"%s\". %s", path, qt_error_string(synced ? errno : error));
}

// Errors that say the folder's file system (or this process) cannot take the road, not that the
// name or the disk failed: the file is then written by the next road.
bool RoadUnsupported(int error) {
    return error == EOPNOTSUPP || error == EINVAL || error == ENOSYS || error == EPERM;
}

// An unnamed file in the folder (O_TMPFILE) that gets its name once written and, with sync, on
// disk; a process killed before leaves no entry at all. false when the file system cannot hold an
// unnamed file or it cannot be linked in here, before anything is named.
bool WriteUnnamedThenLink(const TFolder& folder, const QByteArray& name, const QString& path, bool sync,
                          const TFileWriter& writeBytes, std::vector<TPlaced>& placed) {
    const int fd = ::openat(folder.Fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        ThrowCannotCreate(path);
    }
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    writeBytes(fd);
    if (sync && ::fsync(fd) != 0)
        throw EPureFileError(u"Cannot write file \"%s\". %s", path, qt_error_string(errno));
    // Linking refuses a name that exists and never follows a link at it. Through /proc any process
    // may link its own unnamed file; AT_EMPTY_PATH serves where /proc is not mounted, but it needs
    // a privilege.
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, procPath.constData(), folder.Fd(), name.constData(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != ENOENT)
            ThrowCannotCreate(path);
        if (::linkat(fd, "", folder.Fd(), name.constData(), AT_EMPTY_PATH) != 0) {
            if (errno == ENOENT || errno == EPERM)
                return false;
            ThrowCannotCreate(path);
        }
    }
    placed.push_back({name, {}});
    closeFd.dismiss();
    CloseWritten(fd, path, false);
    return true;
}

// A hidden file of a name of its own in the folder, renamed to the file's name once written; a
// process killed before leaves at most that hidden file, which does not make the folder count as
// used. false when the file system can neither rename without replacing nor link, before anything
// is named.
bool WriteHiddenThenRename(const TFolder& folder, const QByteArray& name, const QString& path, bool sync,
                           const TFileWriter& writeBytes, std::vector<TPlaced>& placed) {
    QByteArray hidden;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        hidden = ".tandrel-" +
                 QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0') +
                 ".part";
        fd = ::openat(folder.Fd(), hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (fd < 0 && (errno != EEXIST || attempt == 99))
            ThrowCannotCreate(path);
    }
    auto removeHidden =
        qScopeGuard([&folder, &hidden] { (void)::unlinkat(folder.Fd(), hidden.constData(), 0); });
    try {
        writeBytes(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    CloseWritten(fd, path, sync);
    if (::renameat2(folder.Fd(), hidden.constData(), folder.Fd(), name.constData(), RENAME_NOREPLACE) == 0) {
        removeHidden.dismiss();
    } else {
        if (!RoadUnsupported(errno))
            ThrowCannotCreate(path);
        // Without a rename that refuses to replace, a second link does the same; the hidden name
        // goes then.
        if (::linkat(folder.Fd(), hidden.constData(), folder.Fd(), name.constData(), 0) != 0) {
            if (RoadUnsupported(errno))
                return false;
            ThrowCannotCreate(path);
        }
    }
    placed.push_back({name, {}});
    return true;
}

// Creates the file under its name in the folder and writes it there: on a file system that offers
// no way to name a whole file without replacing, a kill may leave a part of it under its name.
void WriteUnderTheName(const TFolder& folder, const QByteArray& name, const QString& path, bool sync,
                       const TFileWriter& writeBytes, std::vector<TPlaced>& placed) {
    const int fd =
        ::openat(folder.Fd(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowCannotCreate(path);
    placed.push_back({name, {}});
    try {
        writeBytes(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    CloseWritten(fd, path, sync);
}

// Puts a new file into the folder so that its name shows only the whole file: whatever kills the
// process meanwhile leaves the file complete or not there. The file is recorded in placed as soon
// as it has its name. Never replaces an entry, never follows a link.
void NameWhenWhole(const TFolder& folder, const QByteArray& name, const QString& path, bool sync,
                   const TFileWriter& writeBytes, std::vector<TPlaced>& placed) {
    if (gUnnamedFilesAllowed.load(std::memory_order_relaxed) &&
        WriteUnnamedThenLink(folder, name, path, sync, writeBytes, placed))
        return;
    if (WriteHiddenThenRename(folder, name, path, sync, writeBytes, placed))
        return;
    WriteUnderTheName(folder, name, path, sync, writeBytes, placed);
}

// Puts one file into the folder and records it in placed before anything can fail halfway.
// copiedStaged collects the staged files that were copied, to be removed once all is saved.
void PlaceFile(const TFolder& folder, const TKapiFile& file, std::vector<TPlaced>& placed,
               QStringList& copiedStaged) {
    const QByteArray name = QFile::encodeName(file.Name());
    const QString path = folder.Path() + file.Name();
    if (!file.IsStaged()) {
        const QByteArray& bytes = file.Content()->Bytes();
        NameWhenWhole(
            folder, name, path, false,
            [&bytes, &path](int fd) { WriteAllTo(fd, bytes.constData(), bytes.size(), path); }, placed);
        return;
    }
    // On the same file system a rename moves the bytes without copying them.
    const QByteArray staged = QFile::encodeName(file.StagedPath());
    if (::renameat2(AT_FDCWD, staged.constData(), folder.Fd(), name.constData(), RENAME_NOREPLACE) == 0) {
        placed.push_back({name, staged});
        return;
    }
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        throw EPureFileError(u"Cannot move file \"%s\" to \"%s\". %s", file.StagedPath(), path,
                             qt_error_string(errno));
    const int from = ::open(staged.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0)
        throw EPureFileError(u"Cannot open file \"%s\". %s", file.StagedPath(), qt_error_string(errno));
    const auto closeFrom = qScopeGuard([from] { ::close(from); });
    // The staged bytes are removed only after the copy is synced; they must not be lost to a crash.
    NameWhenWhole(
        folder, name, path, true,
        [from, &file, &path](int to) {
            // A road given up starts over; a pipe (in tests) is read once only.
            if (::lseek(from, 0, SEEK_SET) < 0 && errno != ESPIPE)
                throw EPureFileError(u"Cannot copy file \"%s\" to \"%s\". %s", file.StagedPath(), path,
                                     qt_error_string(errno));
            CopyBytes(from, to, file.StagedPath(), path);
        },
        placed);
    copiedStaged.append(file.StagedPath());
}

// Writes the files in order into the folder; placed lists what is to be taken back on failure.
void WriteFiles(const TKapiTask& task, const std::vector<YKapiFile>& files, const QString& folder,
                std::optional<TFolder>& target, std::vector<TPlaced>& placed) {
    CheckDistinctNames(files);
    if (!ForceFolders(folder) || !QFileInfo(folder).isDir())
        throw ECreateDirectoryPathError(u"Cannot create some of the directories in path"_s);
    target.emplace(folder);
    // Hidden entries let the folder count as empty, but none of them may stand where a file goes.
    for (const YKapiFile& file : files) {
        struct stat entry {};
        if (::fstatat(target->Fd(), QFile::encodeName(file->Name()).constData(), &entry,
                      AT_SYMLINK_NOFOLLOW) == 0)
            throw EKapiNameTaken(u"Target directory already contains \"%s\"", file->Name());
    }
    QStringList copiedStaged;
    for (const YKapiFile& file : files) {
        if (task.Canceled())
            throw EKapiAbort();
        KapiLog().Info(u"%s: SavingFile: \"%s\"", task.Id(), folder + file->Name());
        PlaceFile(*target, *file, placed, copiedStaged);
    }
    // A copy must be on disk, entry included, before its staged original goes. A rename moves the
    // original itself and, like any file move, forces nothing to disk: on ext4 that flush cost
    // more than a third of the whole download's time.
    if (!copiedStaged.isEmpty() && ::fsync(target->Fd()) != 0 && errno != EINVAL)
        throw EPureFileError(u"Cannot write folder \"%s\". %s", folder, qt_error_string(errno));
    for (const QString& path : std::as_const(copiedStaged))
        (void)::unlink(QFile::encodeName(path).constData());
}

// Takes back what this saving placed, newest first; best effort: what cannot be taken back is
// left for the user, who is told that saving failed.
void TakeBack(const std::optional<TFolder>& target, const std::vector<TPlaced>& placed) {
    if (!target)
        return;
    for (auto item = placed.rbegin(); item != placed.rend(); ++item) {
        if (!item->stagedPath.isEmpty() && ::renameat2(target->Fd(), item->name.constData(), AT_FDCWD,
                                                       item->stagedPath.constData(), RENAME_NOREPLACE) == 0)
            continue;
        (void)::unlinkat(target->Fd(), item->name.constData(), 0);
    }
}

// folderPath is the path as the caller gave it, for the messages; folder is the same path trimmed
// and ending in "/", under which the folder is checked, created and written.
void SaveOnWorker(const YKapiTask& task, const std::vector<YKapiFile>& files, const QString& folderPath,
                  const QString& folder, const TKapiSaveFilesDone& onDone, const TKapiFailed& onFailed) {
    if (!IsUsableFolder(folder)) {
        ReportFailure(onFailed, FolderNotEmptyError(folderPath), task);
        return;
    }
    std::optional<TFolder> target;
    std::vector<TPlaced> placed;
    QString failure;
    try {
        WriteFiles(*task, files, folder, target, placed);
        // The downloaded bytes have arrived where they belong: the staging folders can go.
        for (const YKapiFile& file : files)
            if (file->StagingFolder())
                file->StagingFolder()->Remove();
        KapiLog().Info(u"%s: Successfuly saved", task->Id());
        ScheduleForeground(task, [task, onDone] {
            if (task->CallbackEnabled(onDone))
                onDone();
        });
        return;
    } catch (const EKapiNameTaken& taken) {
        KapiLog().Warning(u"%s: %s", task->Id(), ExceptionText(taken));
        ReportFailure(onFailed, FolderNotEmptyError(folderPath), task);
        return;
    } catch (...) {
        failure = ExceptionText(std::current_exception());
    }
    KapiLog().Warning(u"%s: %s", task->Id(), failure);
    TakeBack(target, placed);
    ReportFailure(onFailed, SaveFailedError(folderPath, failure), task);
}

} // namespace

YKapiTask SaveFilesToFolder(const YKapiFileList& files, const QString& folderPath, TKapiSaveFilesDone onDone,
                            TKapiFailed onFailed) {
    auto task = PureNew<TKapiTask>(u"SaveFilesToFolder"_s);
    KapiLog().Separate(llInfo);
    KapiLog().Notice(u"%s TargetFolder=\"%s\", Files=%o", task->Id(), folderPath, files);
    PURE_ASSERT(files);
    PURE_ASSERT(!folderPath.isEmpty());

    // The worker takes its own list of the files, so that the caller's list may change meanwhile.
    std::vector<YKapiFile> items;
    items.reserve(std::size_t(files->Count()));
    for (const YKapiFile& file : *files)
        items.push_back(file);
    // A path with blanks around it must not be checked in one place and written in another.
    ScheduleBackground(task,
                       [task, items = std::move(items), folderPath, folder = IncludeTrailingSlash(folderPath),
                        onDone = std::move(onDone), onFailed = std::move(onFailed)] {
                           SaveOnWorker(task, items, folderPath, folder, onDone, onFailed);
                       });
    return task;
}

YKapiFriendlyError FolderNotEmptyError(const QString& folderPath) {
    return SaveFilesError(TitledFolderNotEmpty, folderPath, PureNew<TPureStringList>());
}

YKapiFriendlyError SaveFailedError(const QString& folderPath, const QString& reason) {
    return SaveFilesError(TitledSaveFailed, folderPath,
                          TPureStringList::CreateWithItems(
                              {FormatWithObjects(u"Target directory: \"%s\"", folderPath), reason}));
}

YKapiFriendlyError TargetFolderError(const QString& folder) {
    if (!IsUsableFolder(folder))
        return FolderNotEmptyError(folder);
    if (const QString reason = UnwritableTargetReason(folder); !reason.isEmpty())
        return SaveFailedError(folder, reason);
    return nullptr;
}

void SavingDetail::AllowUnnamedFiles(bool allowed) noexcept {
    gUnnamedFilesAllowed.store(allowed, std::memory_order_relaxed);
}
