#include "TTandrelConfig.h"

#include "EPureException.h"
#include "Kapi.h"
#include "KapiExceptions.h"
#include "Proxy.h"
#include "Pure.h"
#include "PureAssert.h"
#include "PureLogs.h"
#include "TKapiJson.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "TPureData.h"
#include "TPureEncoding.h"
#include "TPureLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QFile>

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether the file is already a private regular file with exactly these bytes. Every sign-in
// saves the settings, mostly unchanged; rewriting them would flush a file and its folder to the
// disk before each command could end.
bool HoldsPrivately(const QString& path, const QByteArray& bytes) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & 077) != 0 || status.st_uid != ::geteuid() || status.st_size != bytes.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

// A login as the file holds it: the name, and the password when it is in the file, else the
// keyring item that holds it.
struct TStoredLogin {
    QString name;
    QString password;
    std::optional<TKeyringEntry> keyringEntry;
};

// The member "Authorization", when there is one: the password first, as the file has always been
// read. "PasswordStore": "Keyring" says the password is in the keyring under the entry that the
// other members give (the server's edition, or the proxy it was given for).
std::optional<TStoredLogin> ReadLogin(const TJsonValue& parent, QStringView nameMember) {
    const TJsonValue* member = FindJsonValue(parent, u"Authorization");
    if (!member)
        return std::nullopt;
    const TJsonValue& authorization = JsonAsObject(*member);
    TStoredLogin login;
    login.password = DecryptPassword(JsonAsString(GetJsonValue(authorization, u"Password"), false, false));
    login.name = JsonAsString(GetJsonValue(authorization, nameMember), false, false);
    if (const TJsonValue* store = FindJsonValue(authorization, u"PasswordStore")) {
        const QString where = JsonAsString(*store, false, true);
        if (where != u"Keyring")
            throw EJsonReadingError(u"Unknown password store \"%s\"", where);
        TKeyringEntry entry;
        entry.user = login.name;
        if (nameMember == u"UserId") {
            entry.kind = u"server"_s;
            entry.edition = JsonAsString(GetJsonValue(authorization, u"Edition"), false, true);
            if (entry.edition != u"CZ" && entry.edition != u"SK")
                throw EJsonReadingError(u"Unknown edition \"%s\"", entry.edition);
        } else {
            entry.kind = u"proxy"_s;
            entry.proxy = JsonAsString(GetJsonValue(authorization, u"Proxy"), false, true);
        }
        login.password.clear();
        login.keyringEntry = std::move(entry);
    }
    return login;
}

// A login's name and password as the file holds them: a password in the keyring is named there.
void WriteLogin(TJsonValue& parent, QStringView nameMember, const QString& name, const QString& password,
                const std::optional<TKeyringEntry>& keyringEntry) {
    TJsonValue& authorization = AddJsonObject(parent, u"Authorization");
    AddJsonString(authorization, nameMember, name);
    if (!keyringEntry) {
        AddJsonString(authorization, u"Password", EncryptPassword(password));
        return;
    }
    AddJsonString(authorization, u"Password", QString());
    AddJsonString(authorization, u"PasswordStore", u"Keyring");
    if (keyringEntry->kind == u"server")
        AddJsonString(authorization, u"Edition", keyringEntry->edition);
    else
        AddJsonString(authorization, u"Proxy", keyringEntry->proxy);
}

// The proxy a proxy login is kept for in the keyring: the custom proxy, else the kind of routing.
QString ProxyKeyOf(const YProxyRouting& routing) {
    if (routing->Supporting<TProxySystemRouting>())
        return u"system"_s;
    if (routing->Supporting<TProxyDirectRouting>())
        return u"direct"_s;
    const auto custom = routing->GetSupported<TProxyCustomRouting>();
    return custom->Host() + u':' + QString::number(custom->Port());
}

// The bytes of the file; none when it does not exist. Raises EPureFileError when it exists
// but cannot be read (permissions, a folder in its place): that is no damage, and the file must
// not be replaced by a configuration that lacks what it holds.
std::optional<QByteArray> ReadFileBytes(const QString& filePath) {
    const int file = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw EPureFileError(u"Cannot read file \"%s\". %s", filePath, std::strerror(errno));
    }
    QByteArray bytes;
    char block[4096];
    for (;;) {
        const ssize_t count = ::read(file, block, sizeof block);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(file);
            throw EPureFileError(u"Cannot read file \"%s\". %s", filePath, std::strerror(error));
        }
        if (count == 0)
            break;
        bytes.append(block, count);
    }
    ::close(file);
    return bytes;
}

// The configuration in the bytes; the default for none or for damage.
TRef<TTandrelConfig> ConfigOf(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return PureNew<TTandrelConfig>();
    try {
        return TTandrelConfig::ReadFromUtf8(*bytes);
    } catch (const std::exception&) {
        // A damaged file costs the saved settings; the next sign-in writes a fresh one.
        return PureNew<TTandrelConfig>();
    }
}

// An exclusive flock on a lock file beside the configuration, for as long as it lives. The
// configuration itself is replaced by a rename, so it cannot carry the lock.
class TConfigLock final {
public:
    explicit TConfigLock(const QString& filePath) {
        const QString lockPath = filePath + u".lock";
        fFile = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fFile < 0)
            throw EPureFileError(u"Cannot open file \"%s\". %s", lockPath, std::strerror(errno));
        int result;
        while ((result = ::flock(fFile, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0) {
            const int error = errno;
            ::close(fFile);
            throw EPureFileError(u"Cannot lock file \"%s\". %s", lockPath, std::strerror(error));
        }
    }
    ~TConfigLock() { ::close(fFile); } // closing releases the lock
    TConfigLock(const TConfigLock&) = delete;
    TConfigLock& operator=(const TConfigLock&) = delete;

private:
    int fFile = -1;
};

} // namespace

TTandrelConfig::TTandrelConfig()
    : fProxyRouting(PureNew<TProxySystemRouting>()) {}

TTandrelConfig::TTandrelConfig(YKapiAuthorization kapiAuthorization, YProxyRouting proxyRouting,
                               YProxyAuthorization proxyAuthorization)
    : fKapiAuthorization(std::move(kapiAuthorization))
    , fProxyRouting(std::move(proxyRouting))
    , fProxyAuthorization(std::move(proxyAuthorization)) {
    PURE_ASSERT(fProxyRouting);
}

void TTandrelConfig::SetProxyRouting(YProxyRouting value) {
    PURE_ASSERT(value);
    fProxyRouting = std::move(value);
}

void TTandrelConfig::SaveToFile(const QString& filePath) const {
    auto json = PureNew<TKapiJson>();
    TJsonValue& root = json->Root();
    if (fKapiAuthorization)
        WriteLogin(root, u"UserId", fKapiAuthorization->UserId(), fKapiAuthorization->Password(),
                   fKapiKeyringEntry);
    TJsonValue& proxy = AddJsonObject(root, u"Proxy");
    TJsonValue& routing = AddJsonObject(proxy, u"Routing");
    if (fProxyRouting->Supporting<TProxySystemRouting>()) {
        AddJsonString(routing, u"Kind", u"System");
    } else if (fProxyRouting->Supporting<TProxyDirectRouting>()) {
        AddJsonString(routing, u"Kind", u"Direct");
    } else {
        const auto custom = fProxyRouting->GetSupported<TProxyCustomRouting>();
        AddJsonString(routing, u"Kind", u"Custom");
        AddJsonString(routing, u"Host", custom->Host());
        AddJsonInteger(routing, u"Port", custom->Port());
    }
    if (fProxyAuthorization)
        WriteLogin(proxy, u"UserName", fProxyAuthorization->UserName(), fProxyAuthorization->Password(),
                   fProxyKeyringEntry);
    const YPureData content = json->ToUtf8();
    if (HoldsPrivately(filePath, content->Bytes()))
        return;
    // The file holds credentials: owner-only, and replaced in one step so that a full disk
    // never leaves a half-written file behind.
    content->WriteToFile(filePath, woAtomically, kPureFileModePrivate);
}

std::vector<TKeyringEntry> TTandrelConfig::KeyringEntries() const {
    std::vector<TKeyringEntry> entries;
    if (fKapiKeyringEntry)
        entries.push_back(*fKapiKeyringEntry);
    if (fProxyKeyringEntry)
        entries.push_back(*fProxyKeyringEntry);
    return entries;
}

void TTandrelConfig::MovePasswordsInto(const TDesktopKeyring& keyring) {
    // An empty password needs no keeping: the file says "" as it always has.
    if (fKapiAuthorization && !fKapiKeyringEntry && !fKapiAuthorization->Password().isEmpty()) {
        TKeyringEntry entry{u"server"_s, KelvoName(fKapiKelvo), fKapiAuthorization->UserId(), {}};
        if (keyring.Store(entry, fKapiAuthorization->Password()))
            fKapiKeyringEntry = std::move(entry);
    }
    if (fProxyAuthorization && !fProxyKeyringEntry && !fProxyAuthorization->Password().isEmpty()) {
        TKeyringEntry entry{u"proxy"_s, {}, fProxyAuthorization->UserName(), ProxyKeyOf(fProxyRouting)};
        if (keyring.Store(entry, fProxyAuthorization->Password()))
            fProxyKeyringEntry = std::move(entry);
    }
}

void TTandrelConfig::ReadPasswordsFromKeyring() {
    if (!fKapiKeyringEntry && !fProxyKeyringEntry)
        return;
    const std::unique_ptr<TDesktopKeyring> keyring = TDesktopKeyring::Connect();
    if (!keyring) {
        AppLog().Warning(u"Config.json: the stored passwords are in the desktop keyring, which cannot be "
                         u"reached; they are asked for again");
        return;
    }
    if (fKapiKeyringEntry)
        if (const std::optional<QString> password = keyring->Lookup(*fKapiKeyringEntry))
            fKapiAuthorization = PureNew<TKapiAuthorization>(fKapiAuthorization->UserId(), *password);
    if (fProxyKeyringEntry)
        if (const std::optional<QString> password = keyring->Lookup(*fProxyKeyringEntry))
            fProxyAuthorization = PureNew<TProxyAuthorization>(fProxyAuthorization->UserName(), *password);
}

TRef<TTandrelConfig> TTandrelConfig::ReadFromUtf8(const QByteArray& bytes) {
    const QString text = DataFromBytes(bytes)->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble);
    const YKapiJson json = TKapiJson::Parse(text);
    const TJsonValue& root = json->Root();

    YKapiAuthorization kapiAuthorization;
    std::optional<TKeyringEntry> kapiKeyringEntry;
    if (auto login = ReadLogin(root, u"UserId")) {
        kapiAuthorization = PureNew<TKapiAuthorization>(login->name, login->password);
        kapiKeyringEntry = std::move(login->keyringEntry);
    }

    const TJsonValue& proxy = JsonAsObject(GetJsonValue(root, u"Proxy"));
    const TJsonValue& routing = JsonAsObject(GetJsonValue(proxy, u"Routing"));
    const QString kind = JsonAsString(GetJsonValue(routing, u"Kind"), false, true);
    YProxyRouting proxyRouting;
    if (kind == u"System") {
        proxyRouting = PureNew<TProxySystemRouting>();
    } else if (kind == u"Direct") {
        proxyRouting = PureNew<TProxyDirectRouting>();
    } else if (kind == u"Custom") {
        const QString host = JsonAsString(GetJsonValue(routing, u"Host"), false, true);
        const int port = JsonAsInteger(GetJsonValue(routing, u"Port"));
        // A proxy the settings would never accept could only make every connection fail: the
        // stored credentials stay, the routing falls back to the system's.
        if (IsValidProxyHost(host) && IsValidProxyPort(port)) {
            proxyRouting = PureNew<TProxyCustomRouting>(host, port);
        } else {
            AppLog().Warning(u"Config.json: the stored proxy Host=\"%s\", Port=%d is not valid; the system "
                             u"routing is used",
                             host, port);
            proxyRouting = PureNew<TProxySystemRouting>();
        }
    } else {
        throw EJsonReadingError(u"Unknown proxy routing \"%s\"", kind);
    }

    YProxyAuthorization proxyAuthorization;
    std::optional<TKeyringEntry> proxyKeyringEntry;
    if (auto login = ReadLogin(proxy, u"UserName")) {
        proxyAuthorization = PureNew<TProxyAuthorization>(login->name, login->password);
        proxyKeyringEntry = std::move(login->keyringEntry);
    }
    auto config = PureNew<TTandrelConfig>(kapiAuthorization, proxyRouting, proxyAuthorization);
    if (kapiKeyringEntry)
        config->fKapiKelvo = kapiKeyringEntry->edition == u"CZ" ? ggCZ : ggSK;
    config->fKapiKeyringEntry = std::move(kapiKeyringEntry);
    config->fProxyKeyringEntry = std::move(proxyKeyringEntry);
    return config;
}

TRef<TTandrelConfig> TTandrelConfig::LoadFromFile(const QString& filePath) {
    std::optional<QByteArray> bytes;
    try {
        bytes = ReadFileBytes(filePath);
    } catch (const EPureFileError& error) {
        AppLog().Warning(u"Config.json: %s; it is left as it is", error.Message());
    }
    YTandrelConfig config = ConfigOf(bytes);
    config->ReadPasswordsFromKeyring();
    return config;
}

void TTandrelConfig::UpdateFile(const QString& filePath,
                                const std::function<void(TTandrelConfig& config)>& change) {
    PURE_ASSERT(change);
    TConfigLock lock(filePath);
    const YTandrelConfig config = ConfigOf(ReadFileBytes(filePath));
    const std::vector<TKeyringEntry> before = config->KeyringEntries();
    change(*config);
    const bool passwordsToStore = (config->fKapiAuthorization && !config->fKapiKeyringEntry) ||
                                  (config->fProxyAuthorization && !config->fProxyKeyringEntry);
    const std::unique_ptr<TDesktopKeyring> keyring =
        passwordsToStore || !before.empty() ? TDesktopKeyring::Connect() : nullptr;
    if (keyring)
        config->MovePasswordsInto(*keyring);
    config->SaveToFile(filePath);
    // Only once the file no longer names them: a file that could not be written still needs them.
    const std::vector<TKeyringEntry> after = config->KeyringEntries();
    for (const TKeyringEntry& entry : before) {
        if (std::find(after.begin(), after.end(), entry) != after.end())
            continue;
        if (keyring)
            keyring->Remove(entry);
        else
            AppLog().Warning(
                u"Config.json: a password the file no longer needs stays in the desktop keyring, "
                u"which cannot be reached");
    }
}

QString EncryptPassword(const QString& password) {
    if (password.isEmpty())
        return {};
    const YPureData plain =
        TPureData::EncodedFromStringUsing(PureUtf8Encoding(), ppWithoutPreamble, password);
    return plain->Encrypt(PasswordKey())->EncodeToBase64();
}

QString DecryptPassword(const QString& protectedPassword) {
    if (protectedPassword.isEmpty())
        return {};
    return TPureData::DecodedFromBase64(protectedPassword)
        ->Decrypt(PasswordKey())
        ->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble);
}

std::optional<QString> SaveConfigurationAfterSignIn(const QString& filePath, const YProxyRouting& routing,
                                                    TKapiKelvo kelvo,
                                                    const YKapiAuthorization& kapiAuthorization,
                                                    const YProxyAuthorization& proxyAuthorization,
                                                    bool keepStoredCredentials) {
    PURE_ASSERT(routing);
    try {
        TTandrelConfig::UpdateFile(filePath, [&](TTandrelConfig& config) {
            config.SetProxyRouting(routing);
            if (!keepStoredCredentials) {
                config.SetKapiKelvo(kelvo);
                config.SetKapiAuthorization(kapiAuthorization);
                config.SetProxyAuthorization(proxyAuthorization);
            }
        });
        return std::nullopt;
    } catch (const std::exception& error) {
        AppLog().Warning(u"SaveConfiguration: %s", ExceptionText(error));
        return ExceptionText(error);
    }
}
