/*
 * Looks up string keys through the base dictionary and makes copies of this class, so copies keep
 * string keys.
 */
#include "TPureDictionaryByString.h"

// With a case-insensitive comparator the stored text can differ from the argument in case.
NullableString TPureDictionaryByString::StoredKey(const NullableString& key) const {
    const YPurePair pair = FindPair(key);
    return pair ? UnwrapString(pair->Key().get()) : PureNullString();
}

TRef<TPureDictionary>
TPureDictionaryByString::NewEmpty(int bucketCount, const YPureObject& implicitValue,
                                  const YPureHashEqualityComparator& keyComparator) const {
    return PureNew<TPureDictionaryByString>(bucketCount, implicitValue, keyComparator);
}
