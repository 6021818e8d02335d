#pragma once

#include "TPureEnumerator.h"
#include "TPurePair.h"

// An enumerator whose items are pairs, with forms that deliver key and value at once. Each
// of the two is asked for a class or interface, or handed to an unwrapping method; after the
// end both become null (or their null markers). The reported index counts delivered pairs.
class TPurePairEnumerator : public TPureEnumerator {
public:
    TPurePairEnumerator() = default;

    template <class K, class V>
    bool Next(TRef<K>& key, TRef<V>& value) {
        return StepPair([&](const TPureObject* k) { key = Supported<K>(k); },
                        [&](const TPureObject* v) { value = Supported<V>(v); });
    }
    template <class K, class VV>
    bool Next(TRef<K>& key, VV& value, TPureUnwrapping<VV> valueUnwrapping) {
        return StepPair([&](const TPureObject* k) { key = Supported<K>(k); },
                        [&](const TPureObject* v) { valueUnwrapping(v, value); });
    }
    template <class KV, class V>
    bool Next(KV& key, TPureUnwrapping<KV> keyUnwrapping, TRef<V>& value) {
        return StepPair([&](const TPureObject* k) { keyUnwrapping(k, key); },
                        [&](const TPureObject* v) { value = Supported<V>(v); });
    }
    template <class KV, class VV>
    bool Next(KV& key, TPureUnwrapping<KV> keyUnwrapping, VV& value, TPureUnwrapping<VV> valueUnwrapping) {
        return StepPair([&](const TPureObject* k) { keyUnwrapping(k, key); },
                        [&](const TPureObject* v) { valueUnwrapping(v, value); });
    }
    using TPureEnumerator::Next;

protected:
    using TPureEnumerator::TPureEnumerator;

    template <class TakeKey, class TakeValue>
    bool StepPair(TakeKey takeKey, TakeValue takeValue) {
        int index;
        return Step(
            [&](const TPureObject* item) {
                const TRef<TPurePair> pair = Supported<TPurePair>(item);
                takeKey(pair ? pair->Key().get() : nullptr);
                takeValue(pair ? pair->Value().get() : nullptr);
            },
            index);
    }
};

using YPurePairEnumerator = TRef<TPurePairEnumerator>;

// The pair enumerator without items, shared by every empty dictionary.
[[nodiscard]] YPurePairEnumerator PureEmptyPairEnumerator();
