#pragma once

#include "TCliOptions.h"
#include "TCliProgressLine.h"
#include "TKapiAuthorization.h"
#include "TKapiClient.h"
#include "TKapiFileList.h"
#include "TKapiSession.h"
#include "TProxyConfig.h"
#include "TSavingLeftovers.h"
#include "TTandrelConfig.h"
#include "TWorkerWatch.h"

#include <functional>

// Where the command line writes: results on standard output, messages and progress on standard
// error (in place on a terminal, as occasional plain lines elsewhere).
struct TCliOutput {
    std::function<void(const QByteArray& bytes)> out;
    std::function<void(const QByteArray& bytes)> err;
    TCliProgressStyle progress = psNone;
};

// What a run needs besides the options, gathered before the flow starts.
struct TCliRunSetup {
    TKapiKelvo kelvo = ggCZ;
    YKapiClient client;
    YKapiAuthorization authorization;
    YProxyConfig proxyConfig;
    TConnectionSettings connection;
    YTandrelConfig storedConfig;
    QString configFilePath;
    QString targetFolder;       // download: absolute, with a trailing "/"
    bool targetExisted = false; // download: the folder was there before the run
};

// The wizard's flow for the command line: sign in (session start, product list), store the
// configuration, then either list the products or prepare, download and save one product's
// installation. Every step is a call of the session or the saving with its task; the flow
// holds the running one, so that an interruption cancels it.
//
// The flow finishes exactly once, on the main thread, with the exit code: after success, after
// the first failure (printed as text), or after an interruption. Before it reports, it waits
// until the workers of its tasks have let go of them: after an interrupted saving without limit,
// since the saving removes its files only then; otherwise for the grace the wizard gives its
// workers when it closes during work.
class TCliFlow final : public TPureObject {
public:
    TCliFlow(TCliOptions options, TCliRunSetup setup, TCliOutput output);
    ~TCliFlow() override;

    void Start(std::function<void(int exitCode)> finished);
    // Ctrl+C: cancels the running step and finishes with ecInterrupted once it has wound down.
    void Interrupt();
    // A fault of the program (an error that reached the application's handler).
    void Abort(int exitCode);
    // Whether a worker may still hold one of the flow's tasks.
    [[nodiscard]] bool WorkersRunning() const;

private:
    enum TPhase { fpSigningIn, fpPreparing, fpDownloading, fpSaving, fpDone };

    void SessionStarted(const YKapiSession& session);
    void ProductsReceived(const YKapiCompany& company, const YKapiProductList& products);
    void SaveConfiguration();
    void DownloadProduct(const YKapiProductList& products);
    void DownloadPrepared(const YKapiFileLinkList& links, const YPureData& installTxiContent,
                          const QString& installStartFileName);
    void DownloadProgress(qint64 total, qint64 received);
    void FilesDownloaded(const YKapiFileList& files);
    void FilesSaved();
    void Failed(const YKapiFriendlyError& error);

    void Run(TPhase phase, const QString& progressText, const YKapiTask& task);
    void Finish(int exitCode);
    void Finished();
    [[nodiscard]] TKapiFailed FailedCallback();
    // A callback that runs the member on this flow while it lives and has not finished.
    template <class... Args>
    [[nodiscard]] std::function<void(Args...)> Bound(void (TCliFlow::*member)(Args...));

    const TCliOptions fOptions;
    const TCliRunSetup fSetup;
    const TCliOutput fOutput;
    TCliProgressLine fProgress;
    std::function<void(int)> fFinished;

    TPhase fPhase = fpSigningIn;
    YKapiTask fCurrentTask;
    TWorkerWatch fWorkers; // every task started, to see when its worker is done
    YKapiSession fSession;
    YKapiCompany fCompany;
    YKapiProduct fProduct;
    YPureData fInstallTxiContent;
    QString fInstallStartFileName;
    YKapiFileList fInstallationFiles;
    TSavingLeftovers fLeftovers;
    QStringList fCreatedFolders; // made by this run, outermost first

    bool fFinishing = false;
    bool fInterrupted = false;
    int fExitCode = 0;
};

using YCliFlow = TRef<TCliFlow>;
