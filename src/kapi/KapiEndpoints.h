#pragma once

#include "Kapi.h"

#include <QString>

// The addresses of the maker's servers for each edition. The host names are build settings
// (README.md, "Build settings"); the start address can be replaced for the whole process, so
// that the program can talk to the simulated server or to the maker's staging server.

// POST address of the session start: the override when one is set, else the edition's own.
[[nodiscard]] QString StartSessionUrl(TKapiKelvo kelvo);
// The page from which a customer can download the programs without this wizard.
[[nodiscard]] QString DownloadPageUrl(TKapiKelvo kelvo);
// The maker's web site: the host name alone, or with "https://" in front.
[[nodiscard]] QString WebSiteAddress(bool withoutScheme, TKapiKelvo kelvo);

// Replaces the session start address of both editions from now on; an empty text restores
// them. Anything but an absolute https URL with a host raises EPureException: every request of
// the protocol goes over TLS, and the credentials follow the address the start returns.
void SetKelvoUrlOverride(const QString& url);
[[nodiscard]] QString KelvoUrlOverride();
