#pragma once

#include "PureComparison.h"

// Equality by the objects' own IsEqual and Hash: the default of every search and dictionary.
class TPureDefaultComparator final : public TPureHashEqualityComparator {
public:
    [[nodiscard]] bool AreEqual(const TPureObject* first, const TPureObject* second) const override;
    // 0 for null.
    [[nodiscard]] TPureHash HashOf(const TPureObject* object) const override;
};

// The one shared instance, created on first use.
[[nodiscard]] YPureHashEqualityComparator PureDefaultComparator();
