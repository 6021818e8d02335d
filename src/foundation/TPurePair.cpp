/*
 * Builds pairs with both parts required, compared by value.
 */
#include "TPurePair.h"

#include "PureAssert.h"
#include "PureFormat.h"

TPurePair::TPurePair(YPureObject key, YPureObject value)
    : fKey(std::move(key))
    , fValue(std::move(value)) {
    PURE_ASSERT(fKey);
    PURE_ASSERT(fValue);
}

bool TPurePair::IsEqual(const TPureObject* other) const {
    const auto* pair = dynamic_cast<const TPurePair*>(other);
    // A null or non-pair other is unequal; both parts compare by their own IsEqual.
    return pair && fKey->IsEqual(pair->fKey) && fValue->IsEqual(pair->fValue);
}

QString TPurePair::Info() const {
    return FormatWithObjects(u"%s=%s", fKey->Info(), fValue->Info());
}
