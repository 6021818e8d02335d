#pragma once

#include "Kapi.h"
#include "TConnectionSettings.h"

#include <QString>

// The addresses of the maker's servers for each edition. The host names are build settings
// (README.md, "Build settings"); the connection settings can replace the start address, so that
// the program can talk to the simulated server or to the maker's staging server.

// POST address of the session start: the settings' start address when they have one, else the
// edition's own.
[[nodiscard]] QString StartSessionUrl(TKapiKelvo kelvo, const TConnectionSettings& connection = {});
// The page from which a customer can download the programs without this wizard.
[[nodiscard]] QString DownloadPageUrl(TKapiKelvo kelvo);
// The maker's web site: the host name alone, or with "https://" in front.
[[nodiscard]] QString WebSiteAddress(bool withoutScheme, TKapiKelvo kelvo);

// A start address for the connection settings, as given. Anything but an absolute https URL
// with a host raises EPureException: every request of the protocol goes over TLS, and the
// credentials follow the address the start returns.
[[nodiscard]] QString CheckedStartUrl(const QString& url);
