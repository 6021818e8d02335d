#pragma once

#include "PureComparison.h"
#include "PureSort.h"
#include "TPureEnumerator.h"
#include "TPureStorable.h"

#include <vector>

// What Changed reports: an item added or inserted, an item removed or replaced (the old one),
// or the order changed by sorting.
enum TPureListChange { lcReordered = 0, lcAdded = 1, lcRemoved = 2 };
enum TEnumerationDirection { edForward, edBackward };

class TPureList;
template <class Projection>
class TPureListIterator;

// The end of a walk over a list: reached when the position passes the list's current count.
struct TPureListEnd {};

// The items as their references, for range-for over a list.
struct TPureListObjects {
    const YPureObject& operator()(const YPureObject& item) const noexcept { return item; }
};

// An ordered collection of counted references (null items allowed) that can be frozen for good,
// copies itself as an instance of its own class, and compares and hashes by content.
//
// Modifications of a frozen list raise "Modification frozen ..."; bad indexes raise the
// index messages naming the list. Typed access lives in the descendants (TPureTypedList,
// TPureObjectList, TPureStringList); this class works on objects.
//
// Not synchronised: one thread at a time, except that a frozen list may be read by several.
class TPureList : public TPureStorable {
public:
    explicit TPureList(int capacity = 0);

    [[nodiscard]] int Count() const;
    // Growing appends null items; shrinking removes items one by one from the end.
    void SetCount(int count);
    [[nodiscard]] bool IsEmpty() const { return Count() == 0; }
    [[nodiscard]] bool IsNotEmpty() const { return Count() != 0; }
    [[nodiscard]] bool IsFrozen() const noexcept { return fIsFrozen; }
    [[nodiscard]] int FirstIndex() const noexcept { return 0; }
    [[nodiscard]] int LastIndex() const { return Count() - 1; }

    // Live enumerators: they read the list at each step, so items appended meanwhile are seen.
    // An empty list gives the shared empty enumerator, which stays empty.
    [[nodiscard]] YPureEnumerator Enumerator() const;
    [[nodiscard]] YPureEnumerator ReverseEnumerator() const;

    // Searches by comparator.AreEqual(item, object); the default comparator uses the items'
    // own equality. -1 when nothing matches.
    [[nodiscard]] int IndexOfFirstEqual(const YPureObject& object,
                                        const YPureEqualityComparator& comparator = {}) const;
    [[nodiscard]] int IndexOfLastEqual(const YPureObject& object,
                                       const YPureEqualityComparator& comparator = {}) const;
    [[nodiscard]] bool ContainsEqual(const YPureObject& object,
                                     const YPureEqualityComparator& comparator = {}) const {
        return IndexOfFirstEqual(object, comparator) != -1;
    }

    // Returns the new item's index.
    int Add(YPureObject item);
    // The items the enumerator or list holds now, so adding a list to itself doubles it.
    void AddItemsFrom(TPureEnumerator& enumerator);
    void AddItemsFrom(const TPureList& list);
    // Accepts 0 to Count; Count appends.
    void Insert(int index, YPureObject item);
    void InsertItemsFrom(int index, TPureEnumerator& enumerator);
    void InsertItemsFrom(int index, const TPureList& list);
    // Returns the removed item.
    YPureObject Remove(int index);
    // Removes every match, from the last index down; returns how many.
    int RemoveItemsEqual(const YPureObject& object, const YPureEqualityComparator& comparator = {});
    void RemoveAll();
    void Exchange(int firstIndex, int secondIndex);
    void Reverse();
    // In-place quicksort; equal items keep no particular order.
    void Sort(const TPureOrderComparator& comparator);
    void Sort(TPureOrderFunction function, TPureOrderMode mode = omDefault);

    // Makes the list immutable for good; freezing a frozen list is an error.
    TRef<const TPureList> Freeze();
    // Empty, of the same class.
    [[nodiscard]] TRef<TPureList> EmptyCopy() const;
    // The same item references.
    [[nodiscard]] TRef<TPureList> ShallowMutableCopy() const;
    // A copy of every item (items must be copyable; null stays null).
    [[nodiscard]] TRef<TPureList> MutableCopy() const;
    // The list itself when frozen, else a frozen MutableCopy.
    [[nodiscard]] TRef<const TPureList> FrozenCopy() const;

    // "(count: first ten items' Info, ...)", "()" when empty.
    [[nodiscard]] QString Info() const override;
    [[nodiscard]] QString InfoDetails() const override;
    // Another list with the same count and equal items at equal positions.
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    using TPureObject::IsEqual;
    [[nodiscard]] TPureHash Hash() const override { return NormalizedHash(Count()); }
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skSequential; }

    // Range-for over the items, live like the enumerators.
    [[nodiscard]] TPureListIterator<TPureListObjects> begin() const;
    [[nodiscard]] TPureListEnd end() const noexcept { return {}; }

protected:
    // Called after each change: lcAdded with the new item and its index, lcRemoved with the
    // removed or replaced item and its index, lcReordered after sorting (no item, index -1).
    // A replacement reports lcRemoved for the old item, then lcAdded for the new one.
    virtual void Changed(TPureListChange action, const YPureObject& item, int index);
    // Called before every read or write of the items.
    virtual void BeforeAccess() const {}
    // The virtual constructor of copies: an empty instance of the receiver's own class.
    // Every descendant overrides it.
    [[nodiscard]] virtual TRef<TPureList> NewEmpty(int capacity) const;

    // Checked item access for the typed descendants ("Accessing/deleting").
    [[nodiscard]] const YPureObject& ObjectAt(int index) const;
    void SetObjectAt(int index, YPureObject item);
    // Null for an empty list.
    [[nodiscard]] YPureObject FirstObject() const;
    [[nodiscard]] YPureObject LastObject() const;

    // Raises the frozen-modification error.
    void CheckModifiable() const;
    // Casts a copy made by NewEmpty to the descendant's own class.
    template <class L>
    [[nodiscard]] static TRef<L> As(const TRef<TPureList>& list) {
        return TRef<L>(list->template GetHidden<L>());
    }
    template <class L>
    [[nodiscard]] static TRef<const L> As(const TRef<const TPureList>& list) {
        return TRef<const L>(list->template GetHidden<L>());
    }

    // Sorts by an order function on the items as they are stored.
    template <class Compare>
    void SortItems(Compare compare);

private:
    template <class Projection>
    friend class TPureListIterator;
    friend class TPureListEnumerator;

    enum class TAccess { Read, Insert };
    void CheckIndex(int index, TAccess access) const;
    void InsertItems(int index, std::vector<YPureObject> items);
    static std::vector<YPureObject> Drain(TPureEnumerator& enumerator);

    std::vector<YPureObject> fItems;
    bool fIsFrozen = false;
};

using YPureList = TRef<TPureList>;
using YPureImmutableList = TRef<const TPureList>;

// A position in a list that reads the item there when dereferenced. Modifying the list while
// walking is safe: the walk sees appended items and ends at the current count.
template <class Projection>
class TPureListIterator {
public:
    TPureListIterator(const TPureList& list, int index)
        : fList(&list)
        , fIndex(index) {}
    decltype(auto) operator*() const { return Projection()(fList->fItems[std::size_t(fIndex)]); }
    TPureListIterator& operator++() {
        ++fIndex;
        return *this;
    }
    bool operator==(TPureListEnd) const { return fIndex >= fList->Count(); }

private:
    const TPureList* fList;
    int fIndex;
};

inline TPureListIterator<TPureListObjects> TPureList::begin() const {
    BeforeAccess();
    return {*this, 0};
}

template <class Compare>
void TPureList::SortItems(Compare compare) {
    CheckModifiable();
    BeforeAccess();
    PureSort(fItems, Count(), [&compare](const YPureObject& first, const YPureObject& second) {
        return compare(first.get(), second.get());
    });
    Changed(lcReordered, nullptr, -1);
}
