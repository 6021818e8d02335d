#include "TCliFlow.h"

#include "CliFormat.h"
#include "CliTexts.h"
#include "Kapi.h"
#include "KapiProductOrder.h"
#include "KapiTexts.h"
#include "ProgramSignals.h"
#include "Pure.h"
#include "PureAssert.h"
#include "PureLogs.h"
#include "Saving.h"
#include "SavingFolders.h"
#include "TPureLog.h"
#include "TandrelInstallation.h"

#include <unistd.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

TCliFlow::TCliFlow(TCliOptions options, TCliRunSetup setup, TCliOutput output)
    : fOptions(std::move(options))
    , fSetup(std::move(setup))
    , fOutput(std::move(output))
    , fProgress(fOutput.progress, fOutput.err) {
    PURE_ASSERT(fSetup.client && fSetup.authorization && fSetup.proxyConfig && fSetup.storedConfig);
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
        TKapiSession::Start(fSetup.kelvo, fSetup.client, fSetup.proxyConfig, fSetup.connection,
                            Bound(&TCliFlow::SessionStarted), FailedCallback()));
}

void TCliFlow::Run(TPhase phase, const QString& progressText, const YKapiTask& task) {
    fPhase = phase;
    fCurrentTask = task;
    fWorkers.Add(task);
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

// As the wizard does after every successful sign-in. Without --save-credentials the stored ones
// stay as they are in the file now: a script that signs in with other credentials must not wipe
// those a person saved, nor those another run saved meanwhile.
void TCliFlow::SaveConfiguration() {
    const std::optional<QString> error = SaveConfigurationAfterSignIn(
        fSetup.configFilePath, fSetup.proxyConfig->Routing(), fSetup.kelvo,
        fOptions.saveCredentials ? fSetup.authorization : nullptr,
        fOptions.saveCredentials ? fSetup.proxyConfig->Authorization() : nullptr, !fOptions.saveCredentials);
    if (error) {
        // The sign-in worked and the download need not suffer from a settings file it cannot write.
        fProgress.Clear();
        fOutput.err(FormatWithObjects(CliConfigNotSaved, *error).toUtf8() + '\n');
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
    // Without a line to show, no progress callback: the transfer then never waits for the main
    // thread, which on a busy machine costs a large part of the download's time.
    TKapiDownloadFilesProgress onProgress;
    if (fProgress.Enabled())
        onProgress = [self](const QString&, qint64 total, qint64 received) {
            if (!self->fFinishing)
                self->DownloadProgress(total, received);
        };
    Run(fpDownloading, CliDownloading,
        fSession->DownloadFiles(links, false, std::move(onProgress), Bound(&TCliFlow::FilesDownloaded),
                                FailedCallback(), fOptions.checksums || fOptions.json));
}

void TCliFlow::DownloadProgress(qint64 total, qint64 received) {
    // The transfer waits for every report: no texts are made for a line nobody sees.
    const bool last = total > 0 && received >= total;
    if (!fProgress.Due(last))
        return;
    fProgress.Show(CliDownloading + u' ' + DownloadProgressText(total, received), last);
}

void TCliFlow::FilesDownloaded(const YKapiFileList& files) {
    fInstallationFiles = WithInstallationDescription(WithInstallTxiFile(files, fInstallTxiContent), fProduct,
                                                     fCompany->Name(), fInstallStartFileName);
    // The checksums cover every other file of the installation, and are saved the way those are.
    if (fOptions.checksums) {
        auto withChecksums = PureNew<TKapiFileList>(fInstallationFiles->Count() + 1);
        withChecksums->AddItemsFrom(*fInstallationFiles);
        withChecksums->Add(
            PureNew<TKapiFile>(ChecksumsFileName, DataFromBytes(ChecksumsFileContent(fInstallationFiles))));
        fInstallationFiles = withChecksums;
    }
    fLeftovers = TSavingLeftovers(fSetup.targetFolder, fSetup.targetExisted, fInstallationFiles);
    // From here on a failure or an interruption removes files: a second signal must not cut
    // that short and leave part of the installation behind.
    GuardCleanupFromSignals();
    // The folder is made here under the very path that was checked and is reported: the saving
    // makes missing levels with their blanks trimmed, which would be another folder.
    if (const QString failure = CreateTargetFolders(fSetup.targetFolder, fCreatedFolders);
        !failure.isEmpty()) {
        Failed(SaveFailedError(fSetup.targetFolder, failure));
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
        for (const QString& path : fLeftovers.Paths())
            json["Files"].push_back(path.toStdString());
        json["Sha256"] = nlohmann::ordered_json::object();
        for (const YKapiFile& file : *fInstallationFiles)
            if (file->Name() != ChecksumsFileName)
                json["Sha256"][QString(fSetup.targetFolder + file->Name()).toStdString()] =
                    file->Sha256().toStdString();
        fOutput.out(JsonOutput(json));
    } else {
        fOutput.out((TerminalSafeText(fLeftovers.Paths().join(u'\n'), true) + u'\n').toUtf8());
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
    // An interrupted saving may still be writing; it removes its files only when it stops.
    fWorkers.WhenFinished(fInterrupted && fPhase == fpSaving, [this] { Finished(); });
}

bool TCliFlow::WorkersRunning() const {
    return fWorkers.WorkersRunning();
}

void TCliFlow::Finished() {
    // After an interrupted or failed saving nothing of this run may stay in the target folder.
    if (fExitCode != ecSuccess && fPhase == fpSaving)
        fLeftovers.Remove(fInterrupted);
    // The folders this run made go again when they are empty; rmdir never removes anything else.
    if (fExitCode != ecSuccess)
        for (auto folder = fCreatedFolders.crbegin(); folder != fCreatedFolders.crend(); ++folder)
            ::rmdir(QFile::encodeName(*folder).constData());
    fPhase = fpDone;
    if (fFinished)
        fFinished(fExitCode);
}
