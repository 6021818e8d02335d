// The whole program's flow in the real window against the simulated Kelvo server over HTTPS:
// every page, the server's answers, the files on disk and what the desktop is asked to open.
#include "../support/TPrivateSessionBus.h"
#include "Coop.h"
#include "Kapi.h"
#include "KapiJson.h"
#include "KapiStaging.h"
#include "PageControls.h"
#include "Proxy.h"
#include "PureLogs.h"
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TKapiProduct.h"
#include "TKelvoTestServer.h"
#include "TLayoutCheck.h"
#include "TModalAnswer.h"
#include "TProxyDirectRouting.h"
#include "TPureLog.h"
#include "TTandrel.h"
#include "TTandrelConfig.h"
#include "TTestProxy.h"
#include "TWizardCoordinator.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardFetchProductsFrame.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardProxyLoginFrame.h"
#include "TWizardSaveFilesFrame.h"
#include "TWizardSelectFolderFrame.h"
#include "TWizardSelectProductFrame.h"
#include "WaitUntil.h"
#include "Wapi.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

const auto* const gSessionBus = testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);

const QString kCompany = u"Truhlářství Dvořák s.r.o."_s;
const QString kUser = u"dvorak"_s;
const QString kPassword = u"Smrk-a-Buk-9"_s;

// A company whose products each take one road through the download.
const char* const kScenario = R"({
  "companies": [{
    "company": {"Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206"},
    "logins": [{"userId": "dvorak", "password": "Smrk-a-Buk-9"}],
    "products": [
      {"product": {"Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                   "LicenseNumber": "VS-100", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
       "startFile": "Setup.exe",
       "installTxi": "[Instalace]\r\nLicence=VS-100\r\n",
       "files": [{"name": "Setup.exe", "size": 300000}, {"name": "ctete-me.txt", "text": "Čtěte mě.\r\n"}]},
      {"product": {"Name": "Velmora Mzdy", "Version": "2025.2.0.0", "ReleaseDate": "2025-06-16",
                   "LicenseNumber": "VM-200", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
       "files": [{"name": "MzdySetup.exe", "size": 1000}],
       "fault": {"error": {"Identifier": "AccessDenied", "Message": "Licence byla převedena."}}},
      {"product": {"Name": "Velmora Kniha jízd", "Version": "3.4.0.0", "ReleaseDate": null,
                   "LicenseNumber": "VK-300", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
       "files": [{"name": "KnihaSetup.exe", "size": 1000}],
       "fault": {"error": {"Identifier": "DownloadUnavailable", "Message": "Stažení není dostupné."}}},
      {"product": {"Name": "Velmora Pomalá instalace", "Version": "1.0.0.0", "ReleaseDate": "2025-01-01",
                   "LicenseNumber": "VP-400", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
       "files": [{"name": "PomalySetup.exe", "size": 20000000, "bytesPerSecond": 200000}]}
    ]
  }]
})";

// What a message dialog or a plain message box said.
struct TSaid {
    QString title;
    QString text;
};

// Answers the next dialog with its OK button and keeps what it said.
class TOkAnswer {
public:
    TOkAnswer()
        : fAnswer([this](QWidget& dialog) {
            fSaid.title = dialog.windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                fSaid.text = box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            if (auto* label = dialog.findChild<THtmlLabel*>(u"MessageLabel"_s))
                fSaid.text = label->Html();
            PressButton(u"OK"_s)(dialog);
        }) {}

    [[nodiscard]] bool Answered() const { return fAnswer.Answered(); }
    [[nodiscard]] const TSaid& Said() const { return fSaid; }

private:
    TSaid fSaid;
    TModalAnswer fAnswer;
};

class WizardFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        for (const char* name :
             {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
              "NO_PROXY", "XDG_DATA_HOME", "TMPDIR", "HOME", "XDG_CONFIG_HOME", "PATH"})
            fSavedEnvironment.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        // The data folder, the temporary folder and a home with its desktop of the test's own.
        qputenv("XDG_DATA_HOME", Path("data").toUtf8());
        qputenv("TMPDIR", Path("tmp").toUtf8());
        qputenv("HOME", Path("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", Path("home/.config").toUtf8());
        ASSERT_TRUE(QDir().mkpath(Path("tmp")));
        ASSERT_TRUE(QDir().mkpath(Path("home/.config")));
        QFile userDirs(Path("home/.config/user-dirs.dirs"));
        ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
        userDirs.close();
        InstallOpener(0);

        fServer = std::make_unique<TKelvoTestServer>(TKelvoScenario::FromText(kScenario),
                                                     Path("certs").toStdString());
    }

    void TearDown() override {
        fForm.reset();
        fServer.reset();
        RemoveAllStagingFolders();
        // Debug mode's log file belongs to this test's folder.
        AppLog().SetWriter(nullptr);
        for (TPureLog* log : {&PureLog(), &CoopLog(), &KapiLog(), &WapiLog(), &ProxyLog()}) {
            log->SetWriter(nullptr);
            log->SetLevel(llInfo);
        }
        for (const auto& [name, value, set] : fSavedEnvironment)
            set ? qputenv(name, value) : qunsetenv(name);
    }

    [[nodiscard]] QString Path(const QString& relative) const { return fFolder.filePath(relative); }
    [[nodiscard]] QString Path(const char* relative) const { return Path(QString::fromUtf8(relative)); }
    [[nodiscard]] QString DataFolder() const { return Path(u"data/Velmora/Tandrel/CZ/1.01/"_s); }

    // An xdg-open first on PATH that writes each argument on a line and exits with the code.
    void InstallOpener(int exitCode) {
        ASSERT_TRUE(QDir().mkpath(Path("bin")));
        QFile script(Path("bin/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >> '" +
                     Path("opened.txt").toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", Path("bin").toUtf8() + ":/usr/bin:/bin");
    }
    [[nodiscard]] QStringList Opened() const {
        QFile file(Path("opened.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The program's window with its own flow, as the program shows it (a release build).
    void StartWizard() {
        fForm = std::make_unique<TWizardForm>([this](TWizardForm& form) -> YWizardCoordinator {
            return PureNew<TWizardCoordinator>(&form, fServer->Connection(), false, bcRelease);
        });
        fClosed = std::make_unique<QSignalSpy>(fForm.get(), &TWizardForm::Closed);
        fForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
        QApplication::setActiveWindow(fForm.get());
    }

    template <class Page>
    Page* WaitForPage(std::chrono::milliseconds timeout = 30s) {
        WaitUntil([this] { return qobject_cast<Page*>(fForm->PresentedFrame()) != nullptr; }, timeout);
        // As a user's next click would: after the event that presented the page.
        ProcessEventsFor(20ms);
        auto* page = qobject_cast<Page*>(fForm->PresentedFrame());
        EXPECT_NE(page, nullptr) << "presented: "
                                 << (fForm->PresentedFrame()
                                         ? fForm->PresentedFrame()->metaObject()->className()
                                         : "none");
        return page;
    }

    // A control of the presented page.
    template <class Widget>
    Widget* Control(const char* name) const {
        QWidget* page = fForm->PresentedFrame();
        EXPECT_NE(page, nullptr) << "no page presented to find " << name;
        return page ? FindControl<Widget>(*page, QString::fromLatin1(name)) : nullptr;
    }
    [[nodiscard]] QPushButton* Button(const char* name) const {
        return FindControl<QPushButton>(*fForm, QString::fromLatin1(name));
    }
    void Next() const { Button("NextButton")->click(); }
    void Back() const { Button("BackButton")->click(); }

    void SignIn(const QString& user, const QString& password, bool save = false) {
        ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
        Control<QLineEdit>("UserIdEdit")->setText(user);
        Control<QLineEdit>("PasswordEdit")->setText(password);
        Control<QCheckBox>("SaveAuthorizationCheckBox")->setChecked(save);
        Next();
    }

    // On the product list: the product with the licence number, then Next.
    void ChooseProduct(const QString& licenseNumber) {
        auto* list = WaitForPage<TWizardSelectProductFrame>();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int index = 0; index < list->Products()->Count(); ++index)
            if (list->Products()->Item(index)->LicenseNumber() == licenseNumber)
                row = index;
        ASSERT_GE(row, 0) << licenseNumber.toStdString();
        Control<QListWidget>("ProductsView")->setCurrentRow(row);
        Next();
    }

    // The keyboard as the only input: a key to the control that has the focus.
    // What a window manager does, which the offscreen platform lacks: a modal dialog that opens is
    // the active window, and when it closes the window below is active again.
    static void FollowWindowManager() {
        QWidget* focused = QApplication::focusWidget();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (!focused || focused->window() != modal)
                QApplication::setActiveWindow(modal);
        } else if (!focused) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<TWizardForm*>(window) && window->isVisible())
                    QApplication::setActiveWindow(window);
        }
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        FollowWindowManager();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "no control has the focus";
        QTest::keyClick(focused, key, modifiers);
    }
    static void Type(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "no control has the focus";
        QTest::keyClicks(focused, text);
    }
    // Types the login into the focused user id box and the password box after it, then Enter.
    static void SignInByKeyboard() {
        Type(kUser);
        Key(Qt::Key_Tab);
        Type(kPassword);
        Key(Qt::Key_Return);
    }
    [[nodiscard]] static QString FocusName() {
        FollowWindowManager();
        const QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : u"(none)"_s;
    }
    // The controls that Tab visits from the focused one until it is back there.
    [[nodiscard]] static QStringList TabChain() {
        QWidget* start = QApplication::focusWidget();
        QStringList chain{FocusName()};
        for (int step = 0; step < 30; ++step) {
            Key(Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                return chain;
            chain.append(FocusName());
        }
        chain.append(u"(no way back)"_s);
        return chain;
    }

    [[nodiscard]] bool WaitUntilClosed(std::chrono::milliseconds timeout = 30s) const {
        return WaitUntil([this] { return fClosed->count() > 0; }, timeout);
    }

    [[nodiscard]] static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    [[nodiscard]] QByteArray ServerFile(const char* license, const QString& name) const {
        return QByteArray::fromStdString(
            fServer->Simulator().Scenario()->FileContent(license, name.toStdString()));
    }
    [[nodiscard]] QByteArray DescriptionOf(int productIndex, const QString& startFile) const {
        const TKapiProduct product(TJsonValue::parse(
            fServer->Simulator().Scenario()->companies[0].products[std::size_t(productIndex)].record.dump()));
        return product.InstallationDescriptionHtml(kCompany, startFile)->Bytes();
    }
    [[nodiscard]] QString StoredConfig() const {
        return QString::fromUtf8(FileBytes(DataFolder() + u"Config.json"_s));
    }
    [[nodiscard]] QStringList StagingFolders() const {
        return QDir(Path("tmp")).entryList({u"tandrel-staging-*"_s}, QDir::AllEntries | QDir::Hidden);
    }

    struct TSavedVariable {
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir fFolder;
    QList<TSavedVariable> fSavedEnvironment;
    std::unique_ptr<TKelvoTestServer> fServer;
    std::unique_ptr<TWizardForm> fForm;
    std::unique_ptr<QSignalSpy> fClosed;
};

} // namespace

TEST_F(WizardFlow, InstallsFromAFreshOwnerOnlyFolderAndTellsWhereTheFilesAreWhenNothingOpensThem) {
    const struct {
        int openerExitCode;
        bool opened;
    } cases[] = {{0, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openerExitCode);
        QFile::remove(Path("opened.txt"));
        InstallOpener(c.openerExitCode);
        StartWizard();
        SignIn(kUser, kPassword);
        ChooseProduct(u"VS-100"_s);
        ASSERT_NE(WaitForPage<TWizardInstallOrSaveFrame>(), nullptr);
        EXPECT_EQ(Button("NextButton")->text(), u"&Instalovat"_s);
        ExpectSoundLayout(*fForm);
        std::optional<TOkAnswer> information;
        if (!c.opened)
            information.emplace();
        Next();
        ASSERT_TRUE(WaitUntilClosed());
        EXPECT_FALSE(fForm->isVisible());

        // The start file in a new folder of eight digits under the temporary folder.
        const QStringList opened = Opened();
        ASSERT_GE(opened.size(), 1);
        EXPECT_THAT(opened[0].toStdString(),
                    testing::MatchesRegex(Path("tmp").toStdString() + "/[0-9]{8}/Setup.exe"));
        const QString folder = opened[0].chopped(int(u"Setup.exe"_s.size()));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(
            QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{u"Popis instalace.htm"_s, u"Setup.exe"_s, u"ctete-me.txt"_s, u"install.txi"_s}));
        EXPECT_TRUE(FileBytes(folder + u"Setup.exe"_s) == ServerFile("VS-100", u"Setup.exe"_s));
        EXPECT_EQ(FileBytes(folder + u"ctete-me.txt"_s), QByteArray("Čtěte mě.\r\n"));
        EXPECT_EQ(FileBytes(folder + u"install.txi"_s), QByteArray("[Instalace]\r\nLicence=VS-100\r\n"));
        EXPECT_EQ(FileBytes(folder + u"Popis instalace.htm"_s), DescriptionOf(0, u"Setup.exe"_s));
        EXPECT_EQ(StagingFolders(), QStringList()) << "the downloaded files were moved";

        if (c.opened) {
            EXPECT_EQ(opened.size(), 1);
        } else {
            // Nothing opens an installer of this kind here: the user learns where the files are,
            // and the folder is shown.
            ASSERT_TRUE(information->Answered());
            EXPECT_THAT(
                information->Said().text.toStdString(),
                testing::StartsWith("<b>Instalaci nelze spustit</b><br>V tomto počítači není nastaven "
                                    "program, který otevírá soubor <b>Setup.exe</b>."));
            EXPECT_THAT(information->Said().text.toStdString(), HasSubstr(folder.toStdString()));
            EXPECT_EQ(opened, QStringList({opened[0], folder}));
        }
        // Both "save" boxes were unticked: the routing only.
        EXPECT_EQ(StoredConfig(), u"{\"Proxy\":{\"Routing\":{\"Kind\":\"System\"}}}"_s);
        fForm.reset();
    }
}

// The server sends an "install.txi" of its own beside the one in its reply: two files of one name,
// which the saving refuses. The folder made for that start goes again; the downloaded files wait
// in their staging folder for another try.
TEST_F(WizardFlow, AnInstallationThatCannotBeSavedLeavesNothingInTheTemporaryFolder) {
    fServer->Simulator().SetScenario(TKelvoScenario::FromText(R"({
      "companies": [{
        "company": {"Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206"},
        "logins": [{"userId": "dvorak", "password": "Smrk-a-Buk-9"}],
        "products": [
          {"product": {"Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                       "LicenseNumber": "VS-100", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
           "startFile": "Setup.exe",
           "installTxi": "[Instalace]\r\n",
           "files": [{"name": "Setup.exe", "size": 3000}, {"name": "install.txi", "text": "[Jina]\r\n"}]}
        ]
      }]
    })"));
    StartWizard();
    SignIn(kUser, kPassword);
    ChooseProduct(u"VS-100"_s);
    ASSERT_NE(WaitForPage<TWizardInstallOrSaveFrame>(), nullptr);
    {
        TOkAnswer error;
        Next();
        ASSERT_TRUE(WaitUntil([&] { return error.Answered(); }, 30s));
        EXPECT_THAT(error.Said().text.toStdString(), HasSubstr("Instalační soubory nebylo možné uložit"));
    }
    ASSERT_NE(WaitForPage<TWizardInstallOrSaveFrame>(), nullptr);
    EXPECT_EQ(
        QDir(Path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        StagingFolders());
    EXPECT_EQ(StagingFolders().size(), 1);
    EXPECT_EQ(Opened(), QStringList());
}

TEST_F(WizardFlow, SavesIntoAnEmptyFolderOnlyAndShowsIt) {
    StartWizard();
    SignIn(kUser, kPassword);
    ChooseProduct(u"VS-100"_s);
    ASSERT_NE(WaitForPage<TWizardInstallOrSaveFrame>(), nullptr);
    Control<QRadioButton>("SaveRadioButton")->click();
    EXPECT_EQ(Button("NextButton")->text(), u"&Další >"_s);
    Next();
    auto* folderPage = WaitForPage<TWizardSelectFolderFrame>();
    ASSERT_NE(folderPage, nullptr);
    ExpectSoundLayout(*fForm);

    // A folder that holds something is refused by the saving, which brings the folder page back.
    const QString busy = Path("home/Instalace");
    ASSERT_TRUE(QDir().mkpath(busy));
    QFile other(busy + u"/jiny.txt"_s);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    Control<QRadioButton>("CustomFolderRadioButton")->click();
    Control<QLineEdit>("CustomFolderEdit")->setText(busy);
    {
        TOkAnswer error;
        Next();
        ASSERT_TRUE(WaitUntil([&] { return error.Answered(); }, 30s));
        EXPECT_THAT(error.Said().text.toStdString(), testing::StartsWith("<b>Složka není prázdná</b>"));
    }
    EXPECT_EQ(fForm->PresentedFrame(), folderPage);
    EXPECT_EQ(QDir(busy).entryList(QDir::Files), QStringList{u"jiny.txt"_s});

    // The desktop of the user's settings, in a folder named after the product.
    Control<QRadioButton>("DesktopFolderRadioButton")->click();
    const QString folder = Path("home/Plocha/") + folderPage->DesktopFolderName();
    const QString target = folder + u'/';
    Next();
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_EQ(Opened(), QStringList{folder})
        << "the folder, shown by the shell where no file manager answers";
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{u"Popis instalace.htm"_s, u"Setup.exe"_s, u"ctete-me.txt"_s, u"install.txi"_s}));
    EXPECT_TRUE(FileBytes(target + u"Setup.exe"_s) == ServerFile("VS-100", u"Setup.exe"_s));
    EXPECT_EQ(FileBytes(target + u"Popis instalace.htm"_s), DescriptionOf(0, u"Setup.exe"_s));
}

TEST_F(WizardFlow, AWrongPasswordBringsBackTheLoginAndStoredCredentialsFillItNextTime) {
    StartWizard();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    // The connection settings from the footer link: a direct connection from now on.
    {
        TModalAnswer settings([](QWidget& dialog) {
            dialog.findChild<QRadioButton*>(u"DirectRoutingRadioButton"_s)->click();
            PressButton(u"OK"_s)(dialog);
        });
        QTest::mouseClick(fForm->findChild<QLabel*>(u"LinkLabel"_s), Qt::LeftButton);
        ASSERT_TRUE(settings.Answered());
    }
    {
        TOkAnswer error;
        SignIn(kUser, u"Spatne-Heslo"_s, true);
        ASSERT_TRUE(WaitUntil([&] { return error.Answered(); }, 30s));
        EXPECT_THAT(error.Said().text.toStdString(), HasSubstr("<b>Nesprávné přihlašovací údaje</b>"));
        // Back on the login page before the error shows: the password emptied and focused.
        ASSERT_NE(qobject_cast<TWizardKapiLoginFrame*>(fForm->PresentedFrame()), nullptr);
        EXPECT_EQ(Control<QLineEdit>("PasswordEdit")->text(), QString());
        EXPECT_EQ(Control<QLineEdit>("UserIdEdit")->text(), kUser);
    }
    EXPECT_EQ(fForm->focusWidget(), Control<QLineEdit>("PasswordEdit"));
    EXPECT_FALSE(QFile::exists(DataFolder() + u"Config.json"_s)) << "stored only after a sign-in that worked";

    ExpectSoundLayout(*fForm);
    Control<QLineEdit>("PasswordEdit")->setText(kPassword);
    Next();
    ASSERT_NE(WaitForPage<TWizardSelectProductFrame>(), nullptr);
    ExpectSoundLayout(*fForm);
    // Back from the product list: the login page as it was left.
    Back();
    ASSERT_NE(qobject_cast<TWizardKapiLoginFrame*>(fForm->PresentedFrame()), nullptr);
    EXPECT_EQ(fForm->Frames().size(), 1);
    EXPECT_TRUE(Button("NextButton")->isEnabled());

    const YTandrelConfig stored = TTandrelConfig::LoadFromFile(DataFolder() + u"Config.json"_s);
    EXPECT_EQ(stored->ProxyRouting()->Info(), PureNew<TProxyDirectRouting>()->Info())
        << "the routing the sign-in worked with";
    ASSERT_TRUE(stored->KapiAuthorization());
    EXPECT_EQ(stored->KapiAuthorization()->UserId(), kUser);
    EXPECT_FALSE(StoredConfig().contains(kPassword));

    // The next start opens filled in, with the box ticked.
    StartWizard();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    EXPECT_EQ(Control<QLineEdit>("UserIdEdit")->text(), kUser);
    EXPECT_EQ(Control<QLineEdit>("PasswordEdit")->text(), kPassword);
    EXPECT_TRUE(Control<QCheckBox>("SaveAuthorizationCheckBox")->isChecked());
}

TEST_F(WizardFlow, AProxyThatDemandsALoginGetsItsOwnPage) {
    if (TTestProxy::Executable().isEmpty())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/deps.sh installs it)";
    const TTestProxy proxy(
        {TTestProxy::TLogin{u"franta"_s, u"Proxy-Heslo-7"_s}, {fServer->Simulator().Port()}});
    // The system's routing: the proxy of the environment.
    qputenv("https_proxy", u"http://127.0.0.1:%1"_s.arg(proxy.Port()).toUtf8());
    StartWizard();
    {
        TModalAnswer none([](QWidget& dialog) { PressButton(u"OK"_s)(dialog); });
        none.ExpectNone();
        SignIn(kUser, kPassword);
        auto* proxyLogin = WaitForPage<TWizardProxyLoginFrame>();
        ASSERT_NE(proxyLogin, nullptr);
        ProcessEventsFor(200ms);
    }
    Control<QLineEdit>("UserNameEdit")->setText(u"franta"_s);
    Control<QLineEdit>("PasswordEdit")->setText(u"spatne"_s);
    {
        TOkAnswer error;
        Next();
        ASSERT_TRUE(WaitUntil([&] { return error.Answered(); }, 30s));
        ASSERT_NE(qobject_cast<TWizardProxyLoginFrame*>(fForm->PresentedFrame()), nullptr);
        EXPECT_EQ(Control<QLineEdit>("PasswordEdit")->text(), QString());
        EXPECT_EQ(Control<QLineEdit>("UserNameEdit")->text(), u"franta"_s);
    }
    Control<QLineEdit>("PasswordEdit")->setText(u"Proxy-Heslo-7"_s);
    Next();
    ASSERT_NE(WaitForPage<TWizardSelectProductFrame>(), nullptr);
    EXPECT_THAT(proxy.Log().toStdString(), HasSubstr("CONNECT"));
    // The proxy login page has left the stack: Back goes straight to the server login page.
    Back();
    EXPECT_NE(qobject_cast<TWizardKapiLoginFrame*>(fForm->PresentedFrame()), nullptr);
    EXPECT_EQ(fForm->Frames().size(), 1);
}

TEST_F(WizardFlow, DownloadFailuresAndBackLeadToThePageThatCanRepairThem) {
    StartWizard();
    SignIn(kUser, kPassword);

    // Another failure: back to the product list with the error.
    {
        TOkAnswer error;
        ChooseProduct(u"VK-300"_s);
        ASSERT_TRUE(WaitUntil([&] { return error.Answered(); }, 30s));
        EXPECT_THAT(error.Said().text.toStdString(), HasSubstr("Stažení není dostupné."));
        EXPECT_NE(qobject_cast<TWizardSelectProductFrame*>(fForm->PresentedFrame()), nullptr);
    }

    // Back during the download: the call is cancelled, no error, the product list again.
    {
        TModalAnswer none([](QWidget& dialog) { PressButton(u"OK"_s)(dialog); });
        none.ExpectNone();
        ChooseProduct(u"VP-400"_s);
        ASSERT_NE(WaitForPage<TWizardDownloadProductFrame>(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !Control<QLabel>("ProgressLabel")->text().isEmpty(); }, 30s));
        Back();
        EXPECT_NE(qobject_cast<TWizardSelectProductFrame*>(fForm->PresentedFrame()), nullptr);
        ProcessEventsFor(500ms);
        EXPECT_NE(qobject_cast<TWizardSelectProductFrame*>(fForm->PresentedFrame()), nullptr);
    }

    // AccessDenied: back to the login page past the product list, the password emptied.
    {
        TOkAnswer error;
        ChooseProduct(u"VM-200"_s);
        ASSERT_TRUE(WaitUntil([&] { return error.Answered(); }, 30s));
        EXPECT_THAT(error.Said().text.toStdString(), HasSubstr("<b>"));
        ASSERT_NE(qobject_cast<TWizardKapiLoginFrame*>(fForm->PresentedFrame()), nullptr);
        EXPECT_EQ(fForm->Frames().size(), 1);
        EXPECT_EQ(Control<QLineEdit>("PasswordEdit")->text(), QString());
    }

    // Back while signing in: nothing arrives later.
    fServer->Simulator().SetScenario(TKelvoScenario::FromText(std::string(kScenario).insert(
        std::string(kScenario).rfind('}'), R"(, "faults": {"GetProducts": {"delayMs": 1500}})")));
    TModalAnswer none([](QWidget& dialog) { PressButton(u"OK"_s)(dialog); });
    none.ExpectNone();
    Control<QLineEdit>("PasswordEdit")->setText(kPassword);
    Next();
    ASSERT_NE(WaitForPage<TWizardFetchProductsFrame>(), nullptr);
    Back();
    EXPECT_NE(qobject_cast<TWizardKapiLoginFrame*>(fForm->PresentedFrame()), nullptr);
    ProcessEventsFor(2500ms);
    EXPECT_NE(qobject_cast<TWizardKapiLoginFrame*>(fForm->PresentedFrame()), nullptr);
    EXPECT_EQ(fForm->Frames().size(), 1);
}

TEST_F(WizardFlow, ClosingDuringADownloadCancelsItHidesAndEndsAfterTheGrace) {
    StartWizard();
    SignIn(kUser, kPassword);
    ChooseProduct(u"VP-400"_s);
    ASSERT_NE(WaitForPage<TWizardDownloadProductFrame>(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !Control<QLabel>("ProgressLabel")->text().isEmpty(); }, 30s));
    ASSERT_EQ(StagingFolders().size(), 1) << "the download goes to disk as it arrives";
    QElapsedTimer clock;
    clock.start();
    fForm->close();
    EXPECT_FALSE(fForm->isVisible()) << "hidden at once";
    ASSERT_TRUE(WaitUntilClosed(5s));
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(fForm->ClosedDuringWork());
    // What the program does at its end: nothing of the download stays.
    RemoveAllStagingFolders();
    EXPECT_EQ(StagingFolders(), QStringList());
}

TEST_F(WizardFlow, DebugKeysSwitchDebugModeOnOnceAndOpenTheLog) {
    // The log of an earlier run is gone at the start.
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    QFile old(DataFolder() + u"Tandrel.log"_s);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier run\n");
    old.close();
    StartWizard();
    auto* login = WaitForPage<TWizardKapiLoginFrame>();
    ASSERT_NE(login, nullptr);
    QWidget* userId = Control<QLineEdit>("UserIdEdit");
    {
        TOkAnswer message;
        QTest::keyClick(userId, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(message.Answered());
        EXPECT_EQ(message.Said().text, u"Log file does not exist."_s);
    }
    EXPECT_FALSE(Control<QComboBox>("KelvoComboBox")->isVisible());

    QTest::keyClick(userId, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(fForm->windowTitle(), u"Ondrava (Debug)"_s);
    EXPECT_TRUE(Control<QComboBox>("KelvoComboBox")->isVisible()) << "the edition can be chosen";
    const QString log = QString::fromUtf8(FileBytes(DataFolder() + u"Tandrel.log"_s));
    EXPECT_THAT(log.toStdString(),
                HasSubstr("App: Activate 1.01.000.0630 CZ " +
                          BuildConfigurationName(TheTandrel().BuildConfiguration()).toStdString() + ' ' +
                          TheTandrel().ExeFilePath().toStdString()));
    {
        TOkAnswer message;
        QTest::keyClick(userId, Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(message.Answered());
        EXPECT_EQ(message.Said().text, u"Debug mode is already active."_s);
    }
    EXPECT_EQ(fForm->windowTitle(), u"Ondrava (Debug)"_s);

    QTest::keyClick(userId, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !Opened().isEmpty(); }));
    EXPECT_EQ(Opened(), QStringList{DataFolder() + u"Tandrel.log"_s});
}

TEST_F(WizardFlow, ADebugBuildStartsInDebugMode) {
    fForm = std::make_unique<TWizardForm>([this](TWizardForm& form) -> YWizardCoordinator {
        return PureNew<TWizardCoordinator>(&form, fServer->Connection(), false, bcDebug);
    });
    fForm->show();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    EXPECT_EQ(fForm->windowTitle(), u"Ondrava (Debug)"_s);
    EXPECT_TRUE(Control<QComboBox>("KelvoComboBox")->isVisible());
    EXPECT_TRUE(QFile::exists(DataFolder() + u"Tandrel.log"_s));
}

// The whole way with the keyboard alone: the connection settings from the link (by its
// accelerator and by Tab and Space), sign-in, a product, saving; Back returns to the page's
// choice; every page starts on the control a user would use and Tab goes through the page's
// controls, the buttons and the link.
TEST_F(WizardFlow, TheKeyboardAloneLeadsThroughEveryPage) {
    StartWizard();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    EXPECT_EQ(FocusName(), u"UserIdEdit"_s);
    EXPECT_EQ(TabChain(),
              QStringList({u"UserIdEdit"_s, u"PasswordEdit"_s, u"SaveAuthorizationCheckBox"_s,
                           u"ShowPasswordCheckBox"_s, u"NextButton"_s, u"CancelButton"_s, u"LinkLabel"_s}));

    // Alt+N: the connection settings start on the chosen routing; Down chooses the next one.
    {
        QStringList chain;
        TModalAnswer settings([&](QWidget& dialog) {
            EXPECT_EQ(FocusName(), u"SystemRoutingRadioButton"_s);
            EXPECT_EQ(dialog.parentWidget(), fForm.get());
            Key(Qt::Key_Down);
            EXPECT_TRUE(dialog.findChild<QRadioButton*>(u"DirectRoutingRadioButton"_s)->isChecked());
            chain = TabChain();
            Key(Qt::Key_Return);
        });
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(settings.Answered());
        EXPECT_EQ(chain, QStringList({u"DirectRoutingRadioButton"_s, u"OkButton"_s, u"CancelButton"_s}));
    }
    // Tab to the link and Space: the settings again, now on the direct connection; Esc leaves.
    for (int step = 0; step < 10 && FocusName() != u"LinkLabel"_s; ++step)
        Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), u"LinkLabel"_s);
    {
        TModalAnswer settings([&](QWidget& dialog) {
            EXPECT_EQ(FocusName(), u"DirectRoutingRadioButton"_s);
            Key(Qt::Key_Down);
            EXPECT_TRUE(dialog.findChild<QRadioButton*>(u"CustomRoutingRadioButton"_s)->isChecked());
            EXPECT_EQ(TabChain(), QStringList({u"CustomRoutingRadioButton"_s, u"HostEdit"_s, u"PortEdit"_s,
                                               u"OkButton"_s, u"CancelButton"_s}));
            Key(Qt::Key_Escape);
        });
        Key(Qt::Key_Space);
        ASSERT_TRUE(settings.Answered());
    }

    // Sign in.
    for (int step = 0; step < 10 && FocusName() != u"UserIdEdit"_s; ++step)
        Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), u"UserIdEdit"_s);
    SignInByKeyboard();

    // The product list: the list has the focus, End picks the last product.
    auto* list = WaitForPage<TWizardSelectProductFrame>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FocusName(), u"ProductsView"_s);
    EXPECT_EQ(TabChain(),
              QStringList({u"ProductsView"_s, u"BackButton"_s, u"NextButton"_s, u"CancelButton"_s}));
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    ASSERT_EQ(list->Products()->Item(list->Products()->Count() - 1)->LicenseNumber(), u"VS-100"_s);
    Key(Qt::Key_Return);

    // Install or save: the chosen option has the focus, Down chooses saving.
    ASSERT_NE(WaitForPage<TWizardInstallOrSaveFrame>(), nullptr);
    EXPECT_EQ(FocusName(), u"RunRadioButton"_s);
    EXPECT_EQ(TabChain(),
              QStringList({u"RunRadioButton"_s, u"BackButton"_s, u"NextButton"_s, u"CancelButton"_s}));
    Key(Qt::Key_Down);
    EXPECT_TRUE(Control<QRadioButton>("SaveRadioButton")->isChecked());
    EXPECT_EQ(Button("NextButton")->text(), u"&Další >"_s);
    Key(Qt::Key_Return);

    // The folder page; "< Zpět" goes back, where the choice made has the focus again.
    auto* folderPage = WaitForPage<TWizardSelectFolderFrame>();
    ASSERT_NE(folderPage, nullptr);
    EXPECT_EQ(FocusName(), u"DesktopFolderRadioButton"_s);
    EXPECT_EQ(TabChain(), QStringList({u"DesktopFolderRadioButton"_s, u"BackButton"_s, u"NextButton"_s,
                                       u"CancelButton"_s}));
    Key(Qt::Key_Down);
    EXPECT_TRUE(Control<QRadioButton>("CustomFolderRadioButton")->isChecked());
    EXPECT_EQ(TabChain(),
              QStringList({u"CustomFolderRadioButton"_s, u"CustomFolderEdit"_s, u"CustomFolderSelectButton"_s,
                           u"BackButton"_s, u"NextButton"_s, u"CancelButton"_s}));
    Key(Qt::Key_Up);
    for (int step = 0; step < 10 && FocusName() != u"BackButton"_s; ++step)
        Key(Qt::Key_Tab);
    Key(Qt::Key_Space);
    ASSERT_NE(qobject_cast<TWizardInstallOrSaveFrame*>(fForm->PresentedFrame()), nullptr);
    EXPECT_EQ(FocusName(), u"SaveRadioButton"_s);
    Key(Qt::Key_Return);
    ASSERT_NE(WaitForPage<TWizardSelectFolderFrame>(), nullptr);
    EXPECT_EQ(FocusName(), u"DesktopFolderRadioButton"_s);
    const QString folder =
        Path("home/Plocha/") + fForm->findChild<TWizardSelectFolderFrame*>()->DesktopFolderName();
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_EQ(Opened(), QStringList{folder});
    EXPECT_TRUE(QFile::exists(folder + u"/Setup.exe"_s));
}

TEST_F(WizardFlow, TheKeyboardAloneInstalls) {
    StartWizard();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    SignInByKeyboard();
    ASSERT_NE(WaitForPage<TWizardSelectProductFrame>(), nullptr);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    // The progress pages keep the focus on the page itself: a key pressed on the page before
    // stops nothing.
    ASSERT_NE(WaitForPage<TWizardInstallOrSaveFrame>(), nullptr);
    EXPECT_EQ(FocusName(), u"RunRadioButton"_s);
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntilClosed());
    ASSERT_EQ(Opened().size(), 1);
    EXPECT_TRUE(Opened()[0].endsWith(u"/Setup.exe"_s));
}

// The proxy's own login page, by keyboard: it starts on the first empty box and keeps the
// link to the connection settings.
TEST_F(WizardFlow, TheProxyLoginPageIsWalkedByKeyboard) {
    if (TTestProxy::Executable().isEmpty())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/deps.sh installs it)";
    const TTestProxy proxy(
        {TTestProxy::TLogin{u"franta"_s, u"Proxy-Heslo-7"_s}, {fServer->Simulator().Port()}});
    qputenv("https_proxy", u"http://127.0.0.1:%1"_s.arg(proxy.Port()).toUtf8());
    StartWizard();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    SignInByKeyboard();
    ASSERT_NE(WaitForPage<TWizardProxyLoginFrame>(), nullptr);
    EXPECT_EQ(FocusName(), u"UserNameEdit"_s);
    EXPECT_EQ(TabChain(), QStringList({u"UserNameEdit"_s, u"PasswordEdit"_s, u"SaveAuthorizationCheckBox"_s,
                                       u"ShowPasswordCheckBox"_s, u"BackButton"_s, u"NextButton"_s,
                                       u"CancelButton"_s, u"LinkLabel"_s}));
    Type(u"franta"_s);
    Key(Qt::Key_Tab);
    Type(u"Proxy-Heslo-7"_s);
    Key(Qt::Key_Return);
    ASSERT_NE(WaitForPage<TWizardSelectProductFrame>(), nullptr);
    EXPECT_EQ(FocusName(), u"ProductsView"_s);
}

// Storno, Esc and the close box during a real download ask first; No lets the download go on,
// Yes ends it as before.
TEST_F(WizardFlow, ADownloadIsNotThrownAwayByOneKey) {
    StartWizard();
    SignIn(kUser, kPassword);
    ChooseProduct(u"VP-400"_s);
    ASSERT_NE(WaitForPage<TWizardDownloadProductFrame>(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !Control<QLabel>("ProgressLabel")->text().isEmpty(); }, 30s));
    const std::function<void()> ways[] = {
        [this] { Button("CancelButton")->click(); },
        [] { Key(Qt::Key_Escape); },
        [this] {
            // The close box: a spontaneous close event, as the desktop sends it.
            QCloseEvent event;
            QSpontaneKeyEvent::setSpontaneous(&event);
            QCoreApplication::instance()->notify(fForm.get(), &event);
        },
    };
    for (const auto& stop : ways) {
        QString message;
        TModalAnswer no([&](QWidget& dialog) {
            message = dialog.findChild<THtmlLabel*>(u"MessageLabel"_s)->PlainText();
            PressButton(u"Ne"_s)(dialog);
        });
        stop();
        ASSERT_TRUE(no.Answered());
        EXPECT_THAT(message.toStdString(), HasSubstr("Přerušit stahování?"));
        EXPECT_TRUE(fForm->isVisible());
    }
    const QString before = Control<QLabel>("ProgressLabel")->text();
    ASSERT_TRUE(WaitUntil([&] { return Control<QLabel>("ProgressLabel")->text() != before; }, 30s))
        << "the download goes on";
    {
        TModalAnswer yes(PressButton(u"Ano"_s));
        Key(Qt::Key_Escape);
        ASSERT_TRUE(yes.Answered());
    }
    EXPECT_FALSE(fForm->isVisible());
    ASSERT_TRUE(WaitUntilClosed(5s));
    EXPECT_TRUE(fForm->ClosedDuringWork());
}

// Esc on the sign-in page ends the program at once, as Storno does: there is nothing to lose.
TEST_F(WizardFlow, EscOnTheSignInPageEndsWithoutAQuestion) {
    StartWizard();
    ASSERT_NE(WaitForPage<TWizardKapiLoginFrame>(), nullptr);
    TModalAnswer none(PressButton(u"Ano"_s));
    none.ExpectNone();
    Key(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntilClosed(1s));
}
