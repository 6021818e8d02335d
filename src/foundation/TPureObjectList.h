/*
 * Specialises the typed list for plain objects; the freezing and copying methods call the
 * TPureList versions and cast their results back to TPureObjectList with As.
 */
#pragma once

#include "TPureTypedList.h"

// A list of any objects, with typed access to them as YPureObject.
class TPureObjectList final : public TPureTypedList<TPureObject> {
public:
    using TPureTypedList::TPureTypedList;

    [[nodiscard]] static TRef<TPureObjectList> CreateWithItems(std::initializer_list<YPureObject> items);

    TRef<const TPureObjectList> Freeze() { return As<TPureObjectList>(TPureList::Freeze()); }
    [[nodiscard]] TRef<TPureObjectList> EmptyCopy() const {
        return As<TPureObjectList>(TPureList::EmptyCopy());
    }
    [[nodiscard]] TRef<TPureObjectList> ShallowMutableCopy() const {
        return As<TPureObjectList>(TPureList::ShallowMutableCopy());
    }
    [[nodiscard]] TRef<TPureObjectList> MutableCopy() const {
        return As<TPureObjectList>(TPureList::MutableCopy());
    }
    [[nodiscard]] TRef<const TPureObjectList> FrozenCopy() const {
        return As<TPureObjectList>(TPureList::FrozenCopy());
    }

protected:
    // Returns an empty TPureObjectList of the given capacity, so copies made through this hook
    // keep the object list class.
    [[nodiscard]] TRef<TPureList> NewEmpty(int capacity) const override;
};

using YPureObjectList = TRef<TPureObjectList>;
using YPureImmutableObjectList = TRef<const TPureObjectList>;
