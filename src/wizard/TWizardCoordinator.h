#pragma once

#include "TKapiClient.h"
#include "TProxyConfig.h"
#include "TTandrel.h"
#include "TWizardForm.h"
#include "WizardPageCallbacks.h"

// The flow of the whole program: it prepares the run (title, log file, debug mode, the client
// record), loads the stored configuration and leads the user from sign-in through the product
// list and the download to a started installer or a saved folder. It makes every page with the
// data and the callbacks it needs, and decides in each callback where the user goes next.
class TWizardCoordinator final : public TWizardCoordinatorInterface {
public:
    // The window owns the coordinator and outlives it. Debug mode begins at once when asked for
    // (the program's --debug) and in a debug build.
    TWizardCoordinator(TWizardForm* wizardForm, TConnectionSettings connection, bool debugMode = false,
                       TBuildConfiguration buildConfiguration = TheTandrel().BuildConfiguration());

    // What the window makes when it is first shown.
    [[nodiscard]] static TWizardForm::TCoordinatorFactory Factory(TConnectionSettings connection,
                                                                  bool debugMode = false);

    void Start() override;
    void UserRequiresDebugMode() override;
    void UserRequiresDisplayLog() override;

    [[nodiscard]] TWizardRunningMode RunningMode() const noexcept { return fRunningMode; }

private:
    void ShowConnectionSetup();
    void KapiLoginDone(TKapiKelvo kelvo, const YKapiAuthorization& authorization, bool saveAuthorization);
    void ProxyLoginDone(const YProxyAuthorization& authorization, bool saveAuthorization);
    void ProductsFetchingDone(const YKapiSession& session, const YKapiCompany& company,
                              const YKapiProductList& products);
    void FetchingFailedAfterKapiLogin(const YKapiFriendlyError& error);
    void FetchingFailedAfterProxyLogin(const YKapiFriendlyError& error);
    void ProductSelectionDone(const YKapiProduct& selectedProduct);
    void ProductDownloadDone(const YKapiFileList& installationFiles, const QString& installStartFileName);
    void ProductDownloadFailed(const YKapiFriendlyError& error);
    void RunOrSaveDone(TWizardIntent intent);
    void SelectFolderDone(const QString& folderPath);
    void InstallationFilesSaved();
    void SavedFilesDone();
    void SaveFilesFailed(const YKapiFriendlyError& error);

    void EnterDebugMode();
    void SaveConfiguration();
    void PushFetchPage(TProductsFetchingFailed failed);
    // Back to the server login page, its password emptied.
    void BackToKapiLogin();
    // Shows the folder with the saved files, then closes the window.
    void ShowFolderAndClose(const QString& folderPath);

    TWizardForm* const fWizardForm;
    TWizardRunningMode fRunningMode = rmNormal;
    YKapiClient fClient;
    const TConnectionSettings fConnection;
    TKapiKelvo fKelvo = ggCZ;
    YKapiAuthorization fKapiAuthorization;
    bool fSaveKapiAuthorization = false;
    YProxyConfig fProxyConfig;
    bool fSaveProxyAuthorization = false;
    YKapiSession fSession;
    YKapiCompany fCompany;
    YKapiProduct fProduct;
    YKapiFileList fInstallationFiles;
    QString fInstallStartFileName;
    QString fInstallationFolderPath;
};
