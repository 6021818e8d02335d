#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QStringList>

// The desktop's automatic proxy configuration (a PAC file, or one found by WPAD) through
// libproxy. The library is used from one thread of its own: its JavaScript engine must not
// run on changing threads, and its first use loads plug-ins (a few hundred milliseconds).

// Why libproxy cannot be used on this system; empty when it can. It is opened at the first
// question, not linked, so that runs without an automatic configuration never load it.
[[nodiscard]] QString ProxyLibraryError();

// The proxies the library names for a URL, best first, in its own form ("http://host:port",
// "socks5://host:port", "direct://"); nullopt when it gave no answer within the wait.
[[nodiscard]] std::optional<QStringList> ProxiesFromLibrary(const QString& url,
                                                            std::chrono::milliseconds wait);

// Why an automatic configuration gives no proxy, found by fetching its file here directly
// (the library keeps the reason to itself): a connection failure, an HTTP status, an empty
// file or one without FindProxyForURL, or else that the file was read and its answer was
// DIRECT (or the script failed: the library does not tell the two apart). pacUrl empty means
// WPAD, whose file is looked for at http://wpad/wpad.dat. The text begins with "PAC <address>:"
// or "WPAD <address>:". One finding serves the questions of the next few seconds.
[[nodiscard]] QString AutomaticConfigurationProblem(const QString& pacUrl);

// The library's answer turned into curl's proxy form: scheme, host and port of the first
// entry that libcurl can use; nullopt for a direct connection (also when no entry is usable).
struct TLibraryProxy {
    QString scheme;
    QString host;
    int port = 0;
};
[[nodiscard]] std::optional<TLibraryProxy> FirstUsableProxy(const QStringList& proxies);
