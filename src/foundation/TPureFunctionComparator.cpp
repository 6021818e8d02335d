#include "TPureFunctionComparator.h"

#include "PureAssert.h"

// Wraps an order function, and reverses its result when the mode asks for it.
TPureFunctionComparator::TPureFunctionComparator(TPureOrderFunction function, TPureOrderMode mode)
    : fFunction(std::move(function))
    , fMode(mode) {
    // A null function is rejected by assertion.
    PURE_ASSERT(fFunction);
}

int TPureFunctionComparator::Compare(const TPureObject* first, const TPureObject* second) const {
    const int order = fFunction(first, second);
    return fMode == omReversed ? PureReversedOrder(order) : order;
}
