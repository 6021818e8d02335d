/*
 * Shared helpers for the proxy settings: the module's log, checks of a host and a port, and
 * case-insensitive mask matching through fnmatch.
 */
#include "Proxy.h"

#include "PureGlobals.h"
#include "TPureLog.h"

#include <fnmatch.h>

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {
std::atomic<TPureLog*> gProxyLog;
} // namespace

TPureLog& ProxyLog() {
    return PureGlobal(gProxyLog, [] { return PureNew<TPureLog>(u"Proxy"_s); });
}

bool IsValidProxyHost(const QString& host) {
    static const QRegularExpression ipv4(
        uR"(^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)"_s);
    static const QRegularExpression hostName(
        uR"(^([a-zA-Z0-9]([a-zA-Z0-9\-]*[a-zA-Z0-9])?\.)*[a-zA-Z]([a-zA-Z0-9\-]*[a-zA-Z0-9])?$)"_s);
    return ipv4.match(host).hasMatch() || hostName.match(host).hasMatch();
}

bool IsValidProxyPort(int port) {
    return port >= 1 && port <= 65535;
}

bool MatchesMask(const QString& text, const QString& mask) {
    // Masks have no escape character: a backslash is an ordinary character.
    return ::fnmatch(mask.toUtf8().constData(), text.toUtf8().constData(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}
