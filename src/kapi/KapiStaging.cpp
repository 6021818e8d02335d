/*
 * Creates private staging folders in the temporary folder and removes them again, alone or in
 * bulk. Create makes a fresh folder with a marker file and holds a shared, non-blocking flock on
 * that marker for as long as the object lives. Each live folder is kept in one process-wide
 * registry, so that Remove, the destructor, RemoveAllStagingFolders and the registry's own
 * destructor at exit all remove under one mutex, and each folder at most once.
 * RemoveStaleStagingFolders works across processes: it takes an exclusive lock on each old marker,
 * which fails while any process still holds its shared lock.
 */
#include "KapiStaging.h"

#include "EPureException.h"
#include "Pure.h"
#include "PureFormat.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folders of this process that may still exist; removals happen under its mutex.
struct TRegistry {
    // Guards the set and each folder's fRemoved flag, so a folder is never removed twice from two
    // threads.
    std::mutex mutex;
    std::set<TKapiStagingFolder*> folders;
    // Runs at static destruction, so any folder still alive at process end is removed even if its
    // last reference was never released.
    ~TRegistry() {
        std::lock_guard lock(mutex);
        for (TKapiStagingFolder* folder : folders)
            folder->RemoveLocked();
    }
};

// A function-local static is built on first use, so a folder constructed during another static's
// initialisation still finds a ready registry.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// Removes the plain entries of the open folder, then the folder itself by its name in its
// parent. Links are removed as links; subfolders are left (a staging folder never has any), and
// then the folder stays too.
void RemoveFolderContents(int folderFd) {
    // fdopendir takes ownership of the descriptor and closedir closes it; only when fdopendir
    // fails must the descriptor be closed here.
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return;
    }
    // unlinkat with flags 0 fails on a subfolder, so any subfolder stays, and then the later rmdir
    // fails on the non-empty folder.
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        (void)::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

void RemoveFolder(const QByteArray& path) {
    // With O_NOFOLLOW a link in place of the folder fails to open, and nothing is removed through
    // it.
    const int folderFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    RemoveFolderContents(folderFd);
    (void)::rmdir(path.constData());
}

// Accepts exactly kNamePrefix followed by eight ASCII digits: the prefix plus "00012345" passes,
// while seven or nine digits, or a letter among them, are rejected.
bool IsStagingName(QStringView name) {
    if (!name.startsWith(TKapiStagingFolder::kNamePrefix))
        return false;
    const QStringView digits = name.sliced(TKapiStagingFolder::kNamePrefix.size());
    return digits.size() == 8 &&
           std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

YKapiStagingFolder TKapiStagingFolder::Create() {
    const QString path = CreateUniqueTempFolder(kNamePrefix);
    const QByteArray marker = QFile::encodeName(path + kMarkerName);
    // The marker is placed directly after path, which therefore ends in "/". O_EXCL makes the open
    // fail if anything of that name is already there, a link included.
    const int markerFd = ::open(marker.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (markerFd < 0 || ::flock(markerFd, LOCK_SH | LOCK_NB) != 0) {
        // errno is saved first, because close and RemoveFolder may overwrite it before the message
        // is built.
        const int error = errno;
        if (markerFd >= 0)
            ::close(markerFd);
        RemoveFolder(QFile::encodeName(path));
        throw EPureFileError(u"Cannot create file \"%s\". %s", QFile::decodeName(marker),
                             qt_error_string(error));
    }
    // The marker's descriptor stays open inside the object, because closing it would release the
    // shared lock.
    return PureNew<TKapiStagingFolder>(path, markerFd);
}

TKapiStagingFolder::TKapiStagingFolder(QString path, int markerFd)
    : fPath(std::move(path))
    , fMarkerFd(markerFd) {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Registering here, not in Create, means every constructed folder, however made, is found by
    // RemoveAllStagingFolders and at exit.
    registry.folders.insert(this);
}

TKapiStagingFolder::~TKapiStagingFolder() {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Removes and unregisters under one lock, so the registry's destructor can never reach an
    // object that is already destroyed.
    RemoveLocked();
    registry.folders.erase(this);
}

void TKapiStagingFolder::Remove() noexcept {
    std::lock_guard lock(Registry().mutex);
    RemoveLocked();
}

void TKapiStagingFolder::RemoveLocked() noexcept {
    if (fRemoved)
        return;
    // Set first, so a later Remove, RemoveAllStagingFolders or destructor call returns at once.
    fRemoved = true;
    // The folder goes before the marker is closed, so the shared lock stays held for the whole
    // removal, and no stale sweep elsewhere can take the folder midway.
    RemoveFolder(QFile::encodeName(fPath));
    ::close(fMarkerFd);
}

QString TKapiStagingFolder::InfoDetails() const {
    return FormatWithObjects(u"Path=\"%s\"", fPath);
}

void RemoveAllStagingFolders() noexcept {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Folders stay in the set, only marked removed; each one's destructor still erases itself
    // later.
    for (TKapiStagingFolder* folder : registry.folders)
        folder->RemoveLocked();
}

int RemoveStaleStagingFolders(std::chrono::seconds maxAge) noexcept {
    const QString temp = TempFolderPath();
    if (!temp.startsWith(u'/'))
        return 0;
    DIR* listing = ::opendir(QFile::encodeName(temp).constData());
    if (!listing)
        return 0;
    const uid_t user = ::getuid();
    // limit is now minus maxAge; with the default 24 hours, a marker last modified more than 86400
    // seconds ago counts as old.
    const time_t limit = ::time(nullptr) - time_t(maxAge.count());
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsStagingName(QFile::decodeName(entry->d_name)))
            continue;
        // The folder itself, never a link to one, and only the user's own.
        const int folderFd =
            ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        struct stat folderStat {};
        const QByteArray marker = QFile::encodeName(TKapiStagingFolder::kMarkerName.toString());
        const int markerFd =
            ::openat(folderFd, marker.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat markerStat {};
        // Every test must pass: marker present and a regular file, folder and marker owned by this
        // user, the marker older than limit, and the exclusive lock granted, which is refused
        // while a live process holds its shared lock.
        const bool stale = markerFd >= 0 && ::fstat(folderFd, &folderStat) == 0 &&
                           folderStat.st_uid == user && ::fstat(markerFd, &markerStat) == 0 &&
                           S_ISREG(markerStat.st_mode) && markerStat.st_uid == user &&
                           markerStat.st_mtime < limit && ::flock(markerFd, LOCK_EX | LOCK_NB) == 0;
        if (markerFd >= 0)
            ::close(markerFd);
        if (!stale) {
            ::close(folderFd);
            continue;
        }
        RemoveFolderContents(folderFd);
        // Counted only when the folder itself went; a folder still holding a subfolder fails here
        // and is not counted.
        if (::unlinkat(::dirfd(listing), entry->d_name, AT_REMOVEDIR) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

qint64 FreeDiskSpace(const QString& path) noexcept {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Available blocks times fragment size, widened to 64 bits before multiplying: 1000 blocks of
    // 4096 bytes give 4096000.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
