#pragma once

#include "TKapiFileList.h"

#include <QSet>
#include <QStringList>

// What a saving into a folder must not leave behind when it does not finish: the files it
// wrote (never one that was there before) and the folder when the saving created it.
class TSavingLeftovers final {
public:
    TSavingLeftovers() = default;
    // Taken just before the saving starts. The folder ends with "/"; whether it existed is
    // known by the caller, who may have looked before anything could create it.
    TSavingLeftovers(const QString& folder, bool folderExisted, const YKapiFileList& files);

    // The paths the files take, in the order of the files.
    [[nodiscard]] const QStringList& Paths() const noexcept { return fPaths; }

    // After a saving that did not finish. An interruption may come after the last file was
    // written, when the saving no longer removes its files: after one they go here. A failed
    // saving has removed its own. A folder the saving created goes when it is empty (never
    // anything else in it).
    void Remove(bool interrupted) const;

private:
    QString fFolder;
    bool fFolderExisted = true;
    QStringList fPaths;
    QSet<QString> fPathsBefore;
};
