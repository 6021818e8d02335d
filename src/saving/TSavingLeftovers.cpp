/*
 * Records each target path before a saving starts and which of them already existed, so that
 * Remove deletes only the files the saving added, and the folder only if the saving created it.
 */
#include "TSavingLeftovers.h"

#include "PureAssert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TSavingLeftovers::TSavingLeftovers(const QString& folder, bool folderExisted, const YKapiFileList& files)
    : fFolder(folder)
    , fFolderExisted(folderExisted) {
    PURE_ASSERT(files && folder.endsWith(u'/'));
    for (const YKapiFile& file : *files) {
        const QString path = fFolder + file->Name();
        fPaths.append(path);
        // A dangling link counts as there: removing it would lose what the user put there.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            fPathsBefore.insert(path);
    }
}

void TSavingLeftovers::Remove(bool interrupted) const {
    if (fFolder.isEmpty())
        return;
    if (interrupted)
        for (const QString& path : fPaths)
            if (!fPathsBefore.contains(path))
                QFile::remove(path);
    if (!fFolderExisted)
        QDir().rmdir(fFolder);
}
