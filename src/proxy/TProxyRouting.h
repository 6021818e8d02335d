#pragma once

#include "PureGlobals.h"
#include "TProxyServer.h"
#include "TPureStorable.h"

// How a connection is routed. The kind is told by class: TProxySystemRouting,
// TProxyDirectRouting or TProxyCustomRouting (callers test them in that order). Routings are
// immutable values: Copy gives the object itself, so copies share them between threads.
class TProxyRouting : public TPureCopyable, public TPureStorable {
public:
    // The proxy for a URL about to be requested ("https" or "http", and its host), or null
    // for a direct connection. May be asked from several threads at once.
    [[nodiscard]] virtual YProxyServer ServerForConnectTo(const QString& protocol,
                                                          const QString& host) const = 0;

    [[nodiscard]] YPureCopyable Copy() const override {
        return YPureCopyable(const_cast<TProxyRouting*>(this));
    }
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skFlat; }
};

using YProxyRouting = TRef<TProxyRouting>;
