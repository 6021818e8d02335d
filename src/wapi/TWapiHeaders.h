#pragma once

#include "TPureStringsByString.h"

// HTTP header fields by name. Names compare case-insensitively, and a name keeps the form in
// which it was last written. An absent name reads as an empty text, and writing an empty text
// (or the null-string marker) removes the name, so no header is ever held with an empty value.
class TWapiHeaders final : public TPureStringsByString {
public:
    TWapiHeaders();
    TWapiHeaders(int bucketCount, YPureObject implicitValue, YPureHashEqualityComparator keyComparator)
        : TPureStringsByString(bucketCount, std::move(implicitValue), std::move(keyComparator)) {}

    // Writes every field of headers here in turn; a name present in any letter case takes the
    // new value (and the new form of the name).
    void UpdateFrom(const TRef<const TWapiHeaders>& headers);

    [[nodiscard]] TRef<TWapiHeaders> MutableCopy() const {
        return As<TWapiHeaders>(TPureDictionary::MutableCopy());
    }

protected:
    [[nodiscard]] TRef<TPureDictionary>
    NewEmpty(int bucketCount, const YPureObject& implicitValue,
             const YPureHashEqualityComparator& keyComparator) const override;
};

using YWapiHeaders = TRef<TWapiHeaders>;
using YWapiImmutableHeaders = TRef<const TWapiHeaders>;
