#pragma once

#include "Kapi.h"
#include "TDesktopKeyring.h"
#include "TKapiAuthorization.h"
#include "TProxyAuthorization.h"
#include "TProxyRouting.h"

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>

// Config.json: how the program reaches the network and, when the user asked for it, the
// credentials for the server and the proxy. Where the desktop has a Secret Service the passwords
// live in its keyring and the file holds only the user names and where to find them
// ("Password": "" beside "PasswordStore": "Keyring", so that a reader that knows nothing of the
// keyring still reads the file, with an empty password); elsewhere they are in the file,
// protected by the program's key.
class TTandrelConfig final : public TPureObject {
public:
    // The default: the system routing, no credentials.
    TTandrelConfig();
    TTandrelConfig(YKapiAuthorization kapiAuthorization, YProxyRouting proxyRouting,
                   YProxyAuthorization proxyAuthorization);

    [[nodiscard]] const YKapiAuthorization& KapiAuthorization() const noexcept { return fKapiAuthorization; }
    // Setting credentials takes them as new: their password goes to the keyring at the next save.
    void SetKapiAuthorization(YKapiAuthorization value) {
        fKapiAuthorization = std::move(value);
        fKapiKeyringEntry.reset();
    }
    // The edition of the server the Kelvo credentials are for: part of their key in the keyring.
    [[nodiscard]] TKapiKelvo KapiKelvo() const noexcept { return fKapiKelvo; }
    void SetKapiKelvo(TKapiKelvo value) noexcept { fKapiKelvo = value; }
    [[nodiscard]] const YProxyRouting& ProxyRouting() const noexcept { return fProxyRouting; }
    void SetProxyRouting(YProxyRouting value);
    [[nodiscard]] const YProxyAuthorization& ProxyAuthorization() const noexcept {
        return fProxyAuthorization;
    }
    void SetProxyAuthorization(YProxyAuthorization value) {
        fProxyAuthorization = std::move(value);
        fProxyKeyringEntry.reset();
    }

    // The keyring items the configuration's passwords are in, as the file names them.
    [[nodiscard]] std::vector<TKeyringEntry> KeyringEntries() const;

    // Replaces the file; it is written for its owner only and never left half-written. Passwords
    // that are in the keyring are named, the others written protected. Raises EPureFileError when
    // it cannot be written.
    void SaveToFile(const QString& filePath) const;
    // Never raises: a missing or damaged file gives the default configuration. A file that exists
    // but cannot be read, and a stored proxy that the proxy rules refuse (the system routing
    // takes its place), are each told in one Warning line of the App log. Passwords kept in the
    // keyring are read from it; one that cannot be read there (no keyring, locked, deleted) is
    // told in the log and left empty, with the user name kept.
    [[nodiscard]] static TRef<TTandrelConfig> LoadFromFile(const QString& filePath);
    // What a run changes in the stored configuration, applied to the file as it is now: under an
    // advisory lock (flock on "<file>.lock" beside it) the file is read again, change applies this
    // run's settings to that, and the result replaces the file. So two programs that save at once
    // never lose what the other one stored. A damaged or missing file counts as the default.
    // Passwords not yet in the keyring go there when the desktop has one (the file then holds
    // none), and items the file named before but no longer does are deleted from it afterwards.
    // Raises EPureFileError when the file exists but cannot be read (it is then left as it is),
    // or when the lock or the file cannot be written.
    static void UpdateFile(const QString& filePath,
                           const std::function<void(TTandrelConfig& config)>& change);
    // The reading behind LoadFromFile; raises for a damaged file.
    [[nodiscard]] static TRef<TTandrelConfig> ReadFromUtf8(const QByteArray& bytes);

private:
    // Stores the passwords that are not in the keyring yet; those it refuses stay in the file.
    void MovePasswordsInto(const TDesktopKeyring& keyring);
    // Fills in the passwords that the file says are in the keyring.
    void ReadPasswordsFromKeyring();

    YKapiAuthorization fKapiAuthorization;
    YProxyRouting fProxyRouting;
    YProxyAuthorization fProxyAuthorization;
    TKapiKelvo fKapiKelvo = ggCZ;
    // Where each password is in the keyring; none while it is in the file (or there is none).
    std::optional<TKeyringEntry> fKapiKeyringEntry;
    std::optional<TKeyringEntry> fProxyKeyringEntry;
};

using YTandrelConfig = TRef<TTandrelConfig>;

// Writes the configuration after a successful sign-in, and only then: the routing in use
// always, and of the credentials only those given (null leaves them out of the file, so that
// unticking "save" forgets what was stored), or with keepStoredCredentials those the file holds
// at that moment (UpdateFile: another program's login saved meanwhile is kept). A sign-in that
// worked must not fail over a settings file: a write error, or a file that cannot be read and is
// therefore left alone, is logged and its text returned instead of raised.
// The Kelvo credentials are stored for the given edition.
[[nodiscard]] std::optional<QString>
SaveConfigurationAfterSignIn(const QString& filePath, const YProxyRouting& routing, TKapiKelvo kelvo,
                             const YKapiAuthorization& kapiAuthorization,
                             const YProxyAuthorization& proxyAuthorization,
                             bool keepStoredCredentials = false);

// The key bytes of the protected passwords (a build setting).
[[nodiscard]] QByteArray PasswordKey();
// UTF-8, encrypted with the key, Base64 in one line; the empty text stays empty.
[[nodiscard]] QString EncryptPassword(const QString& password);
// The reverse; raises for Base64 that does not decode or data the key did not encrypt.
[[nodiscard]] QString DecryptPassword(const QString& protectedPassword);
