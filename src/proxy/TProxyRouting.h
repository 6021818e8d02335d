#pragma once

#include "PureGlobals.h"
#include "TProxyServer.h"
#include "TPureStorable.h"

// What a routing chose for one URL: the proxy (null: a direct connection) and, where the
// desktop's automatic configuration could not be used, why (such as "PAC http://host/proxy.pac:
// Couldn't connect to server"); empty otherwise.
struct TProxyChoice {
    YProxyServer server;
    QString problem;
};

// How a connection is routed. The kind is told by class: TProxySystemRouting,
// TProxyDirectRouting or TProxyCustomRouting (callers test them in that order). Routings are
// immutable values: Copy gives the object itself, so copies share them between threads.
class TProxyRouting : public TPureCopyable, public TPureStorable {
public:
    // The proxy for a URL about to be requested ("https" or "http", and its host), or null
    // for a direct connection. May be asked from several threads at once.
    [[nodiscard]] virtual YProxyServer ServerForConnectTo(const QString& protocol,
                                                          const QString& host) const = 0;
    // The proxy for the whole URL: an automatic configuration may route by path as well. By
    // default the scheme and host decide. May be asked from several threads at once.
    [[nodiscard]] virtual TProxyChoice ChoiceForUrl(const QString& url) const;

    [[nodiscard]] YPureCopyable Copy() const override {
        return YPureCopyable(const_cast<TProxyRouting*>(this));
    }
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skFlat; }
};

using YProxyRouting = TRef<TProxyRouting>;
