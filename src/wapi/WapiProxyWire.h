#pragma once

#include "TWapiTransfer.h"

#include <optional>

#include <QString>

#include <curl/curl.h>

class TWapiCurlHandle;

// How an exchange reaches its proxy on the wire: the proxy options of the handle and the login
// methods libcurl may answer a proxy's demand with.

// The login methods for a proxy. libcurl sends no credentials before the proxy names its
// methods, then answers with the strongest one offered, so a password never travels in a weaker
// form than the proxy asks for. Negotiate needs no password (the user's Kerberos ticket), so it
// is tried even without a login; winbind's NTLM would start a program of the system's and is
// left out.
[[nodiscard]] unsigned long WapiProxyMethods(bool withLogin);

// "Negotiate, Digest" for a set of libcurl's authorization bits.
[[nodiscard]] QString WapiProxyMethodNames(unsigned long methods);

// The methods to ask the hop again with after the proxy refused the login, or 0 for none. A proxy
// that offers Negotiate beside the password methods gets Negotiate first; when that fails (no
// Kerberos ticket here, or one the proxy does not take) the entered password goes in the
// strongest of the other methods the proxy offered.
[[nodiscard]] unsigned long WapiProxyMethodsWithoutTicket(unsigned long tried, unsigned long offered);

// The first option libcurl refused, or none.
struct TWapiRefusedOption {
    CURLcode code = CURLE_OK;
    const char* option = nullptr;
};

// Sets the handle's proxy options: the chosen server (none: a direct connection, and libcurl
// takes no proxy from the environment either), its no_proxy entries, and the login with the
// given methods.
[[nodiscard]] TWapiRefusedOption WapiSetUpProxy(TWapiCurlHandle& handle,
                                                const std::optional<TWapiProxyServer>& proxy,
                                                const std::optional<TWapiCredentials>& login,
                                                unsigned long methods);
