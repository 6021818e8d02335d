#include "KapiSaving.h"

#include "Coop.h"
#include "KapiExceptions.h"
#include "KapiFolders.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TPureLog.h"

#include <unistd.h>
#include <vector>

#include <QFile>
#include <QFileInfo>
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

// Writes the files in order and lists in written every path that is to be removed on failure.
void WriteFiles(const TKapiTask& task, const std::vector<YKapiFile>& files, const QString& folder,
                QStringList& written) {
    CheckDistinctNames(files);
    if (!ForceFolders(folder) || !QFileInfo(folder).isDir())
        throw ECreateDirectoryPathError(u"Cannot create some of the directories in path"_s);
    for (const YKapiFile& file : files) {
        if (task.Canceled())
            throw EKapiAbort();
        const QString path = folder + file->Name();
        KapiLog().Info(u"%s: SavingFile: \"%s\"", task.Id(), path);
        // A new file is listed before it is written, so that one failing halfway goes too. An
        // entry of that name that was there before (a hidden one) is listed only once it has been
        // written: a failed open must not delete it.
        const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        if (!existed)
            written.append(path);
        file->Content()->WriteToFile(path);
        if (existed)
            written.append(path);
    }
}

// Removal is best effort: what cannot be removed is left for the user, who is told that
// saving failed. A link to a folder is removed as a link, never followed.
void RemoveWritten(const QStringList& written) {
    for (const QString& path : written)
        ::unlink(QFile::encodeName(path).constData());
}

// folderPath is the path as the caller gave it, for the messages; folder is the same path trimmed
// and ending in "/", under which the folder is checked, created and written.
void SaveOnWorker(const YKapiTask& task, const std::vector<YKapiFile>& files, const QString& folderPath,
                  const QString& folder, const TKapiSaveFilesDone& onDone, const TKapiFailed& onFailed) {
    if (!IsUsableFolder(folder)) {
        ReportFailure(onFailed, SaveFilesError(TitledFolderNotEmpty, folderPath, PureNew<TPureStringList>()),
                      task);
        return;
    }
    QStringList written;
    QString failure;
    try {
        WriteFiles(*task, files, folder, written);
        KapiLog().Info(u"%s: Successfuly saved", task->Id());
        ScheduleForeground(task, [task, onDone] {
            if (task->CallbackEnabled(onDone))
                onDone();
        });
        return;
    } catch (...) {
        failure = ExceptionText(std::current_exception());
    }
    KapiLog().Warning(u"%s: %s", task->Id(), failure);
    RemoveWritten(written);
    auto techDetails = PureNew<TPureStringList>();
    techDetails->Add(FormatWithObjects(u"Target directory: \"%s\"", folderPath));
    techDetails->Add(failure);
    ReportFailure(onFailed, SaveFilesError(TitledSaveFailed, folderPath, techDetails), task);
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
