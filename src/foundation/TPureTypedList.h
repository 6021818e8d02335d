#pragma once

#include "TPureList.h"

#include <initializer_list>

// A list whose items are of one class or interface T (or null): typed access, typed searches
// and sorting, and range-for giving TRef<T>. One template over the one list class, so every
// typed list keeps the list's behaviour, texts and errors.
//
// A named list class derives from it and overrides NewEmpty, so that copies keep its class:
//
//     class TKapiProductList final : public TPureTypedList<TKapiProduct> {
//     public:
//         using TPureTypedList::TPureTypedList;
//     protected:
//         TRef<TPureList> NewEmpty(int capacity) const override { return PureNew<TKapiProductList>(capacity);
//         }
//     };
template <class T>
class TPureTypedList : public TPureList {
public:
    using TPureList::TPureList;

    [[nodiscard]] static TRef<TPureTypedList> CreateWithItems(std::initializer_list<TRef<T>> items) {
        auto list = PureNew<TPureTypedList>(int(items.size()));
        for (const TRef<T>& item : items)
            list->Add(item);
        return list;
    }

    // Raises the index error for a bad index and the not-supporting error for an item that is
    // not a T (one added through the untyped interface).
    [[nodiscard]] TRef<T> Item(int index) const { return Typed(ObjectAt(index)); }
    [[nodiscard]] TRef<T> operator[](int index) const { return Item(index); }
    void SetItem(int index, TRef<T> item) { SetObjectAt(index, std::move(item)); }
    // Null for an empty list.
    [[nodiscard]] TRef<T> First() const { return Typed(FirstObject()); }
    [[nodiscard]] TRef<T> Last() const { return Typed(LastObject()); }

    int Add(TRef<T> item) { return TPureList::Add(std::move(item)); }
    void Insert(int index, TRef<T> item) { TPureList::Insert(index, std::move(item)); }
    TRef<T> Remove(int index) { return Typed(TPureList::Remove(index)); }
    using TPureList::AddItemsFrom;
    using TPureList::InsertItemsFrom;

    // Sorts by an order function on the typed items.
    template <class Function>
    requires std::is_invocable_r_v<int, Function, const T*, const T*>
    void Sort(Function function, TPureOrderMode mode = omDefault) {
        SortItems([&function, mode](const TPureObject* first, const TPureObject* second) {
            const int order = function(TypedPointer(first), TypedPointer(second));
            return mode == omReversed ? PureReversedOrder(order) : order;
        });
    }
    using TPureList::Sort;

    TRef<const TPureTypedList> Freeze() { return As<TPureTypedList>(TPureList::Freeze()); }
    [[nodiscard]] TRef<TPureTypedList> EmptyCopy() const {
        return As<TPureTypedList>(TPureList::EmptyCopy());
    }
    [[nodiscard]] TRef<TPureTypedList> ShallowMutableCopy() const {
        return As<TPureTypedList>(TPureList::ShallowMutableCopy());
    }
    [[nodiscard]] TRef<TPureTypedList> MutableCopy() const {
        return As<TPureTypedList>(TPureList::MutableCopy());
    }
    [[nodiscard]] TRef<const TPureTypedList> FrozenCopy() const {
        return As<TPureTypedList>(TPureList::FrozenCopy());
    }

    struct TTypedItems {
        TRef<T> operator()(const YPureObject& item) const { return Typed(item); }
    };
    [[nodiscard]] TPureListIterator<TTypedItems> begin() const {
        BeforeAccess();
        return {*this, 0};
    }
    [[nodiscard]] TPureListEnd end() const noexcept { return {}; }

protected:
    [[nodiscard]] TRef<TPureList> NewEmpty(int capacity) const override {
        return PureNew<TPureTypedList>(capacity);
    }

    [[nodiscard]] static TRef<T> Typed(const YPureObject& item) {
        return item ? item->template GetSupported<T>() : TRef<T>();
    }
    [[nodiscard]] static const T* TypedPointer(const TPureObject* item) {
        if (!item)
            return nullptr;
        if (const T* typed = dynamic_cast<const T*>(item))
            return typed;
        return item->template GetSupported<T>().get(); // raises the not-supporting error
    }
};

template <class T>
using YPureListOf = TRef<TPureTypedList<T>>;
template <class T>
using YPureImmutableListOf = TRef<const TPureTypedList<T>>;
