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
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QFileInfo>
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

// Creates the file under its name in the folder; never replaces an entry, never follows a link.
int CreateNew(const TFolder& folder, const QByteArray& name, const QString& path) {
    const int fd =
        ::openat(folder.Fd(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EPureFileError(u"Cannot create file \"%s\". %s", path, qt_error_string(errno));
    return fd;
}

void CloseWritten(int fd, const QString& path, bool sync) {
    const bool synced = !sync || ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !synced)
        throw EPureFileError(u"Cannot write file \"%s\". %s", path, qt_error_string(synced ? errno : error));
}

// Puts one file into the folder and records it in placed before anything can fail halfway.
// copiedStaged collects the staged files that were copied, to be removed once all is saved.
void PlaceFile(const TFolder& folder, const TKapiFile& file, std::vector<TPlaced>& placed,
               QStringList& copiedStaged) {
    const QByteArray name = QFile::encodeName(file.Name());
    const QString path = folder.Path() + file.Name();
    if (!file.IsStaged()) {
        const int fd = CreateNew(folder, name, path);
        placed.push_back({name, {}});
        const QByteArray& bytes = file.Content()->Bytes();
        try {
            WriteAllTo(fd, bytes.constData(), bytes.size(), path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        CloseWritten(fd, path, false);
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
    const int to = CreateNew(folder, name, path);
    placed.push_back({name, {}});
    try {
        CopyBytes(from, to, file.StagedPath(), path);
    } catch (...) {
        ::close(to);
        throw;
    }
    // The staged bytes are removed only after this; they must not be lost to a crash.
    CloseWritten(to, path, true);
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
