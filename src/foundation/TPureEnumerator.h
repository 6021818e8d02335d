#pragma once

#include "TPureObject.h"

// How an enumerator hands a plain value out of an item: TPureString::Unwrapped stores the text
// (the null marker for a null item), TPureInteger::Unwrapped the number.
template <class V>
using TPureUnwrapping = void (*)(const TPureObject* wrapper, V& value);

// Walks a container item by item. The base enumerator has no items: its one shared instance
// (PureEmptyEnumerator) stands for every empty container.
//
// Each Next form delivers the next item and reports whether there was one; the index is the
// item's position in its container, -1 after the end. Items are asked for the requested class
// or interface; an item lacking it raises the not-supporting error and the enumerator stays
// on that item. A null item is delivered as null and counts as an item.
class TPureEnumerator : public TPureObject {
public:
    TPureEnumerator() = default;

    template <class I>
    bool Next(TRef<I>& item) {
        int index;
        return Next(item, index);
    }
    template <class I>
    bool Next(TRef<I>& item, int& index) {
        return Step([&item](const TPureObject* next) { item = Supported<I>(next); }, index);
    }
    // After the end the unwrapping runs with null, so the value becomes its null marker.
    template <class V>
    bool Next(V& value, TPureUnwrapping<V> unwrapping) {
        int index;
        return Next(value, unwrapping, index);
    }
    template <class V>
    bool Next(V& value, TPureUnwrapping<V> unwrapping, int& index) {
        return Step([&](const TPureObject* next) { unwrapping(next, value); }, index);
    }

    // The walked container (kept alive by the enumerator), null for the empty enumerator.
    [[nodiscard]] const TPureObject* Container() const noexcept { return fContainer.get(); }

protected:
    TPureEnumerator(YPureObject container, int firstIndex, int indexIncrement)
        : fContainer(std::move(container))
        , fIndex(firstIndex)
        , fIndexIncrement(indexIncrement) {}

    // The item at the current position without moving past it; false at the end.
    virtual bool Peek(YPureObject& item);
    // Moves past the item Peek gave.
    virtual void Advance() { fIndex += fIndexIncrement; }

    // The reference the caller asked for; null stays null, a lacking item raises.
    template <class I>
    static TRef<I> Supported(const TPureObject* item) {
        return item ? item->template GetSupported<I>() : TRef<I>();
    }

    // One step: take(item) converts the item before the position moves, so a conversion that
    // raises leaves the enumerator on that item.
    template <class Take>
    bool Step(Take take, int& index) {
        YPureObject next;
        if (!Peek(next)) {
            take(nullptr);
            index = -1;
            return false;
        }
        take(next.get());
        index = fIndex;
        Advance();
        return true;
    }

    const YPureObject fContainer;
    // The index reported with the next item.
    int fIndex = 0;
    int fIndexIncrement = 1;
};

using YPureEnumerator = TRef<TPureEnumerator>;

// The enumerator without items, shared by every empty container.
[[nodiscard]] YPureEnumerator PureEmptyEnumerator();
