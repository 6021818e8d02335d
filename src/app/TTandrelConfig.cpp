#include "TTandrelConfig.h"

#include "KapiExceptions.h"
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

#include <optional>
#include <utility>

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
        proxyRouting = PureNew<TProxyCustomRouting>(host, JsonAsInteger(GetJsonValue(routing, u"Port")));
    } else {
        throw EJsonReadingError(u"Unknown proxy routing \"%s\"", kind);
    }

    YProxyAuthorization proxyAuthorization;
    if (const auto login = ReadLogin(proxy, u"UserName"))
        proxyAuthorization = PureNew<TProxyAuthorization>(login->first, login->second);
    return PureNew<TTandrelConfig>(kapiAuthorization, proxyRouting, proxyAuthorization);
}

TRef<TTandrelConfig> TTandrelConfig::LoadFromFile(const QString& filePath) {
    try {
        return ReadFromUtf8(TPureData::ReadedFromFile(filePath)->Bytes());
    } catch (const std::exception&) {
        // A damaged file costs the saved settings; the next sign-in writes a fresh one.
        return PureNew<TTandrelConfig>();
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
                                                    const YKapiAuthorization& kapiAuthorization,
                                                    const YProxyAuthorization& proxyAuthorization) {
    try {
        PureNew<TTandrelConfig>(kapiAuthorization, routing, proxyAuthorization)->SaveToFile(filePath);
        return std::nullopt;
    } catch (const std::exception& error) {
        AppLog().Warning(u"SaveConfiguration: %s", ExceptionText(error));
        return ExceptionText(error);
    }
}
