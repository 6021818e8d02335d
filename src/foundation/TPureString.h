#pragma once

#include "PureComparison.h"
#include "PureGlobals.h"
#include "PureNullable.h"
#include "TPureStorable.h"

// An immutable string that can live in lists and dictionaries. Equality and hash are by
// value; the compare mode decides whether letter case counts.
class TPureString final : public TPureStorable, public TPureCopyable {
public:
    // The null marker cannot be wrapped: a missing string is a null reference.
    explicit TPureString(QString value);

    // Null for the null marker, else a new wrapper.
    [[nodiscard]] static TRef<TPureString> Wrap(const NullableString& value);
    // The unwrapping method of enumerators: the null marker for a null wrapper.
    static void Unwrapped(const TPureObject* wrapper, NullableString& value);

    [[nodiscard]] const QString& Unwrap() const noexcept { return fString; }

    [[nodiscard]] TPureHash Hash() const override { return Hash(cmCaseSensitive); }
    [[nodiscard]] TPureHash Hash(TPureStringCompareMode mode) const { return HashOf(fString, mode); }
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override {
        return IsEqual(other, cmCaseSensitive);
    }
    [[nodiscard]] bool IsEqual(const TPureObject* other, TPureStringCompareMode mode) const;
    using TPureObject::IsEqual;

    // "the text" in double quotes.
    [[nodiscard]] QString Info() const override;
    // Immutable: the copy is the string itself.
    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skScalar; }

    // The 31-bit hash of a text; case-insensitive hashes the lower-case form, so texts that
    // are equal under the mode hash alike.
    [[nodiscard]] static TPureHash HashOf(QStringView text, TPureStringCompareMode mode);
    // Exact, or equal lengths and equal characters after mapping each to lower case.
    [[nodiscard]] static bool TextsAreEqual(QStringView first, QStringView second,
                                            TPureStringCompareMode mode);

private:
    const QString fString;
};

using YPureString = TRef<TPureString>;

// The text of a wrapper, the null marker for null.
[[nodiscard]] NullableString UnwrapString(const TPureObject* wrapper);
[[nodiscard]] inline NullableString UnwrapString(const YPureString& wrapper) {
    return UnwrapString(wrapper.get());
}
