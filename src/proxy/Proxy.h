#pragma once

#include <QString>

class TPureLog;

// The log of the module "Proxy".
TPureLog& ProxyLog();

// An IPv4 address of four decimal numbers 0-255, or a host name of letters, digits and inner
// hyphens whose last label starts with a letter.
[[nodiscard]] bool IsValidProxyHost(const QString& host);
// 1 to 65535.
[[nodiscard]] bool IsValidProxyPort(int port);

// The file-name mask test over the whole text, ignoring case: "*" any run, "?" one character,
// "[a-z]" one of a set, "[!...]" one not in the set.
[[nodiscard]] bool MatchesMask(const QString& text, const QString& mask);
