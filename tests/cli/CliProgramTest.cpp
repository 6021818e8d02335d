/*
 * Runs the built command-line program as a child process against a simulated HTTPS server on
 * loopback. Each test checks the exit code, standard output and error, the stored configuration,
 * the saved files and the requests the server received. The CliProgram fixture starts the
 * simulator with the demo scenario in SetUp. Tests that need another company, other files or
 * faults restart it through StartServer before launching. Launch gives each run a cleaned
 * environment, with data and temporary folders inside the test's folder and fEnvironment applied
 * last. Tests that need root, tmpfs mounts, a keyring daemon, tinyproxy or gsettings skip where
 * these are missing.
 */
#include "../kelvosim/KelvoSimTestFolder.h"
#include "../support/QtPrinters.h"
#include "../support/TChildProcess.h"
#include "../support/TSmallDisk.h"
#include "KapiJson.h"
#include "TDesktopKeyring.h"
#include "TKapiProduct.h"
#include "TKelvoSimulator.h"
#include "TTandrelConfig.h"
#include "TTestHttpServer.h"
#include "TTestKeyring.h"
#include "TTestProxy.h"
#include "TTestSquid.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;
using testing::Not;

namespace {

// The program's path comes from a compile-time macro set by the build.
const QString kProgram = QString::fromUtf8(TANDREL_CLI_PROGRAM);
// Both must match the demo scenario: the name of its first company, and the password of the login
// most tests sign in with.
const QString kCompany = u"Stavitelství Horák a syn s.r.o."_s;
const QString kPassword = u"Jarni-Tani-2025"_s;

// A company of its own for the scenarios that need special files or faults.
TKelvoScenario Scenario(const char* faults, const char* files) {
    // Splices two JSON fragments into a scenario with one company and one product. faults is an
    // object keyed by call name, and files is the JSON array of that product's files. Both are
    // pasted as raw text, so each must be valid JSON on its own.
    return TKelvoScenario::FromText(std::string(R"({
        "companies": [{
            "company": {"Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206"},
            "logins": [{"userId": "dvorak", "password": "Smrk-a-Buk-9"}],
            "products": [{
                "product": {"Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                            "LicenseNumber": "VS-100", "SubscriptionEndDate": "2026-01-31",
                            "SubscriptionValid": true},
                "files": )") + files +
                                    R"(
            }]
        }],
        "faults": )" + faults + "}");
}

// The result of one finished run, with both output streams decoded from UTF-8.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program against the simulated server on loopback, with its data folder (Config.json,
// log) in the test's own folder.
class CliProgram : public testing::Test {
protected:
    // Every test starts with the demo scenario; StartServer may replace it later.
    void SetUp() override { StartServer(TKelvoScenario::Demo()); }

    // The old simulator is destroyed before the new one is built, so two never run at once over
    // the same certificate folder.
    void StartServer(TKelvoScenario scenario) {
        fSimulator.reset();
        fSimulator = std::make_unique<TKelvoSimulator>(std::move(scenario), fFolder.Path() / "certs");
        fSimulator->SetLogSink({});
        fSimulator->Start();
    }

    [[nodiscard]] QString Path(const char* relative) const {
        return QString::fromStdString((fFolder.Path() / relative).string());
    }
    // The folder under XDG_DATA_HOME where the program keeps Config.json and Tandrel.log for the
    // CZ edition.
    [[nodiscard]] QString DataFolder() const { return Path("data/Velmora/Tandrel/CZ/1.01/"); }

    // Points the program at the simulator's start-session URL and trusts the simulator's own CA.
    // Tests that keep only the first two items drop the CA.
    [[nodiscard]] QStringList ServerArguments() const {
        return {u"--kelvo-url"_s, QString::fromStdString(fSimulator->StartSessionUrl(TKelvoSimEdition::CZ)),
                u"--ca-file"_s, QString::fromStdString(fSimulator->CaFilePath().string())};
    }

    void Launch(TChildProcess& process, const QStringList& arguments,
                const QString& password = kPassword) const {
        // Proxy and password variables inherited from the host would change routing or sign-in, so
        // they are removed before the test's own values are added.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"TANDREL_PASSWORD", "TANDREL_PROXY_PASSWORD", "https_proxy", "HTTPS_PROXY", "http_proxy",
              "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            environment.remove(QString::fromLatin1(name));
        // The configuration and log go inside the test folder, never into the user's real data
        // home.
        environment.insert(u"XDG_DATA_HOME"_s, Path("data"));
        // The program's staging folders go to a temporary folder of the test's own.
        QDir().mkpath(fTempFolder.isEmpty() ? Path("tmp") : fTempFolder);
        environment.insert(u"TMPDIR"_s, fTempFolder.isEmpty() ? Path("tmp") : fTempFolder);
        for (auto variable = fEnvironment.cbegin(); variable != fEnvironment.cend(); ++variable)
            environment.insert(variable.key(), variable.value());
        // A null password leaves TANDREL_PASSWORD unset, which the tests of stored credentials and
        // missing passwords rely on. An empty but non-null password would still be set.
        if (!password.isNull())
            environment.insert(u"TANDREL_PASSWORD"_s, password);
        process.SetEnvironment(environment);
        ASSERT_TRUE(process.Start(kProgram, arguments)) << process.Error().toStdString();
    }

    // Waits up to a minute for the run. input is written to the child's standard input, which is
    // how --password-stdin is exercised.
    TRun Run(const QStringList& arguments, const QString& password = kPassword,
             const QByteArray& input = {}) {
        TChildProcess process;
        process.SetInput(input);
        Launch(process, arguments, password);
        EXPECT_TRUE(process.WaitForFinished(60000));
        return {process.ExitCode(), QString::fromUtf8(process.Output()), QString::fromUtf8(process.Errors())};
    }

    // The staging folders in the program's temporary folder.
    [[nodiscard]] QStringList StagingFolders() const {
        return QDir(fTempFolder.isEmpty() ? Path("tmp") : fTempFolder)
            .entryList({u"tandrel-staging-*"_s}, QDir::AllEntries | QDir::Hidden);
    }

    // The path of each request the server received, in order.
    [[nodiscard]] QStringList RequestPaths() const {
        // Each entry is the method and path, in arrival order. Tests use it to show that nothing
        // reached the server, or that a particular file was requested.
        QStringList paths;
        for (const TKelvoSimRequest& request : fSimulator->Requests())
            paths.append(QString::fromStdString(request.method + ' ' + request.path));
        return paths;
    }

    // Returns null when Config.json does not exist, which the tests use to show that nothing was
    // stored.
    [[nodiscard]] nlohmann::ordered_json StoredConfig() const {
        QFile file(DataFolder() + u"Config.json"_s);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return nlohmann::ordered_json::parse(file.readAll().toStdString());
    }

    // A placeholder for a missing file makes a comparison fail with a readable value instead of
    // matching an empty file.
    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    TKelvoSimTestFolder fFolder;
    std::unique_ptr<TKelvoSimulator> fSimulator;
    QString fTempFolder;                 // TMPDIR of the program; empty: Path("tmp")
    QMap<QString, QString> fEnvironment; // set last, exactly as given (nothing is created for them)
};

// A folder that looks like another run's: its marker (when given) last changed that many hours ago.
void MakeEarlierFolder(const QString& path, bool marked, int hoursAgo) {
    // Each folder holds a partial file named 0000. Only marked folders get a .tandrel-staging
    // file, whose age the program can judge.
    ASSERT_TRUE(QDir().mkpath(path));
    QFile leftover(path + u"/0000"_s);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("part of a file");
    leftover.close();
    if (!marked)
        return;
    const QString marker = path + u"/.tandrel-staging"_s;
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Access and modification times are both set hoursAgo hours back, to the whole second.
    const timespec when[2] = {{::time(nullptr) - hoursAgo * 3600, 0}, {::time(nullptr) - hoursAgo * 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(marker).constData(), when, 0), 0);
}

// Whether the process has a file open in the folder (an absolute path without links): a saving
// that copies is writing there, under whatever name or none.
bool WritesInto(qint64 pid, const QString& folder) {
    // Each entry under /proc/PID/fd is a link to an open file. Its target is compared with the
    // folder plus a slash, so only files inside the folder count, not the folder itself.
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd/";
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    DIR* dir = ::opendir(fds.constData());
    // A process that has already ended has no fd folder, which counts as not writing.
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        char target[4096];
        // readlink does not terminate the buffer, so only the returned length of bytes is
        // compared.
        const ssize_t length = ::readlink(QByteArray(fds + entry->d_name).constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length).startsWith(prefix))
            found = true;
    }
    ::closedir(dir);
    return found;
}

} // namespace

TEST_F(CliProgram, ListsTheCompanyAndProductsAsTextAndJson) {
    // The text output lists the products as aligned columns in the server's order, with the
    // release date blank where the product has none.
    const TRun text = Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"products"_s);
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.err, QString());
    EXPECT_EQ(text.out, u"Stavitelství Horák a syn s.r.o.\n"
                        u"IČ: 26194732\n"
                        u"\n"
                        u"Velmora Kniha jízd             3.04.000                 VKJ-18-00932  "
                        u"předplatné do 31.1.2026\n"
                        u"Velmora Q/T Účetnictví + Mzdy  2025.02.001  16.6.2025   QVX-31-04827  "
                        u"předplatné do 31.3.2026\n"
                        u"Velmora Sklad a fakturace      2025.01.004  5.5.2025    VSF-22-01187  "
                        u"předplatné do 31.3.2026\n"
                        u"Velmora Docházka               2023.04.002  20.11.2023  VDO-19-00736  "
                        u"předplatné skončilo 30.6.2024\n"_s);

    // The value forms are swapped here (--user=), and the JSON list must keep the same order as
    // the text.
    const TRun json = Run(ServerArguments() << u"--json"_s << u"--user=horak.ucetni"_s << u"products"_s);
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const auto document = nlohmann::ordered_json::parse(json.out.toStdString());
    EXPECT_EQ(document["Company"]["Name"], kCompany.toStdString());
    EXPECT_EQ(document["Company"]["IC"], "26194732");
    std::vector<std::string> licences;
    for (const auto& product : document["Products"])
        licences.push_back(product["LicenseNumber"]);
    EXPECT_THAT(licences,
                testing::ElementsAre("VKJ-18-00932", "QVX-31-04827", "VSF-22-01187", "VDO-19-00736"));
    // JSON gives the version with all four parts, null for a missing release date, and the keys in
    // a fixed order.
    EXPECT_EQ(document["Products"][0].dump(),
              R"({"Name":"Velmora Kniha jízd","Version":"3.4.0.0",)"
              R"("ReleaseDate":null,"LicenseNumber":"VKJ-18-00932",)"
              R"("SubscriptionEndDate":"2026-01-31","SubscriptionValid":true})");

    // Each sign-in stores the routing; the credentials only on request.
    EXPECT_EQ(StoredConfig().dump(), R"({"Proxy":{"Routing":{"Kind":"System"}}})");
}

TEST_F(CliProgram, StoresTheCredentialsOnlyWhenAsked) {
    // An explicit --proxy direct is what gets stored as the routing.
    ASSERT_EQ(Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"--proxy"_s << u"direct"_s
                                    << u"products"_s)
                  .exitCode,
              0);
    EXPECT_EQ(StoredConfig().dump(), R"({"Proxy":{"Routing":{"Kind":"Direct"}}})");

    // The password from standard input wins over the environment.
    const TRun saving = Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"--password-stdin"_s
                                              << u"--save-credentials"_s << u"products"_s,
                            u"Spatne-Heslo-1"_s, kPassword.toUtf8() + "\nignored\n");
    ASSERT_EQ(saving.exitCode, 0) << saving.err.toStdString();
    const auto stored = TTandrelConfig::LoadFromFile(DataFolder() + u"Config.json"_s);
    ASSERT_TRUE(stored->KapiAuthorization());
    EXPECT_EQ(stored->KapiAuthorization()->UserId(), u"horak.ucetni"_s);
    EXPECT_EQ(stored->KapiAuthorization()->Password(), kPassword);
    // Loading gives the password back, but Config.json does not contain it as plain text.
    EXPECT_THAT(FileBytes(DataFolder() + u"Config.json"_s).toStdString(),
                Not(HasSubstr(kPassword.toStdString())));

    // The stored credentials sign in by themselves, and another user's run without the switch
    // leaves them as they are.
    EXPECT_EQ(Run(ServerArguments() << u"products"_s, QString()).exitCode, 0);
    EXPECT_EQ(Run(ServerArguments() << u"--user"_s << u"jana.kralova"_s << u"products"_s, u"Modry-Kun-17"_s)
                  .exitCode,
              0);
    // The second user's run had no --save-credentials, so the stored user is still the first one.
    EXPECT_EQ(TTandrelConfig::LoadFromFile(DataFolder() + u"Config.json"_s)->KapiAuthorization()->UserId(),
              u"horak.ucetni"_s);
}

TEST_F(CliProgram, SaveCredentialsKeepsThePasswordInTheDesktopKeyring) {
    // The keyring test needs gnome-keyring-daemon, and is skipped without it.
    if (TTestKeyring::Executable().isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/deps.sh installs it)";
    const TTestKeyring keyring;
    const TRun saving = Run(ServerArguments()
                            << u"--user"_s << u"horak.ucetni"_s << u"--save-credentials"_s << u"products"_s);
    ASSERT_EQ(saving.exitCode, 0) << saving.err.toStdString();
    // With a desktop keyring, Config.json keeps an empty Password and records Keyring as the
    // store.
    EXPECT_EQ(StoredConfig()["Authorization"].dump(),
              R"({"UserId":"horak.ucetni","Password":"","PasswordStore":"Keyring","Edition":"CZ"})");
    const auto desktop = TDesktopKeyring::Connect();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->Lookup({u"server"_s, u"CZ"_s, u"horak.ucetni"_s, {}}), kPassword);

    // The next run signs in with the login from the keyring alone.
    const TRun stored = Run(ServerArguments() << u"products"_s, QString());
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
}

TEST_F(CliProgram, DownloadsIntoANewFolderWithBothExtraFiles) {
    // Neither the folder nor its parent exists yet; the program creates both.
    const QString target = Path("nová/Velmora-QT");
    const TRun run = Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"download"_s
                                           << u"QVX-31-04827"_s << u"--to"_s << target);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList names = {u"setup.exe"_s, u"data1.cab"_s, u"info.txt"_s, u"install.txi"_s,
                               u"Popis instalace.htm"_s};
    QStringList paths;
    for (const QString& name : names)
        paths.append(target + u'/' + name);
    // Standard output lists each full path, one per line: the server's three files in their order,
    // then install.txi, then the description.
    EXPECT_EQ(run.out, paths.join(u'\n') + u'\n');
    // Standard error is no terminal: at most a plain progress line of a slow run, no line rewriting.
    EXPECT_FALSE(run.err.contains(u'\r') || run.err.contains(u'\x1b')) << run.err.toStdString();
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{u"Popis instalace.htm"_s, u"data1.cab"_s, u"info.txt"_s, u"install.txi"_s,
                           u"setup.exe"_s}));

    // The server's files must equal the simulator's content byte for byte. install.txi has CRLF
    // lines with the product, licence and company. The description must equal what the product
    // renders from the scenario's own record.
    const auto scenario = fSimulator->Scenario();
    for (const char* name : {"setup.exe", "data1.cab", "info.txt"})
        EXPECT_TRUE(FileBytes(target + u'/' + QString::fromUtf8(name)) ==
                    QByteArray::fromStdString(scenario->FileContent("QVX-31-04827", name)))
            << name;
    EXPECT_EQ(FileBytes(target + u"/install.txi"_s),
              QByteArray("[Instalace]\r\nProdukt=Velmora Q/T Účetnictví + Mzdy\r\nLicence=QVX-31-04827\r\n"
                         "Firma=Stavitelství Horák a syn s.r.o.\r\n"));
    const TKapiProduct product(TJsonValue::parse(scenario->companies[0].products[0].record.dump()));
    EXPECT_EQ(FileBytes(target + u"/Popis instalace.htm"_s),
              product.InstallationDescriptionHtml(kCompany, u"setup.exe"_s)->Bytes());
    EXPECT_EQ(StagingFolders(), QStringList()) << "the downloaded files were moved, their folder removed";
}

// The whole session (start, product list, preparation, every file) goes over one connection
// with one full TLS handshake where the server keeps connections. Where it closes them, the
// later connections resume the TLS session. A direct route opens the first connection before
// the first call is ready, and that call uses it.
TEST_F(CliProgram, ADownloadMakesOneConnectionWhereTheServerKeepsIt) {
    // maxRequests is how many requests the simulator serves on one connection before closing it,
    // and connections is the expected number it accepts. With 5 per connection and between 6 and
    // 10 requests, there are 2 connections: one full handshake and one resumed.
    const struct {
        int maxRequests;
        int connections; // -1: one for each request
        bool direct;     // routing: direct, or the system's (no proxy here)
    } cases[] = {{1000, 1, false}, {1000, 1, true}, {5, 2, false}, {1, -1, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.maxRequests);
        SCOPED_TRACE(each.direct ? "direct" : "system");
        // A fresh simulator for each case starts the request log and the connection counts from
        // zero.
        fSimulator.reset();
        fSimulator = std::make_unique<TKelvoSimulator>(TKelvoScenario::Demo(), fFolder.Path() / "certs");
        fSimulator->SetLogSink({});
        fSimulator->SetKeepAlive({each.maxRequests, std::chrono::seconds(75)});
        fSimulator->Start();
        const QString target = Path("spojeni") + QString::number(each.maxRequests);
        QStringList arguments = ServerArguments() << u"--user"_s << u"horak.ucetni"_s;
        if (each.direct)
            arguments << u"--proxy"_s << u"direct"_s;
        // The d suffix gives the direct case and the system case separate target folders.
        const TRun run = Run(arguments << u"download"_s << u"QVX-31-04827"_s << u"--to"_s
                                       << target + (each.direct ? u"d"_s : u""_s));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const int requests = int(RequestPaths().size());
        EXPECT_GE(requests, 6) << RequestPaths().join(u", "_s).toStdString();
        const TKelvoSimConnections::TCounts counts = fSimulator->ConnectionCounts();
        // Every connection after the first must resume the TLS session, so there is one full
        // handshake whatever the count.
        EXPECT_EQ(counts.accepted, each.connections < 0 ? requests : each.connections);
        EXPECT_EQ(counts.fullHandshakes, 1);
        EXPECT_EQ(counts.resumedHandshakes, counts.accepted - 1);
    }
}

// The checksums are those of the saved bytes, and sha256sum checks them in the target.
TEST_F(CliProgram, DownloadWithChecksumsWritesSha256sumsThatSha256sumAccepts) {
    // --json makes the file list and digests machine-readable, and --checksums adds SHA256SUMS to
    // the target.
    const QString target = Path("soucty");
    const TRun run =
        Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"--checksums"_s << u"--json"_s
                              << u"download"_s << u"QVX-31-04827"_s << u"--to"_s << target);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList names = {u"setup.exe"_s, u"data1.cab"_s, u"info.txt"_s, u"install.txi"_s,
                               u"Popis instalace.htm"_s};
    TChildProcess check;
    check.SetWorkingFolder(target);
    // sha256sum runs in the target folder, so the relative names in SHA256SUMS must resolve there.
    ASSERT_TRUE(check.Start(u"sha256sum"_s, {u"-c"_s, u"SHA256SUMS"_s})) << check.Error().toStdString();
    ASSERT_TRUE(check.WaitForFinished(30000));
    EXPECT_EQ(check.ExitCode(), 0) << check.Errors().toStdString();
    // sha256sum prints NAME: OK for each good line. Five of them with exit code 0 mean the list
    // holds exactly the five saved files and not itself.
    EXPECT_EQ(QString::fromUtf8(check.Output()).count(u": OK\n"_s), names.size());

    const auto document = nlohmann::ordered_json::parse(run.out.toStdString());
    EXPECT_EQ(document["Files"].size(), names.size() + 1) << "SHA256SUMS is saved as one of the files";
    ASSERT_EQ(document["Sha256"].size(), names.size()) << document.dump();
    for (const QString& name : names) {
        const std::string path = QString(target + u'/' + name).toStdString();
        // Sha256 maps each saved file's full path to the hex digest of its bytes on disk.
        EXPECT_EQ(document["Sha256"].value(path, std::string()),
                  QCryptographicHash::hash(FileBytes(target + u'/' + name), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString())
            << path;
    }
}

// A chunked body that breaks off before its last chunk is no file, also without a link size.
TEST_F(CliProgram, ABodyCutBeforeItsLastChunkIsNotSaved) {
    // The two rounds differ only in the cutTimes key; in both, the run must fail in the same way.
    for (const char* cutTimes : {"", R"(, "cutTimes": 1)"}) {
        SCOPED_TRACE(cutTimes);
        StartServer(Scenario("{}", (std::string(R"([{"name": "setup.exe", "size": 3000000, "chunked": true,
                                                    "cutAt": 1000000, "omitSize": true)") +
                                    cutTimes + "}]")
                                       .c_str()));
        // The target name gets the length of the cutTimes text, so each round uses its own folder.
        const QString target = Path("useknuto") + QString::number(QString::fromLatin1(cutTimes).size());
        const TRun run = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s
                                               << u"--to"_s << target,
                             u"Smrk-a-Buk-9"_s);
        EXPECT_EQ(run.exitCode, 6) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr("Nepodařilo se stáhnout celý soubor."));
        EXPECT_THAT(run.err.toStdString(), HasSubstr("File: \"setup.exe\""));
        // Neither the target nor any staging folder may be left behind.
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(StagingFolders(), QStringList());
    }
}

TEST_F(CliProgram, RefusesATargetFolderThatIsNotEmptyBeforeSigningIn) {
    const QString target = Path("plna");
    ASSERT_TRUE(QDir().mkpath(target));
    QFile other(target + u"/jiny.txt"_s);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // No --user and no stored login: exit code 7 instead of a usage error shows that the folder is
    // checked before credentials are resolved, and no request reaches the server.
    const TRun run = Run(ServerArguments() << u"download"_s << u"VKJ-18-00932"_s << u"--to"_s << target);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_THAT(run.err.toStdString(),
                testing::StartsWith("Složka není prázdná\nVybraná složka plna není prázdná."));
    EXPECT_EQ(RequestPaths(), QStringList());
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{u"jiny.txt"_s});
}

TEST_F(CliProgram, WrongPasswordIsAccessDenied) {
    const TRun run =
        Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"products"_s, u"Spatne-Heslo-42"_s);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err,
              u"Nesprávné přihlašovací údaje\n"
              u"Zkontrolujte zda máte správně vyplněn ID uživatele a Heslo. Přihlašovací údaje pro "
              u"stahování programů jste obdrželi od společnosti Velmora na základě Vaší objednávky. "
              u"Přihlašovací údaje jsou shodné pro všechny programy zakoupené v rámci jedné firmy.\n"_s);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(StoredConfig().is_null()); // nothing is stored after a failed sign-in
}

TEST_F(CliProgram, ServerMessageInHtmlIsShownAsText) {
    // The fault makes StartSession answer with an error whose identifier sets a generic title and
    // exit code 5. Its HTML message is flattened: the link target follows its text, and the CRLF
    // with the blanks after it collapses to one blank.
    StartServer(Scenario(R"({"StartSession": {"error": {"Identifier": "ServiceUnavailable", "Message":
        "Server Kelvo je <b>mimo provoz</b> kvůli údržbě&nbsp;systému.<br>Stav najdete na <a href=\"https://status.velmora.example/\">stránce stavu</a> &amp; zkuste to\r\n později."}}})",
                         R"([{"name": "setup.exe", "size": 1000}])"));
    const TRun run = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"products"_s, u"Smrk-a-Buk-9"_s);
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.err,
              u"Nelze pokračovat\n"
              u"Server Kelvo je mimo provoz kvůli údržbě\u00A0systému.\n"
              u"Stav najdete na stránce stavu (https://status.velmora.example/) & zkuste to později.\n"_s);
}

TEST_F(CliProgram, RefusesAProductWhoseSubscriptionEnded) {
    const TRun run = Run(ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"download"_s
                                           << u"VDO-19-00736"_s << u"--to"_s << Path("dochazka"));
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.err, u"Předplatné skončilo\n"
                       u"Program Velmora Docházka nyní nemáte předplacen.\n"
                       u"Předplatné umožňující stahování aktualizací programu skončilo 30.6.2024.\n"_s);
    EXPECT_THAT(RequestPaths().join(u' ').toStdString(), Not(HasSubstr("PrepareProductDownload")));
    EXPECT_FALSE(QFileInfo::exists(Path("dochazka")));
}

TEST_F(CliProgram, InterruptDuringASlowDownloadLeavesNothing) {
    // At 200000 bytes per second the 4000000-byte file takes about 20 s, long enough to interrupt
    // mid-transfer.
    StartServer(Scenario("{}", R"([{"name": "setup.exe", "size": 4000000, "bytesPerSecond": 200000}])"));
    // What earlier runs left: only a marked staging folder older than a day goes at the start.
    const QString temp = Path("tmp");
    MakeEarlierFolder(temp + u"/tandrel-staging-00000001"_s, true, 25);
    MakeEarlierFolder(temp + u"/tandrel-staging-00000002"_s, true, 2);
    MakeEarlierFolder(temp + u"/tandrel-staging-00000003"_s, false, 0);
    // This folder does not match the staging pattern, so the program must not touch it.
    MakeEarlierFolder(temp + u"/00000004"_s, false, 0); // a folder of an installation
    const QString target = Path("pomalu");
    TChildProcess process;
    Launch(process,
           ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s << u"--to"_s
                             << target,
           u"Smrk-a-Buk-9"_s);
    QElapsedTimer waiting;
    waiting.start();
    // Polls every 20 ms, for at most 20 s, until the file request arrives.
    while (!RequestPaths().contains(u"GET /files/VS-100/setup.exe"_s) && waiting.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(RequestPaths().contains(u"GET /files/VS-100/setup.exe"_s))
        << RequestPaths().join(u' ').toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Three folders: the 2-hour-old marked one, the unmarked one, and this run's own.
    EXPECT_EQ(StagingFolders().size(), 3) << "the stale one went, this run's is there";
    EXPECT_FALSE(QFileInfo::exists(temp + u"/tandrel-staging-00000001"_s));

    QElapsedTimer ending;
    ending.start();
    // SIGINT must end the run within 5 s with exit code 130 (128 plus signal 2) and a single
    // message. The run removes the target and its own staging folder, and none of the earlier
    // ones.
    process.Signal(SIGINT);
    ASSERT_TRUE(process.WaitForFinished(10000));
    EXPECT_LT(ending.elapsed(), 5000);
    EXPECT_TRUE(process.NormalExit());
    EXPECT_EQ(process.ExitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(process.Errors()), u"Přerušeno.\n"_s);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(StagingFolders(), QStringList({u"tandrel-staging-00000002"_s, u"tandrel-staging-00000003"_s}));
    EXPECT_TRUE(QFileInfo::exists(temp + u"/00000004/0000"_s));
}

// Ctrl+C while the product list is still on its way, again and again with the answer due at
// other moments: before the grace for the worker ends the program ends normally, after it
// without tearing down what the worker still uses. Either way nothing the worker reads may be
// gone (the AddressSanitizer and ThreadSanitizer builds print any such use on standard error).
TEST_F(CliProgram, InterruptWhileACallIsInFlightEndsCleanlyEveryTime) {
    for (int round = 0; round < 8; ++round) {
        // The answer is delayed by 100, 400 and so on up to 2200 ms, and the signal follows the
        // first request by 10 to 59 ms. Together they move the interrupt to different points
        // around the answer.
        const int delayMs = 100 + round * 300;
        SCOPED_TRACE(delayMs);
        StartServer(Scenario(("{\"GetProducts\": {\"delayMs\": " + std::to_string(delayMs) + "}}").c_str(),
                             R"([{"name": "setup.exe", "size": 1000}])"));
        TChildProcess process;
        Launch(process, ServerArguments() << u"--user"_s << u"dvorak"_s << u"products"_s, u"Smrk-a-Buk-9"_s);
        QElapsedTimer waiting;
        waiting.start();
        // Polls every 5 ms, for at most 20 s, until the first request shows that the session has
        // started.
        while (RequestPaths().isEmpty() && waiting.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(RequestPaths().isEmpty()) << "the session never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + round * 7));
        process.Signal(SIGINT);
        ASSERT_TRUE(process.WaitForFinished(20000));
        EXPECT_TRUE(process.NormalExit());
        EXPECT_EQ(process.ExitCode(), 130);
        EXPECT_EQ(QString::fromUtf8(process.Errors()), u"Přerušeno.\n"_s);
    }
}

TEST_F(CliProgram, InterruptDuringSavingWaitsForTheSavingAndLeavesNothing) {
    // Staged on a tmpfs and saved to the disk, the first file is copied, which takes a while; the
    // interruption comes while it is being written.
    TSmallDisk disk(Path("tmpfs"), "96m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    fTempFolder = disk.Folder();
    StartServer(
        Scenario("{}", R"([{"name": "setup.exe", "size": 60000000}, {"name": "data.cab", "size": 1000}])"));
    const QString target = Path("ukladani");
    TChildProcess process;
    Launch(process,
           ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s << u"--to"_s
                             << target,
           u"Smrk-a-Buk-9"_s);
    // /proc link targets are canonical paths, so the target is compared in that form.
    const QString canonicalTarget = QFileInfo(Path("")).canonicalFilePath() + u"/ukladani"_s;
    QElapsedTimer waiting;
    waiting.start();
    // Polls every millisecond until the program has a file open in the target, that is, until the
    // copy is under way.
    while (!WritesInto(process.Pid(), canonicalTarget) && waiting.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(WritesInto(process.Pid(), canonicalTarget));

    process.Signal(SIGINT);
    ASSERT_TRUE(process.WaitForFinished(20000));
    EXPECT_EQ(process.ExitCode(), 130);
    // After the interrupt the target may exist only as an empty folder or not at all; a missing
    // folder also lists nothing.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(StagingFolders(), QStringList());
}

// Staged on the disk and saved to a tmpfs, the big file is copied; a SIGKILL during the copy must
// not leave a part of it under its name, where it would pass for the whole installer.
TEST_F(CliProgram, AKillDuringTheCopyLeavesNoShortFileUnderAServersName) {
    TSmallDisk disk(Path("tmpfs"), "200m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    // f0.bin is 150 MiB (157286400 = 150 × 1048576), large enough for the copy to be caught. sizes
    // holds what each complete file must measure.
    const QMap<QString, qint64> sizes{{u"f0.bin"_s, 157286400}, {u"f1.bin"_s, 1000}};
    StartServer(
        Scenario("{}", R"([{"name": "f0.bin", "size": 157286400}, {"name": "f1.bin", "size": 1000}])"));
    // Canonical, because WritesInto compares it with /proc link targets.
    const QString mount = QFileInfo(disk.Folder()).canonicalFilePath();
    // The copy takes a fraction of a second; should it end before the test sees it, another run.
    bool killedDuringTheCopy = false;
    for (int attempt = 0; attempt < 3 && !killedDuringTheCopy; ++attempt) {
        const QString target = mount + u"/cil"_s + QString::number(attempt);
        TChildProcess process;
        Launch(process,
               ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s << u"--to"_s
                                 << target,
               u"Smrk-a-Buk-9"_s);
        QElapsedTimer waiting;
        waiting.start();
        // Stops waiting when the process ends, when it writes into the target, or after two
        // minutes.
        while (!process.WaitForFinished(0) && !WritesInto(process.Pid(), target) &&
               waiting.elapsed() < 120000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Only a kill seen during the write counts. Otherwise the run ended by itself, and the
        // loop tries again with a new target.
        if (WritesInto(process.Pid(), target)) {
            process.Signal(SIGKILL);
            killedDuringTheCopy = true;
        }
        ASSERT_TRUE(process.WaitForFinished(120000));
        // A file under one of the server's names must have its full size; anything shorter may
        // exist only under another name.
        for (const QFileInfo& entry : QDir(target).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                                 QDir::System | QDir::NoDotAndDotDot)) {
            if (sizes.contains(entry.fileName())) {
                EXPECT_EQ(entry.size(), sizes[entry.fileName()]) << entry.fileName().toStdString();
            }
        }
        QDir(target).removeRecursively(); // room for the next run
    }
    // At least one of the three attempts must have killed the program during the copy.
    EXPECT_TRUE(killedDuringTheCopy);
}

TEST_F(CliProgram, DebugModeWritesTheLogWithoutPasswords) {
    // With --debug, the log in the data folder records the activation and the GetProducts call,
    // but never the password.
    const TRun run =
        Run(ServerArguments() << u"--debug"_s << u"--user"_s << u"horak.ucetni"_s << u"products"_s);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray log = FileBytes(DataFolder() + u"Tandrel.log"_s);
    EXPECT_THAT(log.toStdString(), HasSubstr("Activate 1.01.000.0630 CZ"));
    EXPECT_THAT(log.toStdString(), HasSubstr("GetProducts"));
    EXPECT_THAT(log.toStdString(), Not(HasSubstr(kPassword.toStdString())));
}

TEST_F(CliProgram, UsageErrorsExitWithTwo) {
    // With no arguments, standard error gets the program name and message, a short usage and a
    // pointer to --help, and the exit code is 2.
    const TRun none = Run({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, u"tandrel-cli: Chybí příkaz products nebo download.\n"
                        u"Použití:\n"
                        u"  tandrel-cli [volby] products\n"
                        u"  tandrel-cli [volby] download LICENČNÍ_ČÍSLO --to SLOŽKA\n"
                        u"Nápověda: tandrel-cli --help\n"_s);
    // A password on the command line is a usage error even with a valid value.
    EXPECT_EQ(Run({u"products"_s, u"--password"_s, u"x"_s}).exitCode, 2);
    // No credentials anywhere, and no terminal to ask on.
    const TRun missing = Run(ServerArguments() << u"products"_s, QString());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_THAT(missing.err.toStdString(), HasSubstr("Chybí ID uživatele"));
    // Credentials are resolved before any connection, so nothing reaches the server.
    EXPECT_EQ(RequestPaths(), QStringList());

    const TRun help = Run({u"--help"_s});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out.toStdString(),
                HasSubstr("--edition CZ|SK           edice serveru Kelvo (výchozí CZ)"));
    EXPECT_EQ(Run({u"--version"_s}).out, u"tandrel-cli 1.1.0.630\n"_s);
}

TEST_F(CliProgram, FileLinksWithCharactersAUrlMayNotHoldAreEncoded) {
    // The file's URL holds a blank that must be percent-encoded on the wire. The request log shows
    // the path as the server decoded it, and the file is saved under its plain name.
    StartServer(
        Scenario("{}", R"([{"name": "my setup.exe", "size": 1000, "url": "/files/VS-100/my setup.exe"}])"));
    const QString target = Path("mezera");
    const TRun run = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s
                                           << u"--to"_s << target,
                         u"Smrk-a-Buk-9"_s);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(RequestPaths().contains(u"GET /files/VS-100/my setup.exe"_s))
        << RequestPaths().join(u' ').toStdString();
    EXPECT_EQ(FileBytes(target + u"/my setup.exe"_s),
              QByteArray::fromStdString(fSimulator->Scenario()->FileContent("VS-100", "my setup.exe")));
}

TEST_F(CliProgram, FileNamesAreSavedPercentDecoded) {
    // The server's own URLs encode the blank and the Czech letters; the start file is named as
    // the user sees it.
    StartServer(Scenario("{}", R"([{"name": "my setup.exe", "size": 1000},
                                   {"name": "čti mě.txt", "text": "Čtěte mě.\r\n"}])"));
    const QString target = Path("dekodovano");
    const TRun run = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s
                                           << u"--to"_s << target,
                         u"Smrk-a-Buk-9"_s);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // No install.txi appears here; only the description joins the server's files, listed in name
    // order.
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{u"Popis instalace.htm"_s, u"my setup.exe"_s, u"čti mě.txt"_s}));
    EXPECT_EQ(FileBytes(target + u"/my setup.exe"_s),
              QByteArray::fromStdString(fSimulator->Scenario()->FileContent("VS-100", "my setup.exe")));
    EXPECT_EQ(FileBytes(target + u"/čti mě.txt"_s), QByteArray("Čtěte mě.\r\n"));
    // The description names the start file in its decoded form.
    EXPECT_THAT(FileBytes(target + u"/Popis instalace.htm"_s).toStdString(),
                HasSubstr("<b>my setup.exe</b>"));
}

TEST_F(CliProgram, LinkSizesThatCannotBeTrueAreABadReply) {
    const struct {
        const char* files;
        const char* technicalLine;
    } cases[] = {
        {R"([{"name": "setup.exe", "size": 1000, "linkSize": -1}])",
         "  EKapiInvalidKelvoResponse: File URL \"https://127.0.0.1:"},
        // Together these switched the free-space check off.
        {R"([{"name": "setup.exe", "size": 1000, "linkSize": 12582912},
             {"name": "data.cab", "size": 1000, "linkSize": -12582912}])",
         "/files/VS-100/data.cab\" has negative size -12582912\n"},
        {R"([{"name": "setup.exe", "size": 1000, "linkSize": 9223372036854775807},
             {"name": "data.cab", "size": 1000, "linkSize": 2}])",
         "  EKapiInvalidKelvoResponse: Sizes of installation files add up to more than 64 bits with file "
         "URL"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        StartServer(Scenario("{}", c.files));
        // The pre-increment gives the cases their own folders, velikosti1 to velikosti3.
        const QString target = Path("velikosti") + QString::number(++index);
        const TRun refused = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s
                                                   << u"VS-100"_s << u"--to"_s << target,
                                 u"Smrk-a-Buk-9"_s);
        EXPECT_EQ(refused.exitCode, 6);
        EXPECT_THAT(refused.err.toStdString(), HasSubstr("Server Kelvo neodpověděl správně"));
        EXPECT_THAT(refused.err.toStdString(), HasSubstr(c.technicalLine));
        EXPECT_FALSE(QFileInfo::exists(target));
        // Sizes are checked before any download, so no GET request is made.
        EXPECT_FALSE(RequestPaths().join(u' ').contains(u"GET "_s)) << "no file is fetched";
    }
}

TEST_F(CliProgram, TmpdirAndDataHomeWithATrailingBlankAreUsedAsSet) {
    StartServer(Scenario("{}", R"([{"name": "setup.exe", "size": 1000}])"));
    // A blank ends both names; the folders without it are a file and nothing, so a trimmed
    // path could not be used.
    fTempFolder = Path("tmp ");
    // Path("tmp") exists only as a file, and fTempFolder ends in a blank.
    QFile plain(Path("tmp"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    fEnvironment.insert(u"XDG_DATA_HOME"_s, Path("data "));
    const TRun run = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s
                                           << u"--to"_s << Path("cil"),
                         u"Smrk-a-Buk-9"_s);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(Path("cil/setup.exe")).isFile());
    EXPECT_TRUE(QFileInfo(Path("data /Velmora/Tandrel/CZ/1.01/Config.json")).isFile());
    // Path("data") must not exist: the program used the data home with its trailing blank as
    // given.
    EXPECT_FALSE(QFileInfo::exists(Path("data")));
}

TEST_F(CliProgram, AMissingTmpdirIsNamedInTheMessage) {
    StartServer(Scenario("{}", R"([{"name": "setup.exe", "size": 1000}])"));
    // Neither folder exists, and the program must not create them.
    fEnvironment.insert(u"TMPDIR"_s, Path("chybi/docasne"));
    const TRun run = Run(ServerArguments() << u"--user"_s << u"dvorak"_s << u"download"_s << u"VS-100"_s
                                           << u"--to"_s << Path("cil"),
                         u"Smrk-a-Buk-9"_s);
    // A missing temporary folder is a saving error with exit code 7. The details name the folder
    // with a trailing slash.
    EXPECT_EQ(run.exitCode, 7) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("nebylo možné zapsat do dočasné složky docasne. "));
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QString(u"Folder: \""_s + Path("chybi/docasne") + u"/\"\n"_s).toStdString()));
    EXPECT_FALSE(QFileInfo::exists(Path("chybi")));
}

TEST_F(CliProgram, EveryCommunicationErrorNamesItsCause) {
    struct Case {
        const char* faults;
        bool trustServer;
        const char* technicalLine;
    };
    const Case cases[] = {
        // A redirect out of HTTPS is refused; the refusal is the cause.
        {R"({"GetProducts": {"status": 307, "location": "http://127.0.0.1:9/api/GetProducts"}})", true,
         "  EWapiGeneralError: Redirect from HTTPS to \"http://127.0.0.1:9/api/GetProducts\" refused\n"},
        {R"({"StartSession": {"status": 302, "location": "file:///etc/passwd"}})", true,
         "  EWapiGeneralError: Redirect from HTTPS to \"file:///etc/passwd\" refused\n"},
        // A certificate that leads to no trusted root: the verification's result and the issuer.
        {"{}", false, "  SSL: Verification: "},
        {R"({"GetProducts": {"status": 500}})", true,
         "  HTTP 500 Internal Server Error: POST https://127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        StartServer(Scenario(c.faults, R"([{"name": "setup.exe", "size": 1000}])"));
        QStringList arguments = ServerArguments();
        if (!c.trustServer)
            arguments = arguments.mid(0, 2); // without the server's CA
        const TRun run = Run(arguments << u"--user"_s << u"dvorak"_s << u"products"_s, u"Smrk-a-Buk-9"_s);
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_THAT(run.err.toStdString(), HasSubstr("Podrobnosti pro odborníky:\n"));
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.technicalLine));
        if (!c.trustServer) {
            // For a certificate failure, the details also name the issuer.
            EXPECT_THAT(run.err.toStdString(), HasSubstr("Issuer=\""));
        }
    }
}

TEST_F(CliProgram, AProxyThatRefusesTheTunnelIsNamedAndNotBlamedOnTheServer) {
    if (TTestProxy::Executable().isEmpty())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/deps.sh installs it)";
    const TTestProxy proxy({std::nullopt, {9}}); // CONNECT only to port 9
    const QString proxyText = u"127.0.0.1:%1"_s.arg(proxy.Port());
    // The proxy refuses the tunnel to the simulator with 403. The details name the proxy and its
    // answer and mention a firewall, without the text that blames the server.
    const TRun refused =
        Run(ServerArguments() << u"--proxy"_s << proxyText << u"--user"_s << u"dvorak"_s << u"products"_s);
    EXPECT_EQ(refused.exitCode, 6);
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("  Proxy: " + proxyText.toStdString() + "\n"));
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("  Proxy answered CONNECT 127.0.0.1:"));
    EXPECT_THAT(refused.err.toStdString(), HasSubstr(": HTTP 403"));
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("firewall"));
    EXPECT_THAT(refused.err.toStdString(), Not(HasSubstr("server Kelvo) má pravděpodobně technické potíže")));
    // The tunnel was never opened, so the simulator saw no request.
    EXPECT_EQ(RequestPaths(), QStringList());

    // A proxy nobody answers at: the connection that failed is the one to the proxy.
    const TRun unreachable = Run(ServerArguments() << u"--proxy"_s << u"127.0.0.1:9"_s << u"--user"_s
                                                   << u"dvorak"_s << u"products"_s);
    EXPECT_EQ(unreachable.exitCode, 6);
    // The details name the proxy, then the protocol, host, port and method of the connection that
    // failed.
    EXPECT_THAT(unreachable.err.toStdString(),
                HasSubstr("  Proxy: 127.0.0.1:9\n  Protocol: HTTP\n"
                          "  Host: 127.0.0.1\n  Port: 9\n  Method: CONNECT\n"));
}

// GNOME's proxy mode "auto" with a PAC file served on loopback: the desktop settings in a
// keyfile of the test's own, written with the real gsettings and read by libproxy's GNOME
// plug-in in each run of the program.
TEST_F(CliProgram, TheDesktopsPacFileChoosesTheProxy) {
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_s);
    if (TTestProxy::Executable().isEmpty() || gsettings.isEmpty())
        GTEST_SKIP() << "tinyproxy or gsettings is not installed (scripts/deps.sh installs them)";
    const TTestProxy open({});
    const TTestProxy guarded({TTestProxy::TLogin{u"pac.user"_s, u"Proxy-Heslo-7"_s}, {}});
    // The PAC script changes between runs while the server thread may be serving it, so both sides
    // take scriptLock.
    std::mutex scriptLock;
    std::string script;
    TTestHttpServer pacServer;
    pacServer.Routes().Get("/proxy.pac", [&](const httplib::Request&, httplib::Response& response) {
        const std::scoped_lock guard(scriptLock);
        response.set_content(script, "application/x-ns-proxy-autoconfig");
    });
    pacServer.Start();
    // Builds a FindProxyForURL that returns the same answer for every URL.
    auto serve = [&](const QString& answer) {
        const std::scoped_lock guard(scriptLock);
        script = "function FindProxyForURL(url, host) {\n  return \"" + answer.toStdString() + "\";\n}\n";
    };

    // These variables reach both the gsettings calls and the program, so both use the same keyfile
    // under Path("config").
    fEnvironment.insert(u"XDG_CONFIG_HOME"_s, Path("config"));
    fEnvironment.insert(u"GSETTINGS_BACKEND"_s, u"keyfile"_s);
    fEnvironment.insert(u"DESKTOP_SESSION"_s, u"gnome"_s); // libproxy reads GNOME's settings only there
    // Writes one key of org.gnome.system.proxy with the real gsettings, and fails the test if
    // gsettings exits with an error.
    auto set = [&](const QString& key, const QString& value) {
        TChildProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto variable = fEnvironment.cbegin(); variable != fEnvironment.cend(); ++variable)
            environment.insert(variable.key(), variable.value());
        process.SetEnvironment(environment);
        ASSERT_TRUE(process.Start(gsettings, {u"set"_s, u"org.gnome.system.proxy"_s, key, value}))
            << process.Error().toStdString();
        ASSERT_TRUE(process.WaitForFinished(5000) && process.ExitCode() == 0)
            << process.Errors().toStdString();
    };
    set(u"mode"_s, u"auto"_s);
    set(u"autoconfig-url"_s, pacServer.Url(u"/proxy.pac"_s));
    const QStringList products = ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"products"_s;

    serve(u"PROXY 127.0.0.1:%1"_s.arg(open.Port()));
    const TRun proxied = Run(products);
    EXPECT_EQ(proxied.exitCode, 0) << proxied.err.toStdString();
    // Standard error must stay empty even when the proxy is chosen through the PAC file.
    EXPECT_EQ(proxied.err, QString()) << "the proxy library and its helpers print nothing";
    EXPECT_THAT(proxied.out.toStdString(), HasSubstr(kCompany.toStdString()));
    EXPECT_THAT(open.Log().toStdString(), HasSubstr("CONNECT"));

    // The proxy's own login, Basic, given to the program as to any proxy.
    serve(u"PROXY 127.0.0.1:%1; DIRECT"_s.arg(guarded.Port()));
    fEnvironment.insert(u"TANDREL_PROXY_PASSWORD"_s, u"Proxy-Heslo-7"_s);
    const TRun withLogin = Run(ServerArguments() << u"--proxy-user"_s << u"pac.user"_s << u"--user"_s
                                                 << u"horak.ucetni"_s << u"products"_s);
    // Removed again so that the later runs have no proxy password.
    fEnvironment.remove(u"TANDREL_PROXY_PASSWORD"_s);
    EXPECT_EQ(withLogin.exitCode, 0) << withLogin.err.toStdString();
    EXPECT_THAT(guarded.Log().toStdString(), HasSubstr("CONNECT"));

    // The open proxy's log is saved so that a DIRECT answer can be shown to send nothing through
    // it.
    const QString openLog = open.Log();
    serve(u"DIRECT"_s);
    const TRun direct = Run(products);
    EXPECT_EQ(direct.exitCode, 0) << direct.err.toStdString();
    EXPECT_EQ(open.Log(), openLog);

    // A PAC file nobody serves: the program goes direct, and where that fails too, the expert
    // learns why no proxy was used.
    set(u"autoconfig-url"_s, u"http://127.0.0.1:9/proxy.pac"_s);
    // No CA file is given, and the server URL points where no connection succeeds, so the direct
    // attempt fails and the details report the PAC file's fetch error.
    const TRun unreachable = Run({u"--kelvo-url"_s, u"https://127.0.0.1:9/installgate/iginfo/StartSession"_s,
                                  u"--user"_s, u"horak.ucetni"_s, u"products"_s});
    EXPECT_EQ(unreachable.exitCode, 6) << unreachable.err.toStdString();
    EXPECT_THAT(
        unreachable.err.toStdString(),
        HasSubstr("  Proxy: PAC http://127.0.0.1:9/proxy.pac: Failed to connect to 127.0.0.1 port 9"));
}

TEST_F(CliProgram, SignsInThroughAProxyThatAsksForADigestLogin) {
    const TTestSquid squid({{TTestSquid::TMethod::Digest}});
    const QStringList arguments = ServerArguments()
                                  << u"--proxy"_s << u"127.0.0.1:%1"_s.arg(squid.Port()) << u"--proxy-user"_s
                                  << u"user"_s << u"--user"_s << u"horak.ucetni"_s << u"products"_s;
    // The proxy demands Digest. The right proxy password signs in and the access log shows the
    // proxy user, while the wrong one exits with 4.
    fEnvironment.insert(u"TANDREL_PROXY_PASSWORD"_s, u"secret"_s);
    const TRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(RequestPaths().isEmpty());
    // The blanks around the user make the match a whole field of the log line.
    EXPECT_THAT(squid.AccessLog().join(u'\n').toStdString(), HasSubstr(" user "));

    fEnvironment.insert(u"TANDREL_PROXY_PASSWORD"_s, u"wrong"_s);
    const TRun refused = Run(arguments);
    EXPECT_EQ(refused.exitCode, 4);
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("Přihlášení k proxy serveru se nezdařilo"));
}

TEST_F(CliProgram, AnUnwritableTargetIsRefusedBeforeSigningIn) {
    // Root may write into any folder of a writable file system: a read-only one stands for it.
    const QString disk = Path("jen-cteni");
    ASSERT_TRUE(QDir().mkpath(disk));
    bool mounted = false;
    // As root, chmod would not stop writing, so a read-only tmpfs is mounted. For other users,
    // mode 0555 removes write permission.
    if (::geteuid() == 0) {
        mounted = ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << std::strerror(errno);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(disk).constData(), 0555), 0);
    }
    // The target's parents do not exist and cannot be created there, so the program fails with
    // exit code 7 before any request.
    const TRun run =
        Run(ServerArguments() << u"download"_s << u"VKJ-18-00932"_s << u"--to"_s << disk + u"/nova/slozka"_s);
    // Unmounted right after the run, before the checks.
    if (mounted)
        ::umount(QFile::encodeName(disk).constData());
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_THAT(run.err.toStdString(), testing::StartsWith("Chyba při ukládání instalačních souborů\n"));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("cannot be written"));
    EXPECT_EQ(RequestPaths(), QStringList());
}

TEST_F(CliProgram, TheTargetIsTheExactPathAndAFailedRunRemovesOnlyWhatItCreated) {
    StartServer(Scenario("{}", R"([{"name": "setup.exe", "size": 300000}])"));
    const QStringList login = {u"--user"_s, u"dvorak"_s, u"download"_s, u"VS-100"_s, u"--to"_s};
    ASSERT_TRUE(QDir().mkpath(Path("mezery")));
    // A name with a leading and a trailing blank must be used exactly, not trimmed.
    const QString blanks = Path("mezery") + u"/ x "_s;
    const TRun run = Run(ServerArguments() << login << blanks, u"Smrk-a-Buk-9"_s);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(),
                testing::StartsWith(QString(blanks + u"/setup.exe\n"_s).toStdString()));
    // Only the folder with the blanks was created, so its name was not trimmed.
    EXPECT_EQ(QDir(Path("mezery")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u" x "_s});

    // A disk too small: the saving fails, and both folders this run made go again.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString disk = Path("maly-disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    // 128 KiB cannot hold the 300000-byte file, so saving fails.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=128k"), 0)
        << std::strerror(errno);
    // stara exists before the run and must survive. nova and slozka are created by the run and
    // must be removed again.
    ASSERT_TRUE(QDir().mkpath(disk + u"/stara"_s));
    const TRun full = Run(ServerArguments() << login << disk + u"/nova/slozka"_s, u"Smrk-a-Buk-9"_s);
    // Listed before unmounting, since afterwards the mount point shows the folder underneath.
    const QStringList left = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ::umount(QFile::encodeName(disk).constData());
    EXPECT_EQ(full.exitCode, 7) << full.err.toStdString();
    EXPECT_EQ(left, QStringList{u"stara"_s});
}

TEST_F(CliProgram, ResultsThatCannotBeWrittenAreAFailure) {
    TChildProcess process;
    // Every write to /dev/full fails for lack of space, so printing the product list fails. The
    // program reports this on standard error and exits with 1.
    process.SetOutputFile(u"/dev/full"_s);
    Launch(process, ServerArguments() << u"--user"_s << u"horak.ucetni"_s << u"products"_s);
    ASSERT_TRUE(process.WaitForFinished(60000));
    EXPECT_EQ(process.ExitCode(), 1);
    EXPECT_THAT(QString::fromUtf8(process.Errors()).toStdString(),
                HasSubstr("tandrel-cli: výsledek se nepodařilo zapsat na standardní výstup ("));
}
