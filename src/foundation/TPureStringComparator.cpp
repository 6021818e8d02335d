/*
 * Orders, compares and hashes string wrappers for sorting and dictionaries: ordering uses a lazily
 * opened collator with the comparator's case mode and direction, while equality and hashing use
 * the string's own code-point rules under the same mode, and non-strings fall back to their own
 * IsEqual and Hash.
 */
#include "TPureStringComparator.h"

#include "TPureString.h"

TPureStringComparator::TPureStringComparator(TPureStringCompareMode mode, TPureOrderDirection direction,
                                             TPureNilOrder nilOrder)
    : fCompareMode(mode)
    , fDirection(direction)
    , fNilOrder(nilOrder) {}

namespace {

// A plain cast first: sorting compares often, and a handle would count up and down each time.
const TPureString& AsString(const TPureObject* object) {
    if (const auto* string = dynamic_cast<const TPureString*>(object))
        return *string;
    return *object->GetSupported<TPureString>(); // raises the not-supporting error
}

} // namespace

int TPureStringComparator::Compare(const TPureObject* first, const TPureObject* second) const {
    if (!first || !second) {
        // Both null gives 0 and a null first gives -1; noNilAtEnd reverses that so nulls sort
        // last. The direction is not applied here, so nulls keep their place in descending order
        // too.
        const int order = !first && !second ? 0 : !first ? -1 : 1;
        return fNilOrder == noNilAtEnd ? PureReversedOrder(order) : order;
    }
    return CompareStrings(AsString(first), AsString(second));
}

int TPureStringComparator::CompareStrings(const TPureString& first, const TPureString& second) const {
    // call_once makes concurrent first comparisons create and configure the collator exactly once.
    std::call_once(fCollatorOpened, [this] {
        fCollator.emplace();
        fCollator->setCaseSensitivity(fCompareMode == cmCaseInsensitive ? Qt::CaseInsensitive
                                                                        : Qt::CaseSensitive);
    });
    const int order = fCollator->compare(first.Unwrap(), second.Unwrap());
    return fDirection == odDescending ? PureReversedOrder(order) : order;
}

bool TPureStringComparator::AreEqual(const TPureObject* first, const TPureObject* second) const {
    // Strings compare under the comparator's mode; other objects use their own IsEqual.
    if (const auto* string = dynamic_cast<const TPureString*>(first))
        return string->IsEqual(second, fCompareMode);
    if (!first)
        return !second;
    return first->IsEqual(second);
}

TPureHash TPureStringComparator::HashOf(const TPureObject* object) const {
    if (const auto* string = dynamic_cast<const TPureString*>(object))
        return string->Hash(fCompareMode);
    return object ? object->Hash() : 0;
}

YPureStringComparator StringComparator(TPureStringCompareMode mode) {
    return PureNew<TPureStringComparator>(mode, odAscending, noNilAtEnd);
}
