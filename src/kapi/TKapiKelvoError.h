#pragma once

#include "TPureStringList.h"

// The server's own error report ("Error" in a reply): its identifier, such as "AccessDenied",
// its message for the user and the technical lines of the call. The session turns it into a
// friendly error by the rules of the operation that was called.
class TKapiKelvoError final : public TPureObject {
public:
    // Identifier and message must not be empty, the list must exist.
    TKapiKelvoError(QString identifier, QString message, YPureStringList techDetails);

    [[nodiscard]] const QString& Identifier() const noexcept { return fIdentifier; }
    [[nodiscard]] const QString& Message() const noexcept { return fMessage; }
    [[nodiscard]] const YPureStringList& TechDetails() const noexcept { return fTechDetails; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fIdentifier;
    const QString fMessage;
    const YPureStringList fTechDetails;
};

using YKapiKelvoError = TRef<TKapiKelvoError>;
