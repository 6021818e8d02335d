#pragma once

#include "PureFormat.h"
#include "PureGlobals.h"
#include "TPureStorable.h"

// The proxy login (Basic). Immutable; both texts may be empty. Info never shows the password.
class TProxyAuthorization final : public TPureCopyable, public TPureStorable {
public:
    TProxyAuthorization(QString userName, QString password)
        : fUserName(std::move(userName))
        , fPassword(std::move(password)) {}

    [[nodiscard]] const QString& UserName() const noexcept { return fUserName; }
    [[nodiscard]] const QString& Password() const noexcept { return fPassword; }

    [[nodiscard]] YPureCopyable Copy() const override {
        return YPureCopyable(const_cast<TProxyAuthorization*>(this));
    }
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skFlat; }
    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fUserName;
    const QString fPassword;
};

using YProxyAuthorization = TRef<TProxyAuthorization>;
