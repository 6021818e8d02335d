#pragma once

#include "PureAssert.h"
#include "TPureWeakReference.h"

#include <atomic>

// Both null: true; a null: false; else a.IsEqual(b).
template <class A, class B>
[[nodiscard]] bool ObjectsAreEqual(const TRef<A>& a, const TRef<B>& b) {
    if (!a)
        return !b;
    return a->IsEqual(b);
}

template <class T>
[[nodiscard]] YPureWeakReference WeakReferenceOf(const TRef<T>& object) {
    return object ? object->WeakReference() : YPureWeakReference();
}

[[nodiscard]] inline YPureObject StrongReferenceOf(const YPureWeakReference& weak) {
    return weak ? weak->StrongReference() : YPureObject();
}

// A class that can give an independent copy of itself.
class TPureCopyable : public virtual TPureObject {
public:
    [[nodiscard]] virtual TRef<TPureCopyable> Copy() const = 0;
};
using YPureCopyable = TRef<TPureCopyable>;

// Null for null, else a copy of the object's own class.
template <class T>
[[nodiscard]] TRef<T> CopyOf(const TRef<T>& copyable) {
    if (!copyable)
        return nullptr;
    TRef<TPureCopyable> copy = copyable->Copy();
    PURE_ASSERT(copy);
    return copy->template GetSupported<T>();
}

// Publishes a lazily created global with one atomic compare-exchange: the first object stored
// wins and lives until the end of the program; a loser is released. Returns the winner.
template <class T>
T* AssignOnce(std::atomic<T*>& variable, TRef<T> object) {
    T* expected = nullptr;
    if (variable.compare_exchange_strong(expected, object.get(), std::memory_order_acq_rel))
        return object.Detach();
    return expected;
}

// The global in variable, created by create() on the first request.
template <class T, class Create>
T& PureGlobal(std::atomic<T*>& variable, Create create) {
    if (T* existing = variable.load(std::memory_order_acquire))
        return *existing;
    return *AssignOnce(variable, create());
}
