#pragma once

#include "PureNullable.h"
#include "TPureDictionary.h"
#include "TPureString.h"

// A key text with its value object, as range-for over a string-keyed dictionary gives them.
struct TPureKeyedObject {
    NullableString key;
    YPureObject value;
};

// A dictionary with string keys (TPureString objects). Keys given as texts are wrapped on each
// call, the null marker standing for a null key. Case-insensitive keys come from the key
// comparator StringComparator(cmCaseInsensitive); the default comparator is case-sensitive.
class TPureDictionaryByString : public TPureDictionary {
public:
    using TPureDictionary::TPureDictionary;

    [[nodiscard]] YPureObject Value(const NullableString& key) const {
        return TPureDictionary::Value(Key(key));
    }
    void SetValue(const NullableString& key, YPureObject value) {
        TPureDictionary::SetValue(Key(key), std::move(value));
    }
    YPurePair Remove(const NullableString& key) { return TPureDictionary::Remove(Key(key)); }
    [[nodiscard]] YPurePair FindPair(const NullableString& key) const {
        return TPureDictionary::FindPair(Key(key));
    }
    using TPureDictionary::FindPair;
    using TPureDictionary::Remove;
    using TPureDictionary::SetValue;
    using TPureDictionary::Value;

    // The key as it is stored: with a case-insensitive comparator, the form in which it was
    // last written. The null marker for an absent key.
    [[nodiscard]] NullableString StoredKey(const NullableString& key) const;

    TRef<const TPureDictionaryByString> Freeze() {
        return As<TPureDictionaryByString>(TPureDictionary::Freeze());
    }
    [[nodiscard]] TRef<TPureDictionaryByString> EmptyCopy() const {
        return As<TPureDictionaryByString>(TPureDictionary::EmptyCopy());
    }
    [[nodiscard]] TRef<TPureDictionaryByString> ShallowMutableCopy() const {
        return As<TPureDictionaryByString>(TPureDictionary::ShallowMutableCopy());
    }
    [[nodiscard]] TRef<TPureDictionaryByString> MutableCopy() const {
        return As<TPureDictionaryByString>(TPureDictionary::MutableCopy());
    }
    [[nodiscard]] TRef<const TPureDictionaryByString> FrozenCopy() const {
        return As<TPureDictionaryByString>(TPureDictionary::FrozenCopy());
    }

    [[nodiscard]] TPureStorableKind StorableKind() const override { return skNamed; }

    struct TKeyedObjects {
        TPureKeyedObject operator()(const YPurePair& pair) const {
            return {UnwrapString(pair->Key().get()), pair->Value()};
        }
    };
    // Range-for over (key text, value) in enumeration order.
    [[nodiscard]] TPureDictionaryIterator<TKeyedObjects> begin() const {
        return TPureDictionaryIterator<TKeyedObjects>(*this);
    }
    [[nodiscard]] TPureDictionaryEnd end() const noexcept { return {}; }

protected:
    [[nodiscard]] TRef<TPureDictionary>
    NewEmpty(int bucketCount, const YPureObject& implicitValue,
             const YPureHashEqualityComparator& keyComparator) const override;

    [[nodiscard]] static YPureObject Key(const NullableString& key) { return TPureString::Wrap(key); }
};

using YPureDictionaryByString = TRef<TPureDictionaryByString>;
using YPureImmutableDictionaryByString = TRef<const TPureDictionaryByString>;
