#pragma once

#include "TPureObject.h"

#include <mutex>

// A reference that does not keep its object alive. The object resets it when its
// destruction begins, so Exists turns false and StrongReference gives null from then on.
// Unlike a bare pointer it is safe against a destruction running on another thread.
class TPureWeakReference final : public TPureObject {
public:
    explicit TPureWeakReference(TPureObject* instance) noexcept
        : fInstance(instance) {}

    [[nodiscard]] bool Exists() const;
    // A new counted reference, or null once the object is gone.
    [[nodiscard]] YPureObject StrongReference() const;
    void Reset();

    [[nodiscard]] QString Info() const override;
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override { return IsIdentical(other); }
    [[nodiscard]] TPureHash Hash() const override;

private:
    mutable std::mutex fMutex;
    TPureObject* fInstance;
};

using YPureWeakReference = TRef<TPureWeakReference>;
