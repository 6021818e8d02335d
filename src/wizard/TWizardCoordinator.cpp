#include "TWizardCoordinator.h"

#include "PlatformShell.h"
#include "Pure.h"
#include "PureApplication.h"
#include "PureAssert.h"
#include "PureLogs.h"
#include "TPureLog.h"
#include "TTandrelConfig.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardFetchProductsFrame.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardProxyLoginFrame.h"
#include "TWizardProxyRoutingDialog.h"
#include "TWizardSaveFilesFrame.h"
#include "TWizardSelectFolderFrame.h"
#include "TWizardSelectProductFrame.h"
#include "TandrelDebugLog.h"
#include "TandrelInstallation.h"
#include "Wizard.h"
#include "WizardTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

namespace {

// The log of an earlier run goes, so that a log file always tells about this run only. A link
// of that name is removed, never what it points to.
void DeleteOldLogFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir().rmdir(path);
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

// The plain message box of the debug keys, outside the program's own message dialog.
void ShowPlainMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(u"PlainMessageBox"_s);
    box.exec();
}

} // namespace

TWizardCoordinator::TWizardCoordinator(TWizardForm* wizardForm, TConnectionSettings connection,
                                       bool debugMode, TBuildConfiguration buildConfiguration)
    : fWizardForm(wizardForm)
    , fConnection(std::move(connection)) {
    PURE_ASSERT(wizardForm != nullptr);
    QGuiApplication::setApplicationDisplayName(fWizardForm->windowTitle());
    const TTandrel& tandrel = TheTandrel();
    DeleteOldLogFile(tandrel.LogFilePath());
    if (debugMode || buildConfiguration == bcDebug)
        EnterDebugMode();
    fClient = PureNew<TKapiClient>(tandrel.Version(), tandrel.Language());
}

TWizardForm::TCoordinatorFactory TWizardCoordinator::Factory(TConnectionSettings connection, bool debugMode) {
    return [connection = std::move(connection), debugMode](TWizardForm& form) -> YWizardCoordinator {
        return PureNew<TWizardCoordinator>(&form, connection, debugMode);
    };
}

void TWizardCoordinator::Start() {
    const TTandrel& tandrel = TheTandrel();
    fKelvo = tandrel.Language() == clCZ ? ggCZ : ggSK;
    const YTandrelConfig config = TTandrelConfig::LoadFromFile(tandrel.ConfigFilePath());
    fKapiAuthorization = config->KapiAuthorization();
    fSaveKapiAuthorization = bool(fKapiAuthorization);
    fProxyConfig = PureNew<TProxyConfig>(config->ProxyRouting(), config->ProxyAuthorization());
    fSaveProxyAuthorization = bool(config->ProxyAuthorization());
    fWizardForm->NavigateTo(new TWizardKapiLoginFrame(
        fKelvo, fKapiAuthorization, fSaveKapiAuthorization, [this] { ShowConnectionSetup(); },
        [this](TKapiKelvo kelvo, const YKapiAuthorization& authorization, bool save) {
            KapiLoginDone(kelvo, authorization, save);
        }));
}

void TWizardCoordinator::ShowConnectionSetup() {
    TWizardProxyRoutingDialog dialog(fProxyConfig->Routing(), fWizardForm);
    if (dialog.exec() == QDialog::Accepted)
        fProxyConfig->SetRouting(dialog.ProxyRouting());
}

void TWizardCoordinator::KapiLoginDone(TKapiKelvo kelvo, const YKapiAuthorization& authorization,
                                       bool saveAuthorization) {
    fKelvo = kelvo;
    fKapiAuthorization = authorization;
    fSaveKapiAuthorization = saveAuthorization;
    PushFetchPage([this](const YKapiFriendlyError& error) { FetchingFailedAfterKapiLogin(error); });
}

void TWizardCoordinator::PushFetchPage(TProductsFetchingFailed failed) {
    fWizardForm->NavigateTo(new TWizardFetchProductsFrame(
        fKelvo, fProxyConfig, fConnection, fKapiAuthorization, fClient,
        [this](const YKapiSession& session, const YKapiCompany& company, const YKapiProductList& products) {
            ProductsFetchingDone(session, company, products);
        },
        std::move(failed)));
}

void TWizardCoordinator::ProxyLoginDone(const YProxyAuthorization& authorization, bool saveAuthorization) {
    fProxyConfig->SetAuthorization(authorization);
    fSaveProxyAuthorization = saveAuthorization;
    PushFetchPage([this](const YKapiFriendlyError& error) { FetchingFailedAfterProxyLogin(error); });
}

void TWizardCoordinator::BackToKapiLogin() {
    if (auto* login = fWizardForm->NavigateToPrevious<TWizardKapiLoginFrame>())
        login->ClearAndFocusPasswordEdit();
}

void TWizardCoordinator::FetchingFailedAfterKapiLogin(const YKapiFriendlyError& error) {
    switch (error->Identifier()) {
    case eiAccessDenied:
        BackToKapiLogin();
        break;
    case eiProxyAuthorizationError:
        // The proxy login page is the answer; no error is shown.
        fWizardForm->NavigateTo(new TWizardProxyLoginFrame(
            fProxyConfig->Authorization(), fSaveProxyAuthorization, [this] { ShowConnectionSetup(); },
            [this](const YProxyAuthorization& authorization, bool save) {
                ProxyLoginDone(authorization, save);
            }));
        return;
    default:
        fWizardForm->NavigateToPreviousFrame();
        break;
    }
    ShowFriendlyError(error);
}

void TWizardCoordinator::FetchingFailedAfterProxyLogin(const YKapiFriendlyError& error) {
    switch (error->Identifier()) {
    case eiAccessDenied:
        BackToKapiLogin();
        break;
    case eiProxyAuthorizationError:
        if (auto* proxyLogin = qobject_cast<TWizardProxyLoginFrame*>(fWizardForm->NavigateToPreviousFrame()))
            proxyLogin->ClearAndFocusPasswordEdit();
        break;
    default:
        fWizardForm->NavigateToPreviousFrame();
        break;
    }
    ShowFriendlyError(error);
}

void TWizardCoordinator::ProductsFetchingDone(const YKapiSession& session, const YKapiCompany& company,
                                              const YKapiProductList& products) {
    fSession = session;
    fCompany = company;
    SaveConfiguration();
    // Back from the product list goes straight to the server login page.
    fWizardForm->RemoveFrame(&TWizardProxyLoginFrame::staticMetaObject);
    fWizardForm->NavigateTo(new TWizardSelectProductFrame(
        fCompany, products, [this](const YKapiProduct& product) { ProductSelectionDone(product); }));
}

// After every successful sign-in, and only then: the routing always, the credentials only when
// the user ticked saving them (unticking forgets what was stored).
void TWizardCoordinator::SaveConfiguration() {
    // A sign-in that worked goes on even when the file cannot be written; the reason is logged.
    (void)SaveConfigurationAfterSignIn(TheTandrel().ConfigFilePath(), fProxyConfig->Routing(), fKelvo,
                                       fSaveKapiAuthorization ? fKapiAuthorization : nullptr,
                                       fSaveProxyAuthorization ? fProxyConfig->Authorization() : nullptr);
}

void TWizardCoordinator::ProductSelectionDone(const YKapiProduct& selectedProduct) {
    fProduct = selectedProduct;
    fWizardForm->NavigateTo(new TWizardDownloadProductFrame(
        fProduct, fKapiAuthorization, fSession,
        [this](const YKapiFileList& files, const QString& startFileName) {
            ProductDownloadDone(files, startFileName);
        },
        [this](const YKapiFriendlyError& error) { ProductDownloadFailed(error); }));
}

void TWizardCoordinator::ProductDownloadDone(const YKapiFileList& installationFiles,
                                             const QString& installStartFileName) {
    fInstallStartFileName = installStartFileName;
    fInstallationFiles =
        WithInstallationDescription(installationFiles, fProduct, fCompany->Name(), fInstallStartFileName);
    fWizardForm->NavigateTo(
        new TWizardInstallOrSaveFrame([this](TWizardIntent intent) { RunOrSaveDone(intent); }));
}

void TWizardCoordinator::ProductDownloadFailed(const YKapiFriendlyError& error) {
    if (error->Identifier() == eiAccessDenied)
        BackToKapiLogin();
    else
        fWizardForm->NavigateToPreviousFrame();
    ShowFriendlyError(error);
}

void TWizardCoordinator::RunOrSaveDone(TWizardIntent intent) {
    if (intent == wiInstall) {
        // Owner-only and never deleted by the program once the files are in it: the installer runs
        // from it after the end.
        fInstallationFolderPath = CreateUniqueTempFolder();
        fWizardForm->NavigateTo(new TWizardSaveFilesFrame(
            fInstallationFiles, fInstallationFolderPath, [this] { InstallationFilesSaved(); },
            [this, folder = fInstallationFolderPath](const YKapiFriendlyError& error) {
                // The failed saving has taken back its files; the folder made for this attempt goes
                // too, and only while empty, so that nothing of it is left in the temporary folder.
                QDir().rmdir(folder);
                SaveFilesFailed(error);
            }));
    } else {
        fWizardForm->NavigateTo(new TWizardSelectFolderFrame(
            fProduct, [this](const QString& folderPath) { SelectFolderDone(folderPath); }));
    }
}

void TWizardCoordinator::SelectFolderDone(const QString& folderPath) {
    fInstallationFolderPath = folderPath;
    fWizardForm->NavigateTo(new TWizardSaveFilesFrame(
        fInstallationFiles, fInstallationFolderPath, [this] { SavedFilesDone(); },
        [this](const YKapiFriendlyError& error) { SaveFilesFailed(error); }));
}

void TWizardCoordinator::InstallationFilesSaved() {
    const QString folder = IncludeTrailingSlash(Trimmed(fInstallationFolderPath));
    const QString startFile = folder + fInstallStartFileName;
    AppLog().Info(u"InstallationFilesSaved: opening \"%s\"", startFile);
    // Many installers have no program here that opens them (an .exe without a compatibility
    // layer): then the user learns where the files are instead of seeing the wizard vanish.
    OpenWithShell(startFile, fWizardForm, [this, folder](bool opened) {
        if (opened) {
            fWizardForm->Finish();
            return;
        }
        AppLog().Warning(u"InstallationFilesSaved: no program opened \"%s\"", fInstallStartFileName);
        ShowTitledInformation(FormatWithObjects(InstallationNotStartedTitled,
                                                TextToHtml(fInstallStartFileName),
                                                // a bar would split the titled text
                                                HighlightedHtml(folder).replace(u'|', u"&#124;"_s)));
        ShowFolderAndClose(folder);
    });
}

void TWizardCoordinator::SavedFilesDone() {
    ShowFolderAndClose(fInstallationFolderPath);
}

void TWizardCoordinator::ShowFolderAndClose(const QString& folderPath) {
    if (!QFileInfo(folderPath).isDir()) {
        fWizardForm->Finish();
        return;
    }
    // The window waits for the file manager's answer: the fallback to the shell runs in this
    // process.
    ShowFolderInFileManager(folderPath, fWizardForm, [this](bool) { fWizardForm->Finish(); });
}

void TWizardCoordinator::SaveFilesFailed(const YKapiFriendlyError& error) {
    fWizardForm->NavigateToPreviousFrame();
    ShowFriendlyError(error);
}

void TWizardCoordinator::UserRequiresDebugMode() {
    if (fRunningMode == rmDebug)
        ShowPlainMessage(fWizardForm, DebugModeAlreadyActive);
    else
        EnterDebugMode();
}

void TWizardCoordinator::EnterDebugMode() {
    if (fRunningMode == rmDebug)
        return;
    fRunningMode = rmDebug;
    try {
        StartDebugLogging();
    } catch (const std::exception&) {
        // Debug mode goes on without its file; the reason is shown like any unexpected error.
        HandleApplicationError(std::current_exception());
    }
    fWizardForm->ActivateDebugMode();
}

void TWizardCoordinator::UserRequiresDisplayLog() {
    const QString path = TheTandrel().LogFilePath();
    if (QFileInfo(path).isFile())
        OpenWithShell(path); // the desktop's text editor for a log file
    else
        ShowPlainMessage(fWizardForm, LogFileDoesNotExist);
}
