#pragma once

#include <memory>
#include <optional>

#include <QString>

struct _SecretService;

// Which stored password an item of the keyring holds: a server login (edition and user id) or a
// proxy login (user name and the proxy it was given for). These become the item's attributes,
// beside application "tandrel", so that the user can find them in the desktop's password manager.
struct TKeyringEntry {
    QString kind;    // "server" or "proxy"
    QString edition; // a server login's edition: "CZ" or "SK"
    QString user;    // the user id or the proxy user name
    QString proxy;   // a proxy login's proxy: "host:port", "system" or "direct"

    bool operator==(const TKeyringEntry&) const = default;
};

// The desktop's Secret Service (GNOME Keyring, KWallet's bridge, KeePassXC) through libsecret, for
// the duration of one load or save. Every call is synchronous and short; nothing here ever asks
// the user anything: a locked collection or item is reported, never unlocked with a prompt.
class TDesktopKeyring final {
public:
    // The keyring when the session bus has a Secret Service running that answers and an unlocked
    // default collection; none otherwise. Never starts a keyring daemon through D-Bus activation,
    // and without a session bus it returns at once. The App log says at Debug which store the
    // passwords go to and why.
    [[nodiscard]] static std::unique_ptr<TDesktopKeyring> Connect();
    ~TDesktopKeyring();
    TDesktopKeyring(const TDesktopKeyring&) = delete;
    TDesktopKeyring& operator=(const TDesktopKeyring&) = delete;

    // The stored password; none when the item is missing, locked or cannot be read (logged).
    [[nodiscard]] std::optional<QString> Lookup(const TKeyringEntry& entry) const;
    // Stores or replaces the item; false (logged) when the keyring refuses it.
    [[nodiscard]] bool Store(const TKeyringEntry& entry, const QString& password) const;
    // Deletes the item if there is one; false (logged) when it stays.
    bool Remove(const TKeyringEntry& entry) const;

private:
    explicit TDesktopKeyring(_SecretService* service) noexcept
        : fService(service) {}

    _SecretService* fService;
};
