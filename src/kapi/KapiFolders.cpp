#include "KapiFolders.h"

#include <QDirIterator>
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
    return !QFileInfo(path).isDir() || IsFolderEmpty(path);
}

QString FolderDisplayName(const QString& path) {
    QStringView name(path);
    while (name.endsWith(u'/'))
        name.chop(1);
    if (name.isEmpty())
        return path.isEmpty() ? QString() : QStringLiteral("/");
    return name.sliced(name.lastIndexOf(u'/') + 1).toString();
}
