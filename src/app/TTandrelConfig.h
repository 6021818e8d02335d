#pragma once

#include "TKapiAuthorization.h"
#include "TProxyAuthorization.h"
#include "TProxyRouting.h"

#include <functional>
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
    // Never raises: a missing or damaged file gives the default configuration. A file that exists
    // but cannot be read, and a stored proxy that the proxy rules refuse (the system routing
    // takes its place), are each told in one Warning line of the App log.
    [[nodiscard]] static TRef<TTandrelConfig> LoadFromFile(const QString& filePath);
    // What a run changes in the stored configuration, applied to the file as it is now: under an
    // advisory lock (flock on "<file>.lock" beside it) the file is read again, change applies this
    // run's settings to that, and the result replaces the file. So two programs that save at once
    // never lose what the other one stored. A damaged or missing file counts as the default.
    // Raises EPureFileError when the file exists but cannot be read (it is then left as it is),
    // or when the lock or the file cannot be written.
    static void UpdateFile(const QString& filePath,
                           const std::function<void(TTandrelConfig& config)>& change);
    // The reading behind LoadFromFile; raises for a damaged file.
    [[nodiscard]] static TRef<TTandrelConfig> ReadFromUtf8(const QByteArray& bytes);

private:
    YKapiAuthorization fKapiAuthorization;
    YProxyRouting fProxyRouting;
    YProxyAuthorization fProxyAuthorization;
};

using YTandrelConfig = TRef<TTandrelConfig>;

// Writes the configuration after a successful sign-in, and only then: the routing in use
// always, and of the credentials only those given (null leaves them out of the file, so that
// unticking "save" forgets what was stored), or with keepStoredCredentials those the file holds
// at that moment (UpdateFile: another program's login saved meanwhile is kept). A sign-in that
// worked must not fail over a settings file: a write error, or a file that cannot be read and is
// therefore left alone, is logged and its text returned instead of raised.
[[nodiscard]] std::optional<QString> SaveConfigurationAfterSignIn(
    const QString& filePath, const YProxyRouting& routing, const YKapiAuthorization& kapiAuthorization,
    const YProxyAuthorization& proxyAuthorization, bool keepStoredCredentials = false);

// The key bytes of the protected passwords (a build setting).
[[nodiscard]] QByteArray PasswordKey();
// UTF-8, encrypted with the key, Base64 in one line; the empty text stays empty.
[[nodiscard]] QString EncryptPassword(const QString& password);
// The reverse; raises for Base64 that does not decode or data the key did not encrypt.
[[nodiscard]] QString DecryptPassword(const QString& protectedPassword);
