#pragma once

#include "PureComparison.h"

// An order function (a free function, a lambda or a bound member) as an order comparator;
// omReversed turns its order around.
class TPureFunctionComparator final : public TPureOrderComparator {
public:
    explicit TPureFunctionComparator(TPureOrderFunction function, TPureOrderMode mode = omDefault);

    [[nodiscard]] int Compare(const TPureObject* first, const TPureObject* second) const override;

private:
    const TPureOrderFunction fFunction;
    const TPureOrderMode fMode;
};
