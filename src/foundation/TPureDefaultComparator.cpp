/*
 * Implements the default hash-equality comparator, kept as one instance in an atomic global. Two
 * nulls are equal, a null and a non-null object differ, and otherwise the first object's IsEqual
 * decides.
 */
#include "TPureDefaultComparator.h"

#include "PureGlobals.h"

namespace {
std::atomic<TPureDefaultComparator*> gDefaultComparator{nullptr};
} // namespace

bool TPureDefaultComparator::AreEqual(const TPureObject* first, const TPureObject* second) const {
    if (!first)
        return !second;
    return first->IsEqual(second);
}

TPureHash TPureDefaultComparator::HashOf(const TPureObject* object) const {
    return object ? object->Hash() : 0;
}

YPureHashEqualityComparator PureDefaultComparator() {
    return YPureHashEqualityComparator(
        &PureGlobal(gDefaultComparator, [] { return PureNew<TPureDefaultComparator>(); }));
}
