/*
 * Tests how saving the sign-in configuration divides passwords between Config.json and the desktop
 * keyring. Each test uses a temporary folder and a throwaway keyring from TTestKeyring.
 * TAppLogLines sends the App log, Debug included, to a temporary file so that tests can search
 * what was logged. The KeyringConfig fixture reads the saved JSON back, looks entries up in the
 * keyring and builds the sample logins. The cases cover passwords going into the keyring,
 * passwords of an older file moving there, stale entries being removed, and the fallback to
 * protected passwords in the file when the keyring is locked or no Secret Service can be reached.
 */
#include "../support/QtPrinters.h"
#include "PureLogs.h"
#include "TDesktopKeyring.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"
#include "TTandrelConfig.h"
#include "TTestKeyring.h"

#include <chrono>

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;
using testing::Not;

namespace {

// Non-ASCII letters and spaces make the round trip through the keyring and the file cover them
// too.
const QString kPassword = u"Heslo čtyři 4"_s;
const QString kProxyPassword = u"Proxy-Heslo-7"_s;
// The keys the saving is expected to use: the server login's key carries the edition SK and no
// proxy, and the proxy login's key carries the proxy's host and port and no edition.
const TKeyringEntry kServerEntry{u"server"_s, u"SK"_s, u"novak"_s, {}};
const TKeyringEntry kProxyEntry{u"proxy"_s, {}, u"jan"_s, u"proxy.corp:3128"_s};

// Every line of the App log, Debug included, while the object lives.
class TAppLogLines final {
public:
    // The log's previous level is kept so the destructor can restore it.
    TAppLogLines()
        : fLevel(AppLog().Level()) {
        AppLog().SetLevel(llDebug);
        AppLog().SetWriter(PureNew<TPureLogFileWriter>(fFolder.filePath(u"Tandrel.log"_s), 0));
    }
    // The destructor body runs before the fFolder member is destroyed, so the writer is dropped
    // while its log file's folder still exists.
    ~TAppLogLines() {
        AppLog().SetWriter(nullptr);
        AppLog().SetLevel(fLevel);
    }
    TAppLogLines(const TAppLogLines&) = delete;
    TAppLogLines& operator=(const TAppLogLines&) = delete;
    // An unreadable file gives an empty string. That makes HasSubstr checks fail and
    // Not(HasSubstr) checks pass.
    [[nodiscard]] std::string Text() const {
        QFile file(fFolder.filePath(u"Tandrel.log"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

private:
    // Declared before fLevel, so the folder exists when the constructor body creates the writer
    // inside it.
    QTemporaryDir fFolder;
    TPureLogLevel fLevel;
};

class KeyringConfig : public testing::Test {
protected:
    // Every test here needs a real keyring daemon, so the whole fixture is skipped where none is
    // installed.
    void SetUp() override {
        if (TTestKeyring::Executable().isEmpty())
            GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/deps.sh installs it)";
    }

    QString Path() const { return fFolder.filePath(u"Config.json"_s); }
    // A missing file gives a null json. Content that is not valid JSON makes nlohmann::json::parse
    // throw, which fails the test.
    nlohmann::json Stored() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? nlohmann::json::parse(file.readAll().toStdString())
                                              : nlohmann::json();
    }
    // The raw bytes let tests check that no password appears in the file as plain text.
    QByteArray Bytes() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The sign-in of the wizard with both boxes ticked (or, for null, unticked).
    std::optional<QString> SaveAfterSignIn(
        const YKapiAuthorization& kapi, const YProxyAuthorization& proxy,
        const YProxyRouting& routing = PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128)) const {
        // The tests treat std::nullopt as success. The default routing, proxy.corp on port 3128,
        // matches the proxy part of kProxyEntry.
        return SaveConfigurationAfterSignIn(Path(), routing, ggSK, kapi, proxy);
    }
    // Connects again for each lookup. A missing connection and a missing entry both give
    // std::nullopt.
    static std::optional<QString> InKeyring(const TKeyringEntry& entry) {
        const auto keyring = TDesktopKeyring::Connect();
        return keyring ? keyring->Lookup(entry) : std::nullopt;
    }
    // The user names match kServerEntry and kProxyEntry.
    static YKapiAuthorization Kapi() { return PureNew<TKapiAuthorization>(u"novak"_s, kPassword); }
    static YProxyAuthorization Proxy() { return PureNew<TProxyAuthorization>(u"jan"_s, kProxyPassword); }

    // A separate temporary folder for each test, removed when the fixture is destroyed.
    QTemporaryDir fFolder;
};

} // namespace

TEST_F(KeyringConfig, PasswordsGoToTheKeyringAndTheFileOnlyNamesThem) {
    const TTestKeyring keyring;
    const TAppLogLines log;
    // Stops the test at once if saving failed, because every check below reads what the save
    // wrote.
    ASSERT_EQ(SaveAfterSignIn(Kapi(), Proxy()), std::nullopt);

    // A reader that knows nothing of the keyring still finds every member it requires.
    EXPECT_EQ(Stored().dump(), R"({"Authorization":{"Edition":"SK","Password":"","PasswordStore":"Keyring",)"
                               R"("UserId":"novak"},"Proxy":{"Authorization":{"Password":"","PasswordStore":)"
                               R"("Keyring","Proxy":"proxy.corp:3128","UserName":"jan"},"Routing":{"Host":)"
                               R"("proxy.corp","Kind":"Custom","Port":3128}}})");
    // The exact dump above proves the file holds only empty passwords, so the passwords themselves
    // must be found here.
    EXPECT_EQ(InKeyring(kServerEntry), kPassword);
    EXPECT_EQ(InKeyring(kProxyEntry), kProxyPassword);
    EXPECT_EQ(InKeyring({u"server"_s, u"CZ"_s, u"novak"_s, {}}), std::nullopt) << "the edition is in the key";

    // Loading fills the passwords in from the keyring, because the file's Password members are
    // empty.
    const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
    ASSERT_TRUE(loaded->KapiAuthorization() && loaded->ProxyAuthorization());
    EXPECT_EQ(loaded->KapiAuthorization()->UserId(), u"novak"_s);
    EXPECT_EQ(loaded->KapiAuthorization()->Password(), kPassword);
    EXPECT_EQ(loaded->ProxyAuthorization()->Password(), kProxyPassword);
    // The log says where the passwords went but never contains the passwords themselves.
    EXPECT_THAT(log.Text(), HasSubstr("Passwords: kept in the desktop keyring"));
    EXPECT_THAT(log.Text(), Not(HasSubstr(kPassword.toStdString())));
    EXPECT_THAT(log.Text(), Not(HasSubstr(kProxyPassword.toStdString())));
}

// The old file is written before any keyring runs, so it keeps its passwords inside.
TEST_F(KeyringConfig, AnOldFilesPasswordsMoveIntoTheKeyringOnTheNextSave) {
    // Written as before the keyring: the passwords protected in the file.
    PureNew<TTandrelConfig>(Kapi(), PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128), Proxy())
        ->SaveToFile(Path());
    // Confirms the starting point: a non-empty server password stored in the file.
    ASSERT_EQ(Stored()["Authorization"]["Password"].get<std::string>().empty(), false);
    const TTestKeyring keyring;
    // A run that keeps what is stored (tandrel-cli without --save-credentials) moves them as well.
    ASSERT_EQ(SaveConfigurationAfterSignIn(Path(), PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128), ggCZ,
                                           nullptr, nullptr, true),
              std::nullopt);
    EXPECT_EQ(Stored()["Authorization"]["Password"], "");
    EXPECT_EQ(Stored()["Proxy"]["Authorization"]["Password"], "");
    EXPECT_EQ(InKeyring({u"server"_s, u"CZ"_s, u"novak"_s, {}}), kPassword);
    EXPECT_EQ(InKeyring(kProxyEntry), kProxyPassword);
    const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
    EXPECT_EQ(loaded->KapiAuthorization()->Password(), kPassword);
    EXPECT_EQ(loaded->ProxyAuthorization()->Password(), kProxyPassword);
}

// A key that no longer matches the file, or whose login is no longer saved, is removed from the
// keyring.
TEST_F(KeyringConfig, LoginsTheFileNoLongerNamesLeaveTheKeyring) {
    const TTestKeyring keyring;
    ASSERT_EQ(SaveAfterSignIn(Kapi(), Proxy()), std::nullopt);
    // Another proxy: the login moves to its key.
    ASSERT_EQ(SaveAfterSignIn(Kapi(), Proxy(), PureNew<TProxyCustomRouting>(u"proxy2.corp"_s, 8080)),
              std::nullopt);
    // The entry under the old proxy's host and port is gone after the change of proxy.
    EXPECT_EQ(InKeyring(kProxyEntry), std::nullopt);
    EXPECT_EQ(InKeyring({u"proxy"_s, {}, u"jan"_s, u"proxy2.corp:8080"_s}), kProxyPassword);
    // The proxy's box unticked, then the server's.
    ASSERT_EQ(SaveAfterSignIn(Kapi(), nullptr), std::nullopt);
    EXPECT_EQ(InKeyring({u"proxy"_s, {}, u"jan"_s, u"proxy2.corp:8080"_s}), std::nullopt);
    EXPECT_EQ(InKeyring(kServerEntry), kPassword);
    // With both logins null and nothing kept, the server's entry goes as well.
    ASSERT_EQ(SaveAfterSignIn(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(InKeyring(kServerEntry), std::nullopt);
    // The authorization members are removed entirely. Only the routing of the default call,
    // proxy.corp on port 3128, is left.
    EXPECT_EQ(Stored().dump(), R"({"Proxy":{"Routing":{"Host":"proxy.corp","Kind":"Custom","Port":3128}}})");
}

TEST_F(KeyringConfig, ALockedKeyringLeavesThePasswordsInTheFileAndSaysSo) {
    const TTestKeyring keyring;
    ASSERT_EQ(SaveAfterSignIn(Kapi(), nullptr), std::nullopt);
    // The password is already in the keyring when the keyring is locked.
    keyring.Lock();
    {
        // The login the locked keyring holds: the user id stays, the password is asked for again.
        const TAppLogLines log;
        const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
        ASSERT_TRUE(loaded->KapiAuthorization());
        EXPECT_EQ(loaded->KapiAuthorization()->UserId(), u"novak"_s);
        // An empty password, not a failure: the saved user id is still offered.
        EXPECT_EQ(loaded->KapiAuthorization()->Password(), QString());
        EXPECT_THAT(log.Text(), HasSubstr("the default collection is locked"));
        // A run that keeps the stored login must not lose it meanwhile.
        ASSERT_EQ(SaveConfigurationAfterSignIn(Path(), PureNew<TProxyDirectRouting>(), ggSK, nullptr, nullptr,
                                               true),
                  std::nullopt);
        // The keep-stored run leaves the stored marker unchanged, so the password is still
        // expected in the keyring once it is unlocked.
        EXPECT_EQ(Stored()["Authorization"]["PasswordStore"], "Keyring");
    }
    // A new log object after the inner scope, so it holds only the lines of the following save.
    const TAppLogLines log;
    ASSERT_EQ(SaveAfterSignIn(Kapi(), Proxy()), std::nullopt);
    // Without the PasswordStore member the file holds the password itself, and the byte check
    // shows it is not there as plain text.
    EXPECT_FALSE(Stored()["Authorization"].contains("PasswordStore"));
    EXPECT_FALSE(Bytes().contains(kPassword.toUtf8()));
    EXPECT_THAT(log.Text(),
                HasSubstr("Passwords: kept protected in Config.json, the default collection is locked"));
    const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
    EXPECT_EQ(loaded->KapiAuthorization()->Password(), kPassword);
    EXPECT_EQ(loaded->ProxyAuthorization()->Password(), kProxyPassword);
}

TEST_F(KeyringConfig, WithoutASecretServiceTheFileKeepsThemAndNothingWaits) {
    {
        // The keyring lives only inside this block, so it is gone for the rest of the test.
        const TTestKeyring keyring;
        ASSERT_EQ(SaveAfterSignIn(Kapi(), nullptr), std::nullopt);
    }
    // The keyring is gone: the file's login keeps its user id, and the password is asked for again.
    {
        const TAppLogLines log;
        const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
        EXPECT_EQ(loaded->KapiAuthorization()->UserId(), u"novak"_s);
        EXPECT_EQ(loaded->KapiAuthorization()->Password(), QString());
        EXPECT_THAT(log.Text(), HasSubstr("no Secret Service runs on the session bus"));
    }

    // Saved so that each case can restore the session environment afterwards.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Two ways a keyring can be missing, each with the reason the log is expected to give.
    const struct {
        const char* what;
        bool withBus;
        const char* said;
    } cases[] = {{"a session bus without a keyring", true, "no Secret Service runs on the session bus"},
                 {"no session bus at all", false, "there is no session bus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without both variables, no session bus can be found.
        if (!c.withBus) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qunsetenv("XDG_RUNTIME_DIR");
        }
        const TAppLogLines log;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(SaveAfterSignIn(Kapi(), Proxy()), std::nullopt);
        // The one-second limit checks that saving does not wait on a service that is not there.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_THAT(log.Text(),
                    HasSubstr(std::string("Passwords: kept protected in Config.json, ") + c.said));
        // Each case falls back to a protected password in the file, as with a locked keyring.
        EXPECT_FALSE(Stored()["Authorization"].contains("PasswordStore"));
        EXPECT_FALSE(Bytes().contains(kPassword.toUtf8()));
        const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
        EXPECT_EQ(loaded->KapiAuthorization()->Password(), kPassword);
        EXPECT_EQ(loaded->ProxyAuthorization()->Password(), kProxyPassword);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        // qgetenv returns a null array for a variable that was not set, so XDG_RUNTIME_DIR is put
        // back only when it existed before.
        if (!runtime.isNull())
            qputenv("XDG_RUNTIME_DIR", runtime);
    }
}
