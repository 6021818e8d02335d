/*
 * Tests the configuration file end to end: saving with SaveToFile, reading back with LoadFromFile,
 * the exact JSON text written, hand-written input, and the fallback to the default on damage. It
 * also covers the locked read-modify-write done by UpdateFile and SaveConfigurationAfterSignIn.
 * The ConfigFile fixture gives each test a fresh temporary folder. TAppWarnings sends the
 * process-wide App log to a file of its own and collects its warning lines. TUnreadable makes the
 * file unreadable for the object's scope. EncryptPassword, DecryptPassword and PasswordKey are
 * checked both through the file's contents and directly.
 */
#include "TTandrelConfig.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "PureLogs.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "TPureData.h"
#include "TPureEncoding.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own QTemporaryDir, deleted with the fixture, so a file written by one test
// never reaches another.
class ConfigFile : public testing::Test {
protected:
    QString Path() const { return fFolder.filePath(u"Config.json"_s); }
    // ASSERT_TRUE in a void helper only returns from Write, not from the test, so the test goes on
    // with whatever the file held before.
    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A missing or unreadable file gives an empty array, so comparisons against expected bytes
    // fail instead of throwing.
    QByteArray Read() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The default configuration is no KAPI login, no proxy login and system routing; every
    // fallback case is checked against this.
    static bool IsDefault(const YTandrelConfig& config) {
        return !config->KapiAuthorization() && !config->ProxyAuthorization() &&
               config->ProxyRouting()->Supporting<TProxySystemRouting>();
    }

    QTemporaryDir fFolder;
};

// The Warning lines the App log gets while the object lives.
class TAppWarnings final {
public:
    // Points the process-wide App log at a file in this object's folder. Keep one instance alive
    // at a time, because the destructor detaches the writer for everyone.
    TAppWarnings() { AppLog().SetWriter(PureNew<TPureLogFileWriter>(fFolder.filePath(u"Tandrel.log"_s), 0)); }
    // The null writer detaches the log before fFolder, declared after nothing else, is deleted
    // with the file in it.
    ~TAppWarnings() { AppLog().SetWriter(nullptr); }
    QStringList Lines() const {
        QFile file(fFolder.filePath(u"Tandrel.log"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList warnings;
        // The file is split on CRLF, and only lines starting with "W " count as warnings. For a
        // warning written as "W ...\r\n", the last split part is empty and is dropped.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u"\r\n"_s))
            if (line.startsWith(u"W "_s))
                warnings.append(line);
        return warnings;
    }

private:
    QTemporaryDir fFolder;
};

// The process cannot read the file while the object lives, also when it runs as root: then
// it acts as the user nobody, who owns the folder but may not read the file.
class TUnreadable final {
public:
    // Mode 0200 leaves the owner write permission only. That is enough for a normal user. Root
    // ignores permission bits, so the folder and file are handed to nobody and the effective ids
    // switch to it.
    TUnreadable(const QString& folder, const QString& file)
        : fFile(file) {
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), 0200), 0);
        if (::geteuid() != 0)
            return;
        EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        EXPECT_EQ(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
        // The group is set before the user: once the effective uid is no longer 0, setegid to
        // another group would be refused. fSwitched records success so the destructor only
        // restores what was changed.
        fSwitched = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        EXPECT_TRUE(fSwitched);
    }
    // The uid goes back to 0 first, since only root may then set the group back. The file then
    // gets read and write for its owner again, so later reads in the test work.
    ~TUnreadable() {
        if (fSwitched) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
        ::chmod(QFile::encodeName(fFile).constData(), 0600);
    }
    TUnreadable(const TUnreadable&) = delete;
    TUnreadable& operator=(const TUnreadable&) = delete;

private:
    // Used as both the uid and the gid of the user nobody.
    static constexpr uid_t kNobody = 65534;
    QString fFile;
    bool fSwitched = false;
};

} // namespace

// Full round trip. The file must grant no group or other read and no group write. It must contain
// neither the clear password nor PasswordKey. Every field must load back unchanged, including an
// empty proxy password.
TEST_F(ConfigFile, SavedConfigurationReadsBackEqual) {
    auto config = PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"novak"_s, u"Heslo čtyři 4"_s),
                                          PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128),
                                          PureNew<TProxyAuthorization>(u"jan"_s, QString()));
    config->SaveToFile(Path());
    // Masking with the three bits checks only that none is set; owner bits are not checked here.
    EXPECT_EQ(QFile::permissions(Path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
    EXPECT_FALSE(Read().contains("Heslo")) << "passwords are never stored in the clear";
    EXPECT_FALSE(Read().contains(PasswordKey())) << "nor is the key";

    const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
    EXPECT_EQ(loaded->KapiAuthorization()->UserId(), u"novak"_s);
    EXPECT_EQ(loaded->KapiAuthorization()->Password(), u"Heslo čtyři 4"_s);
    const auto routing = loaded->ProxyRouting()->GetSupported<TProxyCustomRouting>();
    EXPECT_EQ(routing->Host(), u"proxy.corp"_s);
    EXPECT_EQ(routing->Port(), 3128);
    EXPECT_EQ(loaded->ProxyAuthorization()->UserName(), u"jan"_s);
    EXPECT_EQ(loaded->ProxyAuthorization()->Password(), QString());
}

// The default configuration writes only its routing kind. A configuration with direct routing
// loads back as direct.
TEST_F(ConfigFile, TheDefaultIsWrittenAsItsRoutingOnly) {
    PureNew<TTandrelConfig>()->SaveToFile(Path());
    EXPECT_EQ(Read(), R"({"Proxy":{"Routing":{"Kind":"System"}}})");
    auto direct = PureNew<TTandrelConfig>();
    direct->SetProxyRouting(PureNew<TProxyDirectRouting>());
    direct->SaveToFile(Path());
    EXPECT_TRUE(TTandrelConfig::LoadFromFile(Path())->ProxyRouting()->Supporting<TProxyDirectRouting>());
}

// The same settings saved again leave the file as it is (no new file flushed to the disk); other
// settings, or a file that others may read, are written anew.
TEST_F(ConfigFile, AnUnchangedPrivateFileIsNotWrittenAgain) {
    // A changed inode means the file was replaced by a new one rather than left as it was. A
    // failed stat gives 0.
    auto inode = [this] {
        struct stat status {};
        return ::stat(QFile::encodeName(Path()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    auto direct = PureNew<TTandrelConfig>();
    direct->SetProxyRouting(PureNew<TProxyDirectRouting>());
    direct->SaveToFile(Path());
    const ino_t first = inode();
    direct->SaveToFile(Path());
    EXPECT_EQ(inode(), first);

    // Giving others read permission forces a rewrite even with the same settings, and the new file
    // drops that permission.
    ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    direct->SaveToFile(Path());
    EXPECT_NE(inode(), first);
    EXPECT_EQ(QFile::permissions(Path()) & QFile::ReadOther, 0);

    const ino_t second = inode();
    // Different settings also give a new file, and the system routing loads back.
    PureNew<TTandrelConfig>()->SaveToFile(Path());
    EXPECT_NE(inode(), second);
    EXPECT_TRUE(TTandrelConfig::LoadFromFile(Path())->ProxyRouting()->Supporting<TProxySystemRouting>());
}

TEST_F(ConfigFile, MembersAreWrittenInTheirOrder) {
    PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"u"_s, QString()),
                            PureNew<TProxyCustomRouting>(u"h"_s, 8080),
                            PureNew<TProxyAuthorization>(u"p"_s, QString()))
        ->SaveToFile(Path());
    // Keys appear in member order with no spaces, and empty passwords are stored as empty strings
    // rather than left out.
    EXPECT_EQ(Read(), R"({"Authorization":{"UserId":"u","Password":""},"Proxy":{"Routing":{"Kind":"Custom",)"
                      R"("Host":"h","Port":8080},"Authorization":{"UserName":"p","Password":""}}})");
}

// Input in a looser form: leading bytes before the object, spaces between tokens, and a user id
// padded with blanks. The padding is trimmed on load. An absent proxy authorization loads as null.
TEST_F(ConfigFile, ReadsWhatAUserMightHaveWritten) {
    Write("\xEF\xBB\xBF"
          R"({"Authorization": {"UserId": "  novak  ", "Password": ""},)"
          R"( "Proxy": {"Routing": {"Kind": "Direct"}}})");
    const YTandrelConfig config = TTandrelConfig::LoadFromFile(Path());
    EXPECT_EQ(config->KapiAuthorization()->UserId(), u"novak"_s);
    EXPECT_TRUE(config->ProxyRouting()->Supporting<TProxyDirectRouting>());
    EXPECT_FALSE(config->ProxyAuthorization());
}

TEST_F(ConfigFile, AnyDamageGivesTheDefault) {
    // A password encrypted under a key other than the program's, so it cannot be decrypted on
    // load. The case list uses it as a stored KAPI password.
    const QByteArray otherKey =
        TPureData::EncodedFromStringUsing(PureUtf8Encoding(), ppWithoutPreamble, u"secret"_s)
            ->Encrypt("another key of 28 characters")
            ->EncodeToBase64()
            .toUtf8();
    // Each of these must load as the full default: empty or non-JSON text, a non-object, a missing
    // proxy or routing, a wrongly cased, unknown or empty kind, a string or fractional port, a
    // missing or blank host, a null or incomplete authorization, a wrongly typed user id, and
    // passwords that do not decrypt.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        "\xFF\xFE{}",
        R"({})",
        R"({"Proxy": {}})",
        R"({"Proxy": {"Routing": {"Kind": "system"}}})",
        R"({"Proxy": {"Routing": {"Kind": "Tunnel"}}})",
        R"({"Proxy": {"Routing": {"Kind": ""}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Host": "h", "Port": "8080"}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Port": 8080}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Host": " ", "Port": 8080}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Host": "h", "Port": 1.5}}})",
        R"({"Authorization": null, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": "u"}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": 5, "Password": ""}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": "u", "Password": "QUJD"}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": "u", "Password": ")" + otherKey +
            R"("}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Proxy": {"Routing": {"Kind": "Direct"}, "Authorization": {"UserName": "p", "Password": "QUJD"}}})",
    };
    // The same path is rewritten for each case; the streamed bytes name the failing case.
    for (const QByteArray& bytes : cases) {
        Write(bytes);
        EXPECT_TRUE(IsDefault(TTandrelConfig::LoadFromFile(Path()))) << bytes.toStdString();
    }
    // A file that does not exist also gives the default, with no exception.
    EXPECT_TRUE(IsDefault(TTandrelConfig::LoadFromFile(fFolder.filePath(u"missing.json"_s))));
}

// Unlike damage, a custom proxy the rules refuse keeps the rest of the file. The refused cases are
// ports above 65535, negative or zero, and a host with a space. Routing falls back to system, the
// KAPI login stays, and exactly one warning mentioning "proxy" is logged.
TEST_F(ConfigFile, AStoredProxyTheRulesRefuseGivesTheSystemRoutingAndKeepsTheLogin) {
    const char* routings[] = {R"("Host": "proxy.corp", "Port": 99999999)",
                              R"("Host": "proxy.corp", "Port": 65536)", R"("Host": "proxy.corp", "Port": -1)",
                              R"("Host": "proxy.corp", "Port": 0)", R"("Host": "proxy corp", "Port": 3128)"};
    for (const char* routing : routings) {
        Write(QByteArray(R"({"Authorization": {"UserId": "novak", "Password": ""}, "Proxy": {"Routing": )"
                         R"({"Kind": "Custom", )") +
              routing + "}}}");
        // Created after Write and just before loading, so each case starts a fresh log holding
        // only the load's warnings.
        TAppWarnings warnings;
        const YTandrelConfig config = TTandrelConfig::LoadFromFile(Path());
        EXPECT_TRUE(config->ProxyRouting()->Supporting<TProxySystemRouting>()) << routing;
        ASSERT_TRUE(config->KapiAuthorization()) << routing;
        EXPECT_EQ(config->KapiAuthorization()->UserId(), u"novak"_s);
        ASSERT_EQ(warnings.Lines().size(), 1) << routing;
        EXPECT_TRUE(warnings.Lines()[0].contains(u"proxy"_s)) << warnings.Lines()[0].toStdString();
    }
}

// A file that exists but cannot be read loads as the default and logs one warning naming its path.
// UpdateFile throws EPureFileError instead of overwriting it, and the stored bytes stay unchanged.
TEST_F(ConfigFile, AFileThatCannotBeReadIsLeftAlone) {
    PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"novak"_s, u"heslo"_s),
                            PureNew<TProxyDirectRouting>(), nullptr)
        ->SaveToFile(Path());
    const QByteArray stored = Read();
    TAppWarnings warnings;
    {
        // The inner scope ends before the log and the file are read, so ids and permissions are
        // back by then.
        TUnreadable unreadable(fFolder.path(), Path());
        EXPECT_TRUE(IsDefault(TTandrelConfig::LoadFromFile(Path())));
        EXPECT_THROW(TTandrelConfig::UpdateFile(Path(), [](TTandrelConfig&) {}), EPureFileError);
    }
    const QStringList lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(Path())) << lines[0].toStdString();
    EXPECT_EQ(Read(), stored);
}

// Two runs overlap: B loads before A signs in. B's later save, with true as the last argument,
// must re-read the file and keep A's login while changing only the routing. The next call, without
// that argument, shows the stored login is otherwise dropped.
TEST_F(ConfigFile, AnUpdateKeepsWhatAnotherRunStoredMeanwhile) {
    PureNew<TTandrelConfig>()->SaveToFile(Path());
    const YTandrelConfig stale = TTandrelConfig::LoadFromFile(Path()); // run B starts
    // Run A signs in and stores its login.
    EXPECT_FALSE(SaveConfigurationAfterSignIn(Path(), PureNew<TProxySystemRouting>(), ggCZ,
                                              PureNew<TKapiAuthorization>(u"novak"_s, u"heslo"_s), nullptr));
    // Run B, without saving credentials, stores only its routing.
    EXPECT_FALSE(stale->KapiAuthorization());
    EXPECT_FALSE(
        SaveConfigurationAfterSignIn(Path(), PureNew<TProxyDirectRouting>(), ggCZ, nullptr, nullptr, true));
    const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
    ASSERT_TRUE(loaded->KapiAuthorization());
    EXPECT_EQ(loaded->KapiAuthorization()->Password(), u"heslo"_s);
    EXPECT_TRUE(loaded->ProxyRouting()->Supporting<TProxyDirectRouting>());

    // The wizard's unticked box still forgets the stored login.
    EXPECT_FALSE(
        SaveConfigurationAfterSignIn(Path(), PureNew<TProxyDirectRouting>(), ggCZ, nullptr, nullptr));
    EXPECT_FALSE(TTandrelConfig::LoadFromFile(Path())->KapiAuthorization());
}

// Another holder's exclusive flock on the file's ".lock" companion must block UpdateFile. After
// 300 ms the update has neither finished nor created the file. Closing the descriptor releases the
// lock and lets the update complete.
TEST_F(ConfigFile, AnUpdateWaitsForTheLockOfAnotherProcess) {
    const QByteArray lockPath = QFile::encodeName(Path() + u".lock"_s);
    // flock locks belong to the open file description, so this separate open conflicts with
    // UpdateFile's own open even within one process.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    std::atomic<bool> done = false;
    std::thread update([&] {
        TTandrelConfig::UpdateFile(
            Path(), [](TTandrelConfig& config) { config.SetProxyRouting(PureNew<TProxyDirectRouting>()); });
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    EXPECT_FALSE(QFile::exists(Path()));
    ::close(lock);
    update.join();
    EXPECT_TRUE(TTandrelConfig::LoadFromFile(Path())->ProxyRouting()->Supporting<TProxyDirectRouting>());
}

// Empty text maps to empty text both ways. Protected text holds no line break, and the key is 28
// characters long.
TEST(ProtectedPasswords, RoundTripAndEmpty) {
    EXPECT_EQ(EncryptPassword(QString()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QString());
    const QString protectedText = EncryptPassword(u"žluťoučký kůň"_s);
    EXPECT_FALSE(protectedText.contains(u'\n'));
    EXPECT_EQ(DecryptPassword(protectedText), u"žluťoučký kůň"_s);
    EXPECT_EQ(PasswordKey().size(), 28);
}

// For every combination of given credentials, the file ends up with the new routing and only those
// credentials; the old logins saved first never survive. Success is the empty optional.
TEST_F(ConfigFile, AfterSignInTheFileHoldsTheRoutingAndOnlyTheCredentialsGiven) {
    const auto kapi = PureNew<TKapiAuthorization>(u"novak"_s, u"tajné"_s);
    const auto proxy = PureNew<TProxyAuthorization>(u"jan"_s, u"heslo"_s);
    const struct {
        YKapiAuthorization kapi;
        YProxyAuthorization proxy;
    } cases[] = {{kapi, proxy}, {kapi, nullptr}, {nullptr, proxy}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        // Whatever was stored before must not survive: the file is written afresh.
        PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"old"_s, u"x"_s), PureNew<TProxyDirectRouting>(),
                                PureNew<TProxyAuthorization>(u"old"_s, u"y"_s))
            ->SaveToFile(Path());
        EXPECT_EQ(SaveConfigurationAfterSignIn(Path(), PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128),
                                               ggCZ, c.kapi, c.proxy),
                  std::nullopt);
        const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
        EXPECT_TRUE(loaded->ProxyRouting()->Supporting<TProxyCustomRouting>());
        EXPECT_EQ(loaded->KapiAuthorization() ? loaded->KapiAuthorization()->UserId() : QString(),
                  c.kapi ? u"novak"_s : QString());
        EXPECT_EQ(loaded->ProxyAuthorization() ? loaded->ProxyAuthorization()->Password() : QString(),
                  c.proxy ? u"heslo"_s : QString());
    }
}

// With a folder standing where the file should be, the save fails and comes back as a non-empty
// message rather than an exception.
TEST_F(ConfigFile, AfterSignInAFileThatCannotBeWrittenIsReportedNotRaised) {
    ASSERT_TRUE(QDir().mkpath(Path())); // a folder where the file should be
    const std::optional<QString> error =
        SaveConfigurationAfterSignIn(Path(), PureNew<TProxySystemRouting>(), ggCZ, nullptr, nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}
