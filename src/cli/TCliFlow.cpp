#include "TCliFlow.h"

#include "CliFormat.h"
#include "CliSignals.h"
#include "CliTexts.h"
#include "Kapi.h"
#include "KapiFolders.h"
#include "KapiProductOrder.h"
#include "KapiSaving.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureAssert.h"
#include "PureLogs.h"
#include "TPureLog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a worker that cannot be stopped (a service call in flight) may hold up the end.
constexpr qint64 kWorkerGraceMs = 1500;
constexpr int kWorkerPollMs = 10;

const QString kInstallTxiFileName = u"install.txi"_s;
const QString kDescriptionFileName = u"Popis instalace.htm"_s;

} // namespace

QString CreateCliTargetFolders(const QString& path, QStringList& created) {
    PURE_ASSERT(path.startsWith(u'/'));
    for (qsizetype slash = path.indexOf(u'/', 1); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
        const QString folder = path.left(slash);
        if (QFileInfo(folder).isDir())
            continue;
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
            const int error = errno;
            if (QFileInfo(folder).isDir())
                continue; // another process made it meanwhile: not ours to remove
            return FormatWithObjects(u"Cannot create folder \"%s\". %s", folder, std::strerror(error));
        }
        created.append(folder);
    }
    return {};
}

TCliFlow::TCliFlow(TCliOptions options, TCliRunSetup setup, TCliOutput output)
    : fOptions(std::move(options))
    , fSetup(std::move(setup))
    , fOutput(std::move(output))
    , fProgress(fOutput.progress, fOutput.err) {
    PURE_ASSERT(fSetup.client && fSetup.authorization && fSetup.proxyConfig && fSetup.storedConfig);
    fWorkerPoll.setInterval(kWorkerPollMs);
    QObject::connect(&fWorkerPoll, &QTimer::timeout, &fWorkerPoll, [this] { CheckFinished(); });
}

TCliFlow::~TCliFlow() = default;

template <class... Args>
std::function<void(Args...)> TCliFlow::Bound(void (TCliFlow::*member)(Args...)) {
    return [self = YCliFlow(this), member](Args... args) {
        if (!self->fFinishing)
            ((*self).*member)(args...);
    };
}

TKapiFailed TCliFlow::FailedCallback() {
    return Bound(&TCliFlow::Failed);
}

void TCliFlow::Start(std::function<void(int exitCode)> finished) {
    fFinished = std::move(finished);
    Run(fpSigningIn, CliSigningIn,
        TKapiSession::Start(fSetup.kelvo, fSetup.client, fSetup.proxyConfig, Bound(&TCliFlow::SessionStarted),
                            FailedCallback()));
}

void TCliFlow::Run(TPhase phase, const QString& progressText, const YKapiTask& task) {
    fPhase = phase;
    fCurrentTask = task;
    fTasks.push_back(WeakReferenceOf(task));
    fProgress.Show(progressText, true);
}

void TCliFlow::SessionStarted(const YKapiSession& session) {
    fSession = session;
    Run(fpSigningIn, CliSigningIn,
        fSession->GetProducts(fSetup.authorization, Bound(&TCliFlow::ProductsReceived), FailedCallback()));
}

void TCliFlow::ProductsReceived(const YKapiCompany& company, const YKapiProductList& products) {
    fCompany = company;
    SaveConfiguration();
    if (fOptions.command == ccDownload) {
        DownloadProduct(products);
        return;
    }
    const YKapiProductList ordered = ProductsInOfferOrder(products);
    fProgress.Clear();
    fOutput.out(fOptions.json ? JsonOutput(ProductsJson(fCompany, ordered))
                              : ProductsText(fCompany, ordered).toUtf8());
    Finish(ecSuccess);
}

// As the wizard does after every successful sign-in: the routing always, the credentials as the
// user chose. Without --save-credentials the stored ones stay as they are in the file now: a
// script that signs in with other credentials must not wipe those a person saved, nor those
// another run saved meanwhile.
void TCliFlow::SaveConfiguration() {
    try {
        TTandrelConfig::UpdateFile(fSetup.configFilePath, [this](TTandrelConfig& config) {
            config.SetProxyRouting(fSetup.proxyConfig->Routing());
            if (fOptions.saveCredentials) {
                config.SetKapiAuthorization(fSetup.authorization);
                config.SetProxyAuthorization(fSetup.proxyConfig->Authorization());
            }
        });
    } catch (const std::exception& error) {
        // The sign-in worked and the download need not suffer from a settings file it cannot write.
        AppLog().Warning(u"SaveConfiguration: %s", ExceptionText(error));
        fProgress.Clear();
        fOutput.err(FormatWithObjects(CliConfigNotSaved, ExceptionText(error)).toUtf8() + '\n');
    }
}

void TCliFlow::DownloadProduct(const YKapiProductList& products) {
    for (const YKapiProduct& product : *products)
        if (product->LicenseNumber() == fOptions.licenseNumber) {
            fProduct = product;
            break;
        }
    if (!fProduct) {
        Failed(PureNew<TKapiFriendlyError>(
            eiDownloadUnavailable,
            FormatWithObjects(TitledProductNotFound, HighlightedHtml(fOptions.licenseNumber)),
            PureNew<TPureStringList>()));
        return;
    }
    if (!fProduct->SubscriptionValid()) {
        Failed(PureNew<TKapiFriendlyError>(eiDownloadUnavailable,
                                           FormatWithObjects(TitledSubscriptionEnded,
                                                             HighlightedHtml(fProduct->Name()),
                                                             KapiDateText(fProduct->SubscriptionEndDate())),
                                           PureNew<TPureStringList>()));
        return;
    }
    Run(fpPreparing, CliPreparing,
        fSession->PrepareProductDownload(fProduct->LicenseNumber(), fSetup.authorization,
                                         Bound(&TCliFlow::DownloadPrepared), FailedCallback()));
}

void TCliFlow::DownloadPrepared(const YKapiFileLinkList& links, const YPureData& installTxiContent,
                                const QString& installStartFileName) {
    fInstallTxiContent = installTxiContent;
    fInstallStartFileName = installStartFileName;
    auto self = YCliFlow(this);
    Run(fpDownloading, CliDownloading,
        fSession->DownloadFiles(
            links, false,
            [self](const QString&, qint64 total, qint64 received) {
                if (!self->fFinishing)
                    self->DownloadProgress(total, received);
            },
            Bound(&TCliFlow::FilesDownloaded), FailedCallback()));
}

void TCliFlow::DownloadProgress(qint64 total, qint64 received) {
    // The transfer waits for every report: no texts are made for a line nobody sees.
    const bool last = total > 0 && received >= total;
    if (!fProgress.Due(last))
        return;
    fProgress.Show(CliDownloading + u' ' + DownloadProgressText(total, received), last);
}

void TCliFlow::FilesDownloaded(const YKapiFileList& files) {
    // The installation as the wizard completes it: the server's auxiliary file, then the page
    // that describes the installation.
    PURE_ASSERT(!fInstallStartFileName.isEmpty());
    fInstallationFiles = PureNew<TKapiFileList>(files->Count() + 2);
    for (const YKapiFile& file : *files)
        fInstallationFiles->Add(file);
    if (fInstallTxiContent)
        fInstallationFiles->Add(PureNew<TKapiFile>(kInstallTxiFileName, fInstallTxiContent));
    fInstallationFiles->Add(
        PureNew<TKapiFile>(kDescriptionFileName,
                           fProduct->InstallationDescriptionHtml(fCompany->Name(), fInstallStartFileName)));

    for (const YKapiFile& file : *fInstallationFiles) {
        const QString path = fSetup.targetFolder + file->Name();
        fSavedPaths.append(path);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            fPathsBeforeSaving.insert(path);
    }
    // From here on a failure or an interruption removes files: a second signal must not cut
    // that short and leave part of the installation behind.
    GuardCliCleanup();
    // The folder is made here under the very path that was checked and is reported: the saving
    // makes missing levels with their blanks trimmed, which would be another folder.
    if (const QString failure = CreateCliTargetFolders(fSetup.targetFolder, fCreatedFolders);
        !failure.isEmpty()) {
        Failed(PureNew<TKapiFriendlyError>(
            eiSaveFilesError,
            FormatWithObjects(TitledSaveFailed, HighlightedHtml(FolderDisplayName(fSetup.targetFolder))),
            TPureStringList::CreateWithItems(
                {FormatWithObjects(u"Target directory: \"%s\"", fSetup.targetFolder), failure})));
        return;
    }
    Run(fpSaving, CliSaving,
        SaveFilesToFolder(fInstallationFiles, fSetup.targetFolder, Bound(&TCliFlow::FilesSaved),
                          FailedCallback()));
}

void TCliFlow::FilesSaved() {
    fProgress.Clear();
    if (fOptions.json) {
        nlohmann::ordered_json json;
        json["Product"] = ProductJson(*fProduct);
        json["Folder"] = fSetup.targetFolder.toStdString();
        json["InstallationStartFile"] = QString(fSetup.targetFolder + fInstallStartFileName).toStdString();
        json["Files"] = nlohmann::ordered_json::array();
        for (const QString& path : std::as_const(fSavedPaths))
            json["Files"].push_back(path.toStdString());
        fOutput.out(JsonOutput(json));
    } else {
        fOutput.out((TerminalSafeText(fSavedPaths.join(u'\n'), true) + u'\n').toUtf8());
    }
    Finish(ecSuccess);
}

void TCliFlow::Failed(const YKapiFriendlyError& error) {
    fProgress.Clear();
    fOutput.err(FriendlyErrorText(error).toUtf8());
    Finish(ExitCodeFor(error->Identifier()));
}

void TCliFlow::Interrupt() {
    if (fFinishing)
        return;
    fInterrupted = true;
    if (fCurrentTask)
        fCurrentTask->Cancel();
    fProgress.Clear();
    fOutput.err(CliInterrupted.toUtf8() + '\n');
    Finish(ecInterrupted);
}

void TCliFlow::Abort(int exitCode) {
    if (fFinishing)
        return;
    if (fCurrentTask)
        fCurrentTask->Cancel();
    fProgress.Clear();
    Finish(exitCode);
}

void TCliFlow::Finish(int exitCode) {
    PURE_ASSERT(!fFinishing);
    fFinishing = true;
    fExitCode = exitCode;
    // Only the workers may hold the tasks now, so that their end can be seen.
    fCurrentTask = nullptr;
    fFinishingSince.start();
    CheckFinished();
    if (fPhase != fpDone)
        fWorkerPoll.start();
}

bool TCliFlow::WorkersRunning() const {
    return std::any_of(fTasks.begin(), fTasks.end(),
                       [](const YPureWeakReference& task) { return task && task->Exists(); });
}

void TCliFlow::CheckFinished() {
    if (fPhase == fpDone)
        return;
    // An interrupted saving may still be writing; it removes its files only when it stops.
    const bool mustWait = fInterrupted && fPhase == fpSaving;
    if (WorkersRunning() && (mustWait || fFinishingSince.elapsed() < kWorkerGraceMs))
        return;
    fWorkerPoll.stop();
    RemoveLeftovers();
    fPhase = fpDone;
    if (fFinished)
        fFinished(fExitCode);
}

// After an interrupted or failed saving nothing of this run may stay in the target folder: an
// interruption may come after the last file was written, when the saving no longer removes them.
void TCliFlow::RemoveLeftovers() {
    if (fExitCode == ecSuccess || fSetup.targetFolder.isEmpty())
        return;
    if (fInterrupted && fPhase == fpSaving)
        for (const QString& path : std::as_const(fSavedPaths))
            if (!fPathsBeforeSaving.contains(path))
                QFile::remove(path);
    // The folders this run made go again when they are empty; rmdir never removes anything else.
    for (auto folder = fCreatedFolders.crbegin(); folder != fCreatedFolders.crend(); ++folder)
        ::rmdir(QFile::encodeName(*folder).constData());
}
