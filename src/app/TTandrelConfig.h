#pragma once

#include "TKapiAuthorization.h"
#include "TProxyAuthorization.h"
#include "TProxyRouting.h"

#include <optional>

#include <QByteArray>

// Config.json: how the program reaches the network and, when the user asked for it, the
// credentials for the server and the proxy, with the passwords protected by the program's key.
class TTandrelConfig final : public TPureObject {
public:
    // The default: the system routing, no credentials.
    TTandrelConfig();
    TTandrelConfig(YKapiAuthorization kapiAuthorization, YProxyRouting proxyRouting,
                   YProxyAuthorization proxyAuthorization);

    [[nodiscard]] const YKapiAuthorization& KapiAuthorization() const noexcept { return fKapiAuthorization; }
    void SetKapiAuthorization(YKapiAuthorization value) { fKapiAuthorization = std::move(value); }
    [[nodiscard]] const YProxyRouting& ProxyRouting() const noexcept { return fProxyRouting; }
    void SetProxyRouting(YProxyRouting value);
    [[nodiscard]] const YProxyAuthorization& ProxyAuthorization() const noexcept {
        return fProxyAuthorization;
    }
    void SetProxyAuthorization(YProxyAuthorization value) { fProxyAuthorization = std::move(value); }

    // Replaces the file; it is written for its owner only and never left half-written. Raises
    // EPureFileError when it cannot be written.
    void SaveToFile(const QString& filePath) const;
    // Never raises: a missing or damaged file gives the default configuration.
    [[nodiscard]] static TRef<TTandrelConfig> LoadFromFile(const QString& filePath);
    // The reading behind LoadFromFile; raises for a damaged file.
    [[nodiscard]] static TRef<TTandrelConfig> ReadFromUtf8(const QByteArray& bytes);

private:
    YKapiAuthorization fKapiAuthorization;
    YProxyRouting fProxyRouting;
    YProxyAuthorization fProxyAuthorization;
};

using YTandrelConfig = TRef<TTandrelConfig>;

// Writes a fresh configuration after a successful sign-in, and only then: the routing in use
// always, and of the credentials only those given (null leaves them out of the file, so that
// unticking "save" forgets what was stored). A sign-in that worked must not fail over a
// settings file: a write error is logged and its text returned instead of raised.
[[nodiscard]] std::optional<QString>
SaveConfigurationAfterSignIn(const QString& filePath, const YProxyRouting& routing,
                             const YKapiAuthorization& kapiAuthorization,
                             const YProxyAuthorization& proxyAuthorization);

// The key bytes of the protected passwords (a build setting).
[[nodiscard]] QByteArray PasswordKey();
// UTF-8, encrypted with the key, Base64 in one line; the empty text stays empty.
[[nodiscard]] QString EncryptPassword(const QString& password);
// The reverse; raises for Base64 that does not decode or data the key did not encrypt.
[[nodiscard]] QString DecryptPassword(const QString& protectedPassword);
