#pragma once

#include "KapiJson.h"
#include "TPureObject.h"

class TKapiAuthorization;
using YKapiAuthorization = TRef<TKapiAuthorization>;

// The user's credentials for the server, kept exactly as entered (either may be empty).
class TKapiAuthorization final : public TPureObject {
public:
    TKapiAuthorization(QString userId, QString password);

    [[nodiscard]] const QString& UserId() const noexcept { return fUserId; }
    [[nodiscard]] const QString& Password() const noexcept { return fPassword; }

    // {"UserId": ..., "Password": ...}
    [[nodiscard]] TJsonValue ToJson() const;

    // Shows the password as one asterisk per character, never the password itself.
    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fUserId;
    const QString fPassword;
};
