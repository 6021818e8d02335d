#pragma once

#include "TPureObject.h"

#include <functional>

enum TPureStringCompareMode { cmCaseSensitive, cmCaseInsensitive };
enum TPureOrderDirection { odAscending, odDescending };
enum TPureNilOrder { noNilAtBeginning, noNilAtEnd };
enum TPureOrderMode { omDefault, omReversed };

// Decides whether two objects (either may be null) count as equal in a search.
class TPureEqualityComparator : public virtual TPureObject {
public:
    [[nodiscard]] virtual bool AreEqual(const TPureObject* first, const TPureObject* second) const = 0;
};
using YPureEqualityComparator = TRef<TPureEqualityComparator>;

// Equality with a matching hash, as dictionaries need: equal objects have equal hashes.
class TPureHashEqualityComparator : public TPureEqualityComparator {
public:
    [[nodiscard]] virtual TPureHash HashOf(const TPureObject* object) const = 0;
};
using YPureHashEqualityComparator = TRef<TPureHashEqualityComparator>;

// Order for sorting: negative, 0 or positive as first sorts before, with or after second.
class TPureOrderComparator : public virtual TPureObject {
public:
    [[nodiscard]] virtual int Compare(const TPureObject* first, const TPureObject* second) const = 0;
};
using YPureOrderComparator = TRef<TPureOrderComparator>;

// An order function over items (null items are passed as null).
using TPureOrderFunction = std::function<int(const TPureObject* first, const TPureObject* second)>;

// The opposite order without overflowing on the smallest integer.
[[nodiscard]] constexpr int PureReversedOrder(int order) noexcept {
    return order < 0 ? 1 : order > 0 ? -1 : 0;
}
