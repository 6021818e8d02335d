#include "TTandrelConfig.h"

#include "EPureException.h"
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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include <QFile>

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name and the decrypted password of the member "Authorization", when there is one: the
// password first, as the file has always been read.
std::optional<std::pair<QString, QString>> ReadLogin(const TJsonValue& parent, QStringView nameMember) {
    const TJsonValue* member = FindJsonValue(parent, u"Authorization");
    if (!member)
        return std::nullopt;
    const TJsonValue& authorization = JsonAsObject(*member);
    QString password = DecryptPassword(JsonAsString(GetJsonValue(authorization, u"Password"), false, false));
    QString name = JsonAsString(GetJsonValue(authorization, nameMember), false, false);
    return std::pair(std::move(name), std::move(password));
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
    if (fKapiAuthorization) {
        TJsonValue& authorization = AddJsonObject(root, u"Authorization");
        AddJsonString(authorization, u"UserId", fKapiAuthorization->UserId());
        AddJsonString(authorization, u"Password", EncryptPassword(fKapiAuthorization->Password()));
    }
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
    if (fProxyAuthorization) {
        TJsonValue& authorization = AddJsonObject(proxy, u"Authorization");
        AddJsonString(authorization, u"UserName", fProxyAuthorization->UserName());
        AddJsonString(authorization, u"Password", EncryptPassword(fProxyAuthorization->Password()));
    }
    // The file holds credentials: owner-only, and replaced in one step so that a full disk
    // never leaves a half-written file behind.
    json->ToUtf8()->WriteToFile(filePath, woAtomically, kPureFileModePrivate);
}

TRef<TTandrelConfig> TTandrelConfig::ReadFromUtf8(const QByteArray& bytes) {
    const QString text = DataFromBytes(bytes)->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble);
    const YKapiJson json = TKapiJson::Parse(text);
    const TJsonValue& root = json->Root();

    YKapiAuthorization kapiAuthorization;
    if (const auto login = ReadLogin(root, u"UserId"))
        kapiAuthorization = PureNew<TKapiAuthorization>(login->first, login->second);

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
    if (const auto login = ReadLogin(proxy, u"UserName"))
        proxyAuthorization = PureNew<TProxyAuthorization>(login->first, login->second);
    return PureNew<TTandrelConfig>(kapiAuthorization, proxyRouting, proxyAuthorization);
}

TRef<TTandrelConfig> TTandrelConfig::LoadFromFile(const QString& filePath) {
    std::optional<QByteArray> bytes;
    try {
        bytes = ReadFileBytes(filePath);
    } catch (const EPureFileError& error) {
        AppLog().Warning(u"Config.json: %s; it is left as it is", error.Message());
    }
    return ConfigOf(bytes);
}

void TTandrelConfig::UpdateFile(const QString& filePath,
                                const std::function<void(TTandrelConfig& config)>& change) {
    PURE_ASSERT(change);
    TConfigLock lock(filePath);
    const YTandrelConfig config = ConfigOf(ReadFileBytes(filePath));
    change(*config);
    config->SaveToFile(filePath);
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
                                                    const YKapiAuthorization& kapiAuthorization,
                                                    const YProxyAuthorization& proxyAuthorization,
                                                    bool keepStoredCredentials) {
    PURE_ASSERT(routing);
    try {
        TTandrelConfig::UpdateFile(filePath, [&](TTandrelConfig& config) {
            config.SetProxyRouting(routing);
            if (!keepStoredCredentials) {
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
