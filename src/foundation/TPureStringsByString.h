#pragma once

#include "PureGlobals.h"
#include "TPureDictionaryByString.h"

// A key text with its value text, as range-for over TPureStringsByString gives them.
struct TPureKeyedString {
    NullableString key;
    NullableString value;
};

// A dictionary from strings to strings that also fills templates (Complete). Values are given
// and taken as texts: an absent key reads as the implicit value's text, or as the null marker
// when there is no implicit value; writing the null marker or the implicit value's text
// removes the key.
class TPureStringsByString : public TPureDictionaryByString, public TPureCopyable {
public:
    // Case-sensitive keys, no implicit value.
    TPureStringsByString() = default;
    // Keys compared by StringComparator(mode); the null marker means no implicit value.
    explicit TPureStringsByString(TPureStringCompareMode mode,
                                  const NullableString& implicitValue = PureNullString());
    TPureStringsByString(int bucketCount, YPureObject implicitValue,
                         YPureHashEqualityComparator keyComparator)
        : TPureDictionaryByString(bucketCount, std::move(implicitValue), std::move(keyComparator)) {}

    // Case-sensitive keys (the default comparator) with an implicit value.
    [[nodiscard]] static TRef<TPureStringsByString>
    CreateWithImplicitValue(const NullableString& implicitValue);

    [[nodiscard]] NullableString Value(const NullableString& key) const {
        return UnwrapString(TPureDictionaryByString::Value(key).get());
    }
    void SetValue(const NullableString& key, const NullableString& value) {
        TPureDictionaryByString::SetValue(key, TPureString::Wrap(value));
    }

    // Fills a template: keyPrefix key keyPostfix gives the key's Value; a doubled prefix or
    // postfix gives one such character; a lone postfix is dropped; a prefix without a postfix
    // after it drops the rest of the template.
    [[nodiscard]] QString Complete(QStringView text, QChar keyPrefix, QChar keyPostfix) const;

    // The dictionary itself when frozen (it cannot change), else a MutableCopy.
    [[nodiscard]] YPureCopyable Copy() const override;
    TRef<const TPureStringsByString> Freeze() { return As<TPureStringsByString>(TPureDictionary::Freeze()); }
    [[nodiscard]] TRef<TPureStringsByString> EmptyCopy() const {
        return As<TPureStringsByString>(TPureDictionary::EmptyCopy());
    }
    [[nodiscard]] TRef<TPureStringsByString> ShallowMutableCopy() const {
        return As<TPureStringsByString>(TPureDictionary::ShallowMutableCopy());
    }
    [[nodiscard]] TRef<TPureStringsByString> MutableCopy() const {
        return As<TPureStringsByString>(TPureDictionary::MutableCopy());
    }
    [[nodiscard]] TRef<const TPureStringsByString> FrozenCopy() const {
        return As<TPureStringsByString>(TPureDictionary::FrozenCopy());
    }

    struct TKeyedStrings {
        TPureKeyedString operator()(const YPurePair& pair) const {
            return {UnwrapString(pair->Key().get()), UnwrapString(pair->Value().get())};
        }
    };
    // Range-for over (key text, value text) in enumeration order.
    [[nodiscard]] TPureDictionaryIterator<TKeyedStrings> begin() const {
        return TPureDictionaryIterator<TKeyedStrings>(*this);
    }
    [[nodiscard]] TPureDictionaryEnd end() const noexcept { return {}; }

protected:
    [[nodiscard]] TRef<TPureDictionary>
    NewEmpty(int bucketCount, const YPureObject& implicitValue,
             const YPureHashEqualityComparator& keyComparator) const override;
};

using YPureStringsByString = TRef<TPureStringsByString>;
using YPureImmutableStringsByString = TRef<const TPureStringsByString>;
