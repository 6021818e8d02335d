/*
 * Checks and prepares the folder that receives installation files: whether it counts as empty,
 * whether a typed path is acceptable, which existing parent decides writability, and the creation
 * of missing levels. Only an entry's name decides emptiness, so IsUsableFolder builds on
 * IsFolderEmpty and UniqueFolderName on IsUsableFolder. CreateTargetFolders records each level it
 * made so that a failed run can remove exactly those.
 */
#include "SavingFolders.h"

#include "Pure.h"
#include "PureAssert.h"
#include "PureFormat.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool IsFolderEmpty(const QString& path) {
    // System entries (sockets, pipes, devices, broken links) are asked for too: only the name
    // decides whether an entry is hidden.
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext())
        if (!entries.nextFileInfo().fileName().startsWith(u'.'))
            return false;
    return true;
}

bool IsUsableFolder(const QString& path) {
    // Any path that is not a directory counts as usable, a missing one and also one where a plain
    // file stands.
    return !QFileInfo(path).isDir() || IsFolderEmpty(path);
}

QString UniqueFolderName(const QString& parent, const QString& name) {
    const QString folder = IncludeTrailingSlash(parent);
    QString candidate = name;
    // Example: if "Out" holds a visible file and "Out (1)" does not exist, the result is "Out
    // (1)".
    for (int number = 1; !IsUsableFolder(folder + candidate); ++number)
        candidate = FormatWithObjects(u"%s (%d)", name, number);
    return candidate;
}

bool HasValidPathChars(const QString& path) {
    if (path.isEmpty())
        return false;
    static constexpr QStringView refused = u"\"*<>?|";
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control || refused.contains(c))
            return false;
    return true;
}

bool IsFullFolderPath(const QString& path) {
    return HasValidPathChars(path) && (path.startsWith(u'/') || path.startsWith(u"~/"));
}

QString ExpandedFolderPath(const QString& fullFolderPath) {
    if (fullFolderPath.startsWith(u"~/"))
        return QDir::homePath() + fullFolderPath.sliced(1);
    return fullFolderPath;
}

std::optional<QString> AbsoluteTargetFolder(const QString& given) {
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(given));
    const QFileInfo info(absolute);
    // exists() follows links, so a dangling link reads as missing; isSymLink() still catches it.
    if ((info.exists() || info.isSymLink()) && !info.isDir())
        return std::nullopt;
    return absolute.endsWith(u'/') ? absolute : absolute + u'/';
}

QString UnwritableTargetReason(const QString& path) {
    QString existing = path;
    // Walks up to the nearest existing level: for "/a/b/c/" with only "/a" existing, "/a/b/c/"
    // becomes "/a/b", then "/a"; it stops at "/".
    while (existing.size() > 1 && !QFileInfo::exists(existing))
        existing = QFileInfo(existing.endsWith(u'/') ? existing.chopped(1) : existing).path();
    if (!QFileInfo(existing).isDir())
        return FormatWithObjects(u"\"%s\" is not a folder", existing);
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0)
        return FormatWithObjects(u"Folder \"%s\" cannot be written. %s", existing, std::strerror(errno));
    return {};
}

QString CreateTargetFolders(const QString& path, QStringList& created) {
    PURE_ASSERT(path.startsWith(u'/'));
    // Searching from index 1 skips the root; "/a/b/" yields the levels "/a", then "/a/b".
    for (qsizetype slash = path.indexOf(u'/', 1); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
        const QString folder = path.left(slash);
        if (QFileInfo(folder).isDir())
            continue;
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
            const int error = errno;
            // The error is kept first, since the isDir() check may change errno.
            if (QFileInfo(folder).isDir())
                continue; // another process made it meanwhile: not ours to remove
            return FormatWithObjects(u"Cannot create folder \"%s\". %s", folder, std::strerror(error));
        }
        created.append(folder);
    }
    return {};
}
