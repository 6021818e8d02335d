#pragma once

#include "TProxyServer.h"
#include "TPureDictionaryByString.h"

// Proxy servers by protocol name; names compare case-insensitively, a missing one gives null.
class TProxyServersByString final : public TPureDictionaryByString {
public:
    TProxyServersByString();

    [[nodiscard]] YProxyServer Server(const QString& protocol) const;
    void SetServer(const QString& protocol, YProxyServer server) { SetValue(protocol, std::move(server)); }

protected:
    [[nodiscard]] TRef<TPureDictionary> NewEmpty(int, const YPureObject&,
                                                 const YPureHashEqualityComparator&) const override {
        return PureNew<TProxyServersByString>();
    }
};

using YProxyServersByString = TRef<TProxyServersByString>;
