#pragma once

#include "PureComparison.h"

#include <mutex>
#include <optional>

#include <QCollator>

class TPureString;

// Orders, compares and hashes string items. Texts are ordered by the locale's collation;
// null items go to the beginning or the end whatever the direction.
class TPureStringComparator final : public TPureOrderComparator, public TPureHashEqualityComparator {
public:
    explicit TPureStringComparator(TPureStringCompareMode mode = cmCaseSensitive,
                                   TPureOrderDirection direction = odAscending,
                                   TPureNilOrder nilOrder = noNilAtEnd);

    [[nodiscard]] int Compare(const TPureObject* first, const TPureObject* second) const override;
    // Value equality under the compare mode for strings, the objects' own equality otherwise.
    [[nodiscard]] bool AreEqual(const TPureObject* first, const TPureObject* second) const override;
    [[nodiscard]] TPureHash HashOf(const TPureObject* object) const override;

    // The texts' order (locale collation, the compare mode and the direction); no nulls.
    [[nodiscard]] int CompareStrings(const TPureString& first, const TPureString& second) const;

    [[nodiscard]] TPureStringCompareMode CompareMode() const noexcept { return fCompareMode; }

private:
    const TPureStringCompareMode fCompareMode;
    const TPureOrderDirection fDirection;
    const TPureNilOrder fNilOrder;
    // Opened on the first comparison: most comparators only decide equality.
    mutable std::once_flag fCollatorOpened;
    mutable std::optional<QCollator> fCollator;
};

using YPureStringComparator = TRef<TPureStringComparator>;

// A new ascending comparator with nulls at the end: the key comparator of string dictionaries.
[[nodiscard]] YPureStringComparator StringComparator(TPureStringCompareMode mode);
