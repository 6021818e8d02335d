/*
 * Builds the server addresses of each edition from host names fixed at compile time: ggCZ gets its
 * own hosts and any other edition value gets the SK hosts. StartSessionUrl lets a non-empty start
 * address from the connection settings take the place of the edition's own. CheckedStartUrl is the
 * check such an address has to pass.
 */
#include "KapiEndpoints.h"

#include "EPureException.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// The host names come from the build (CMake cache variables of the same names).
#ifndef TANDREL_KELVO_CZ_HOST
#error "TANDREL_KELVO_CZ_HOST is set by the build"
#endif

namespace {

const QString kKelvoCzHost = QStringLiteral(TANDREL_KELVO_CZ_HOST);
const QString kKelvoSkHost = QStringLiteral(TANDREL_KELVO_SK_HOST);
const QString kDownloadSkHost = QStringLiteral(TANDREL_DOWNLOAD_SK_HOST);
const QString kWebSiteCzHost = QStringLiteral(TANDREL_WEBSITE_CZ_HOST);
const QString kWebSiteSkHost = QStringLiteral(TANDREL_WEBSITE_SK_HOST);

} // namespace

QString StartSessionUrl(TKapiKelvo kelvo, const TConnectionSettings& connection) {
    if (!connection.startUrl.isEmpty())
        return connection.startUrl;
    // Any edition but ggCZ falls through to the SK host, whose start path has an extra "/sk"
    // prefix before "/installgate".
    if (kelvo == ggCZ)
        return u"https://"_s + kKelvoCzHost + u"/installgate/iginfo/StartSession"_s;
    return u"https://"_s + kKelvoSkHost + u"/sk/installgate/iginfo/StartSession"_s;
}

QString DownloadPageUrl(TKapiKelvo kelvo) {
    if (kelvo == ggCZ)
        return u"https://"_s + kKelvoCzHost + u"/upgrade"_s;
    // The SK download page lives on a separate download host, while the CZ one is a path on the
    // Kelvo host itself.
    return u"https://"_s + kDownloadSkHost + u"/stahovanie/pre-registrovanych/plne-verzie"_s;
}

QString WebSiteAddress(bool withoutScheme, TKapiKelvo kelvo) {
    // The reference binds to a namespace-scope constant, so it stays valid and the returned
    // QString is built from it.
    const QString& host = kelvo == ggCZ ? kWebSiteCzHost : kWebSiteSkHost;
    return withoutScheme ? host : u"https://"_s + host;
}

QString CheckedStartUrl(const QString& url) {
    // StrictMode makes malformed input invalid instead of being quietly repaired. A relative
    // address such as "/StartSession" parses but has no scheme, so it fails the scheme test. The
    // empty-host test turns away addresses whose scheme is right but that name no server.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != u"https"_s || parsed.host().isEmpty())
        throw EPureException(u"The session start address must be an absolute https URL: \"%s\"", url);
    return url;
}
