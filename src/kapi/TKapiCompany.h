#pragma once

#include "KapiJson.h"
#include "TPureObject.h"

class TKapiCompany;
using YKapiCompany = TRef<TKapiCompany>;

// The customer's company as the server names it.
class TKapiCompany final : public TPureObject {
public:
    // Reads the required members "Name" and "IC"; a blank name becomes "Firma".
    explicit TKapiCompany(const TJsonValue& object);

    // Never empty.
    [[nodiscard]] const QString& Name() const noexcept { return fName; }
    // The registration number; may be empty.
    [[nodiscard]] const QString& IC() const noexcept { return fIC; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fName;
    const QString fIC;
};
