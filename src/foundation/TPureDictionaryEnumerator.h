#pragma once

#include "TPurePairEnumerator.h"

class TPureDictionary;

// Walks a dictionary's keys, values or pairs bucket by bucket, reading the dictionary live.
// The reported index counts delivered items from 0.
class TPureDictionaryEnumerator final : public TPurePairEnumerator {
public:
    enum TItemKind { ikKey, ikValue, ikPair };

    TPureDictionaryEnumerator(const TPureDictionary& dictionary, TItemKind kind);

protected:
    bool Peek(YPureObject& item) override;
    void Advance() override;

private:
    // The container reference keeps the dictionary alive.
    const TPureDictionary* const fDictionary;
    const TItemKind fKind;
    int fBucket = 0;
    int fSlot = 0;
};
