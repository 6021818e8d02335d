#pragma once

#include "TProxyRouting.h"

#include <chrono>

// The proxy settings of this user's desktop session, read anew on every question: the
// environment (https_proxy, http_proxy, all_proxy, no_proxy, also in upper case) and, when it
// names no proxy, the GNOME proxy settings in manual mode (one reading serves the questions of
// the next GnomeSettingsLifetime). Both are turned into proxy and bypass
// definitions ("https=host:port http=host:port host:port", "mask mask ...") from which the
// server is chosen. Never fails: anything unusable means a direct connection.
class TProxySystemRouting final : public TProxyRouting {
public:
    struct TDefinitions {
        QString source; // "environment", "GNOME settings" or "none"
        QString proxies;
        QString bypass;
    };

    [[nodiscard]] YProxyServer ServerForConnectTo(const QString& protocol,
                                                  const QString& host) const override;
    [[nodiscard]] QString Info() const override { return QStringLiteral("<TProxySystemRouting>"); }

    // The choice from given definitions, with its log lines (separator first).
    [[nodiscard]] YProxyServer ServerFromDefinitions(const TDefinitions& definitions, const QString& protocol,
                                                     const QString& host) const;

    static constexpr std::chrono::seconds GnomeSettingsLifetime{5};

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
                                                           const QString& ignoreHosts);

private:
    [[nodiscard]] static TDefinitions GnomeDefinitions(const TDefinitions& none);
    [[nodiscard]] static TDefinitions ReadGnomeDefinitions(const TDefinitions& none);
};
