/*
 * Reads the dictionary live through the bucket list's Seek, keeping its own bucket and slot
 * position between calls.
 */
#include "TPureDictionaryEnumerator.h"

#include "TPureDictionary.h"

// The dictionary is passed to the base as the container, which keeps it alive; indexes count from
// 0 by 1.
TPureDictionaryEnumerator::TPureDictionaryEnumerator(const TPureDictionary& dictionary, TItemKind kind)
    : TPurePairEnumerator(YPureObject(const_cast<TPureDictionary*>(&dictionary)), 0, 1)
    , fDictionary(&dictionary)
    , fKind(kind) {}

bool TPureDictionaryEnumerator::Peek(YPureObject& item) {
    // Seek moves fBucket and fSlot onto the pair it finds, so Advance only has to step past that
    // slot.
    const TPurePair* pair = fDictionary->Buckets().Seek(fBucket, fSlot);
    if (!pair)
        return false;
    switch (fKind) {
    case ikKey:
        item = pair->Key();
        break;
    case ikValue:
        item = pair->Value();
        break;
    case ikPair:
        item = YPureObject(const_cast<TPurePair*>(pair));
        break;
    }
    return true;
}

void TPureDictionaryEnumerator::Advance() {
    ++fSlot;
    TPurePairEnumerator::Advance();
}
