#pragma once

#include "TRef.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <utility>

#include <QString>

class TPureWeakReference;

using TPureHash = std::int32_t;

// Every hash the library computes is non-negative: the sign bit is cleared.
[[nodiscard]] constexpr TPureHash NormalizedHash(std::int64_t value) noexcept {
    return TPureHash(std::uint32_t(value) & 0x7FFFFFFFu);
}

// The interface id of a C++ type in registry form ("{8C1F3A20-...}"), derived from its name,
// so that every interface has a stable id without a table to maintain.
[[nodiscard]] QString PureInterfaceIdOf(const std::type_info& type);
template <class I>
[[nodiscard]] QString PureInterfaceId() {
    return PureInterfaceIdOf(typeid(I));
}

// Root of every domain object: an intrusive atomic reference count with the two guards
// against misuse, weak references, interface and class queries, value equality and the
// one-line Info text. Objects are created with PureNew and live by TRef handles.
//
// Life cycle of the count: 1 while the constructor runs (references taken and dropped there
// cannot destroy the half-built object), 0 when PureNew has finished, counted while in use,
// and -1 for an object whose life cycle was broken by misuse (counting stops for good).
class TPureObject {
public:
    TPureObject() noexcept = default;
    TPureObject(const TPureObject&) = delete;
    TPureObject& operator=(const TPureObject&) = delete;

    int AddRef() const noexcept;
    int Release() const noexcept;
    [[nodiscard]] int ReferenceCount() const noexcept {
        return fReferenceCount.load(std::memory_order_acquire);
    }

    // Explicit destruction. Raises EPureError (and breaks the life cycle) when references
    // still exist; an object nobody references is destroyed.
    void Free();

    [[nodiscard]] QString ClassName() const;
    // "<ClassName: details>" with InfoDetails, or "identifier(count)" when that is empty.
    [[nodiscard]] virtual QString Info() const;
    [[nodiscard]] virtual QString InfoDetails() const;
    [[nodiscard]] QString ToString() const { return Info(); }

    [[nodiscard]] bool IsIdentical(const TPureObject* other) const noexcept { return other == this; }
    // Value equality; by default identity. Classes overriding it override Hash too.
    [[nodiscard]] virtual bool IsEqual(const TPureObject* other) const;
    [[nodiscard]] virtual TPureHash Hash() const;
    template <class T>
    [[nodiscard]] bool IsEqual(const TRef<T>& other) const {
        return IsEqual(static_cast<const TPureObject*>(other.get()));
    }

    [[nodiscard]] QString IdentityIdentifier() const;
    // Created on the first request, the same one afterwards.
    [[nodiscard]] TRef<TPureWeakReference> WeakReference() const;

    // Interface queries. In C++ an interface is a class (usually abstract) and the query
    // is a dynamic_cast; the texts of failed queries keep the system's wording.
    template <class I>
    [[nodiscard]] bool Supporting() const {
        return dynamic_cast<const I*>(this) != nullptr;
    }
    template <class I>
    bool Supporting(TRef<I>& reference) const {
        reference = TRef<I>(dynamic_cast<I*>(const_cast<TPureObject*>(this)));
        return bool(reference);
    }
    template <class I>
    [[nodiscard]] TRef<I> GetSupported() const {
        TRef<I> reference;
        if (!Supporting(reference))
            RaiseNotSupporting(PureInterfaceId<I>());
        return reference;
    }
    template <class C>
    [[nodiscard]] bool Hiding() const {
        return dynamic_cast<const C*>(this) != nullptr;
    }
    template <class C>
    bool Hiding(C*& instance) const {
        instance = dynamic_cast<C*>(const_cast<TPureObject*>(this));
        return instance != nullptr;
    }
    template <class C>
    [[nodiscard]] C* GetHidden() const {
        C* instance = nullptr;
        if (!Hiding(instance))
            RaiseNotHiding(typeid(C));
        return instance;
    }

    // Called by PureNew once the most derived constructor has finished.
    void EndConstruction() const noexcept { fReferenceCount.fetch_sub(1, std::memory_order_acq_rel); }

    // Paired with operator delete, which keeps the storage of an object whose destructor
    // left references behind. Out of line: inlined next to a constructor that may raise,
    // GCC would take the pair for a mismatched allocation and warn.
    static void* operator new(std::size_t size);
    static void operator delete(void* storage) noexcept;

protected:
    virtual ~TPureObject();

private:
    friend class TPureWeakReference;
    // An increment that refuses an object whose count already reached zero.
    bool TryAddRef() const noexcept;
    [[noreturn]] void RaiseNotSupporting(const QString& interfaceId) const;
    [[noreturn]] void RaiseNotHiding(const std::type_info& requested) const;
    // Destruction after the last release or Free; returns the remaining-references
    // message when the destructor left references behind (storage is then kept).
    QString Destroy();

    mutable std::atomic<int> fReferenceCount{1};
    mutable std::atomic<TPureWeakReference*> fWeakReference{nullptr};
};

// Creates an object and ends its construction phase: the result is the only reference.
template <class T, class... Args>
[[nodiscard]] TRef<T> PureNew(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->EndConstruction();
    return TRef<T>(object);
}

// The handle type of the root interface.
using YPureObject = TRef<TPureObject>;
