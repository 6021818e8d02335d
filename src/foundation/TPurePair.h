#pragma once

#include "TPureObject.h"

// A key with its value, as dictionaries hold them. Both are required.
class TPurePair final : public TPureObject {
public:
    TPurePair(YPureObject key, YPureObject value);

    [[nodiscard]] const YPureObject& Key() const noexcept { return fKey; }
    [[nodiscard]] const YPureObject& Value() const noexcept { return fValue; }

    // Equal keys and equal values; the hash is the key's.
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    using TPureObject::IsEqual;
    [[nodiscard]] TPureHash Hash() const override { return fKey->Hash(); }
    // "key=value" with both Info texts.
    [[nodiscard]] QString Info() const override;

private:
    const YPureObject fKey;
    const YPureObject fValue;
};

using YPurePair = TRef<TPurePair>;
