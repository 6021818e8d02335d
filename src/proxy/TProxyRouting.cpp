#include "TProxyRouting.h"

#include <QUrl>

TProxyChoice TProxyRouting::ChoiceForUrl(const QString& url) const {
    const QUrl parsed(url);
    return {ServerForConnectTo(parsed.scheme().toLower(), parsed.host()), {}};
}
