#pragma once

#include "TProxyRouting.h"

#include <chrono>

// The proxy settings of this user's desktop session, read anew on every question: the
// environment (https_proxy, http_proxy, all_proxy, no_proxy, also in upper case) and, when it
// names no proxy, the GNOME proxy settings (one reading serves the questions of the next
// GnomeSettingsLifetime). The environment and GNOME's manual mode are turned into proxy and
// bypass definitions ("https=host:port http=socks5h://host:port host:port", "mask mask ...")
// from which the server is chosen; bypass entries no mask can express (address ranges, IPv6
// addresses) travel with the server as libcurl's no_proxy list. GNOME's automatic mode (a PAC
// address, or WPAD when it is empty) asks libproxy for each URL (ProxyAutomatic.h). Never
// fails: anything unusable means a direct connection, with the reason where the automatic
// configuration could not be used.
class TProxySystemRouting final : public TProxyRouting {
public:
    struct TDefinitions {
        QString source; // "environment", "GNOME settings" or "none"
        QString proxies;
        QString bypass;
        QString libcurlNoProxy; // comma-separated, for libcurl's no_proxy rules
        bool automatic = false; // the desktop's automatic configuration
        QString pacUrl;         // its PAC address; empty for WPAD
    };

    [[nodiscard]] YProxyServer ServerForConnectTo(const QString& protocol,
                                                  const QString& host) const override;
    [[nodiscard]] TProxyChoice ChoiceForUrl(const QString& url) const override;
    [[nodiscard]] QString Info() const override { return QStringLiteral("<TProxySystemRouting>"); }

    // The choice from given definitions, with its log lines (separator first).
    [[nodiscard]] YProxyServer ServerFromDefinitions(const TDefinitions& definitions, const QString& protocol,
                                                     const QString& host) const;

    static constexpr std::chrono::seconds GnomeSettingsLifetime{5};
    // How long a web call waits for libproxy (which may be fetching a PAC file) before it goes
    // direct.
    static constexpr std::chrono::milliseconds LibraryAnswerWait{15000};

    // The session's definitions: the environment, else the desktop's settings.
    [[nodiscard]] static TDefinitions ReadDefinitions();
    // Definitions from proxy variables as the environment gives them (empty when unset).
    [[nodiscard]] static TDefinitions DefinitionsFromEnvironment(const QString& httpsProxy,
                                                                 const QString& httpProxy,
                                                                 const QString& allProxy,
                                                                 const QString& noProxy);
    // Definitions from the values of the GNOME keys, as gsettings prints them.
    [[nodiscard]] static TDefinitions DefinitionsFromGnome(const QString& mode, const QString& httpsHost,
                                                           const QString& httpsPort, const QString& httpHost,
                                                           const QString& httpPort,
                                                           const QString& ignoreHosts,
                                                           const QString& autoconfigUrl = {});

private:
    [[nodiscard]] static TDefinitions GnomeDefinitions(const TDefinitions& none);
    [[nodiscard]] static TDefinitions ReadGnomeDefinitions(const TDefinitions& none);
};
