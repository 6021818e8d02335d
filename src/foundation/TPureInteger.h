#pragma once

#include "PureGlobals.h"
#include "PureNullable.h"
#include "TPureStorable.h"

// An immutable 32-bit integer that can live in lists and dictionaries.
class TPureInteger final : public TPureStorable, public TPureCopyable {
public:
    // The null value cannot be wrapped: a missing integer is a null reference.
    explicit TPureInteger(NullableInteger value);

    // Null for the null value, else a new wrapper.
    [[nodiscard]] static TRef<TPureInteger> Wrap(NullableInteger value);
    // The unwrapping method of enumerators: the null value for a null wrapper.
    static void Unwrapped(const TPureObject* wrapper, NullableInteger& value);

    [[nodiscard]] NullableInteger Unwrap() const noexcept { return fInteger; }

    [[nodiscard]] TPureHash Hash() const override { return NormalizedHash(fInteger); }
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    using TPureObject::IsEqual;
    // The decimal number.
    [[nodiscard]] QString Info() const override { return QString::number(fInteger); }
    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skScalar; }

private:
    const NullableInteger fInteger;
};

using YPureInteger = TRef<TPureInteger>;

// The number of a wrapper, the null value for null.
[[nodiscard]] NullableInteger UnwrapInteger(const TPureObject* wrapper);
[[nodiscard]] inline NullableInteger UnwrapInteger(const YPureInteger& wrapper) {
    return UnwrapInteger(wrapper.get());
}
