#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

class TPureObject;

// The counted handle of a TPureObject: holding one keeps the object alive, the last one
// destroys it. Copying is an atomic increment; handles may be passed between threads.
template <class T>
class TRef final {
public:
    // User-provided, so that a const handle member may be left null (clang requires it).
    constexpr TRef() noexcept {} // NOLINT(modernize-use-equals-default)
    TRef(std::nullptr_t) noexcept {}
    explicit TRef(T* object) noexcept
        : fObject(object) {
        if (fObject)
            fObject->TPureObject::AddRef(); // qualified: a class may have a member named Release
    }
    TRef(const TRef& other) noexcept
        : TRef(other.fObject) {}
    TRef(TRef&& other) noexcept
        : fObject(std::exchange(other.fObject, nullptr)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> TRef(const TRef<U>& other)
    noexcept
        : TRef(static_cast<T*>(other.get())) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> TRef(TRef<U>&& other)
    noexcept
        : fObject(other.Detach()) {}
    ~TRef() {
        if (fObject)
            fObject->TPureObject::Release();
    }

    TRef& operator=(TRef other) noexcept {
        std::swap(fObject, other.fObject);
        return *this;
    }

    [[nodiscard]] T* get() const noexcept { return fObject; }
    T* operator->() const noexcept { return fObject; }
    T& operator*() const noexcept { return *fObject; }
    explicit operator bool() const noexcept { return fObject != nullptr; }
    void reset() noexcept { TRef().swap(*this); }
    void swap(TRef& other) noexcept { std::swap(fObject, other.fObject); }

    // Hands the reference over to the caller, who must release it.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(fObject, nullptr); }

    template <class U>
    friend bool operator==(const TRef& a, const TRef<U>& b) noexcept {
        return a.get() == b.get();
    }
    friend bool operator==(const TRef& a, std::nullptr_t) noexcept { return a.fObject == nullptr; }

private:
    T* fObject = nullptr;
};

template <class T>
struct std::hash<TRef<T>> {
    std::size_t operator()(const TRef<T>& reference) const noexcept {
        return std::hash<T*>()(reference.get());
    }
};
