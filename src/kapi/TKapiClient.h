#pragma once

#include "Kapi.h"
#include "KapiJson.h"
#include "TPureVersion.h"

class TKapiClient;
using YKapiClient = TRef<TKapiClient>;

// The program as it introduces itself in every request: its version and language.
class TKapiClient final : public TPureObject {
public:
    TKapiClient(YPureVersion version, TKapiClientLanguage language);

    [[nodiscard]] const YPureVersion& Version() const noexcept { return fVersion; }
    [[nodiscard]] TKapiClientLanguage Language() const noexcept { return fLanguage; }

    // {"Version": "1.01.000.0630", "Language": "CZ"}
    [[nodiscard]] TJsonValue ToJson() const;

    [[nodiscard]] QString InfoDetails() const override;

private:
    const YPureVersion fVersion;
    const TKapiClientLanguage fLanguage;
};
