#pragma once

#include "TProxyRouting.h"

// Never a proxy.
class TProxyDirectRouting final : public TProxyRouting {
public:
    [[nodiscard]] YProxyServer ServerForConnectTo(const QString&, const QString&) const override {
        return nullptr;
    }
    [[nodiscard]] QString Info() const override { return QStringLiteral("<TProxyDirectRouting>"); }
};
