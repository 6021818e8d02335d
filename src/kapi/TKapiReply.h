#pragma once

#include "TKapiJson.h"
#include "TPureStringList.h"

// A successful JSON reply of the server, parsed, with the technical lines of its call (the
// session adds them to the error when the reply cannot be read).
class TKapiReply final : public TPureObject {
public:
    // Both are required.
    TKapiReply(YKapiJson json, YPureStringList techDetails);

    [[nodiscard]] const YKapiJson& Json() const noexcept { return fJson; }
    [[nodiscard]] const YPureStringList& TechDetails() const noexcept { return fTechDetails; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const YKapiJson fJson;
    const YPureStringList fTechDetails;
};

using YKapiReply = TRef<TKapiReply>;
