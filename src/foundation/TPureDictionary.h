#pragma once

#include "PureComparison.h"
#include "TPureDictionaryBucketList.h"
#include "TPurePairEnumerator.h"
#include "TPureStorable.h"

// What Changed reports: a pair added or a pair removed. A replacement is the removal of the
// old pair, then the addition of the new one.
enum TPureDictionaryChange { dcAdded = 0, dcRemoved = 1 };

class TPureDictionary;

// The end of a walk over a dictionary.
struct TPureDictionaryEnd {};

// A position in a dictionary that holds the pair it stands on. Moving on continues from the
// position in the dictionary's current buckets, so changing the dictionary while walking
// never reads outside it (pairs moved by the change may be skipped or met again).
template <class Projection>
class TPureDictionaryIterator {
public:
    explicit TPureDictionaryIterator(const TPureDictionary& dictionary)
        : fDictionary(&dictionary) {
        Settle();
    }
    decltype(auto) operator*() const { return Projection()(fPair); }
    TPureDictionaryIterator& operator++() {
        ++fSlot;
        Settle();
        return *this;
    }
    bool operator==(TPureDictionaryEnd) const noexcept { return !fPair; }

private:
    void Settle();

    const TPureDictionary* fDictionary;
    int fBucket = 0;
    int fSlot = 0;
    YPurePair fPair;
};

struct TPureDictionaryPairs {
    const YPurePair& operator()(const YPurePair& pair) const noexcept { return pair; }
};

// A hash map from object keys to object values with a pluggable key comparator, a bucket
// count that changes only on request, and an implicit value that stands for every absent key:
// reading an absent key gives it, and writing it (or null) removes the key, so the dictionary
// never stores it.
//
// Enumeration goes bucket by bucket and, within a bucket, in insertion order: the order
// follows from the key hashes, not from insertion or sorting.
//
// Not synchronised: one thread at a time, except that a frozen dictionary may be read by several.
class TPureDictionary : public TPureStorable {
public:
    static constexpr int kDefaultBucketCount = 16;

    // A null comparator means the shared default comparator (the keys' own equality and hash).
    explicit TPureDictionary(int bucketCount = kDefaultBucketCount, YPureObject implicitValue = {},
                             YPureHashEqualityComparator keyComparator = {});

    // Live enumerators; an empty dictionary gives the shared empty enumerators.
    [[nodiscard]] YPureEnumerator KeyEnumerator() const;
    [[nodiscard]] YPureEnumerator ValueEnumerator() const;
    [[nodiscard]] YPurePairEnumerator PairEnumerator() const;

    [[nodiscard]] bool IsEmpty() const noexcept { return fCount == 0; }
    [[nodiscard]] bool IsNotEmpty() const noexcept { return fCount != 0; }
    [[nodiscard]] bool IsFrozen() const noexcept { return fIsFrozen; }
    [[nodiscard]] int Count() const noexcept { return fCount; }
    [[nodiscard]] int BucketCount() const noexcept { return fBuckets->BucketCount(); }
    [[nodiscard]] const YPureObject& ImplicitValue() const noexcept { return fImplicitValue; }
    [[nodiscard]] const YPureHashEqualityComparator& KeyComparator() const noexcept { return fKeyComparator; }
    [[nodiscard]] const TPureDictionaryBucketList& Buckets() const noexcept { return *fBuckets; }

    // The key's value, or the implicit value when the key is absent. A null key raises.
    [[nodiscard]] YPureObject Value(const YPureObject& key) const;
    // Stores the pair (key, value); a null value or one equal to the implicit value removes the key.
    void SetValue(const YPureObject& key, YPureObject value);
    // The stored pair of the key, or null.
    [[nodiscard]] YPurePair FindPair(const YPureObject& key) const;
    // Returns the removed pair, or null when the key was absent.
    YPurePair Remove(const YPureObject& key);
    void RemoveAll();
    // Writes each pair of other in other's enumeration order.
    void InsertPairsFrom(const TPureDictionary& other);
    // Below 1 counts as 1; the pairs are written again into the new buckets.
    void ChangeBucketCount(int bucketCount);

    // Makes the dictionary immutable for good; freezing a frozen dictionary is an error.
    TRef<const TPureDictionary> Freeze();
    // Empty, of the same class, bucket count, implicit value and key comparator.
    [[nodiscard]] TRef<TPureDictionary> EmptyCopy() const;
    // The same keys and values.
    [[nodiscard]] TRef<TPureDictionary> ShallowMutableCopy() const;
    // Copies of every key and value (both must be copyable).
    [[nodiscard]] TRef<TPureDictionary> MutableCopy() const;
    // The dictionary itself when frozen, else a frozen MutableCopy.
    [[nodiscard]] TRef<const TPureDictionary> FrozenCopy() const;

    // "{count: first ten pairs, ...}", "{}" when empty.
    [[nodiscard]] QString Info() const override;
    [[nodiscard]] QString InfoDetails() const override;
    // Another dictionary with the same count that holds, for each of its pairs, an equal pair.
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    using TPureObject::IsEqual;
    [[nodiscard]] TPureHash Hash() const override { return NormalizedHash(fCount); }
    [[nodiscard]] TPureStorableKind StorableKind() const override { return skKeyed; }

    // Range-for over the pairs in enumeration order.
    [[nodiscard]] TPureDictionaryIterator<TPureDictionaryPairs> begin() const {
        return TPureDictionaryIterator<TPureDictionaryPairs>(*this);
    }
    [[nodiscard]] TPureDictionaryEnd end() const noexcept { return {}; }

protected:
    // Called after each change.
    virtual void Changed(TPureDictionaryChange action, const YPurePair& pair);
    // The virtual constructor of copies: an empty instance of the receiver's own class with
    // these settings. Every descendant overrides it.
    [[nodiscard]] virtual TRef<TPureDictionary>
    NewEmpty(int bucketCount, const YPureObject& implicitValue,
             const YPureHashEqualityComparator& keyComparator) const;

    // Raises the frozen-modification error.
    void CheckModifiable() const;
    template <class D>
    [[nodiscard]] static TRef<D> As(const TRef<TPureDictionary>& dictionary) {
        return TRef<D>(dictionary->template GetHidden<D>());
    }
    template <class D>
    [[nodiscard]] static TRef<const D> As(const TRef<const TPureDictionary>& dictionary) {
        return TRef<const D>(dictionary->template GetHidden<D>());
    }

private:
    struct TLocation {
        TPureHash hash;
        int bucket;
        int slot;
    };
    // The key's hash, bucket and slot (-1 when absent); a null key raises.
    [[nodiscard]] TLocation Locate(const YPureObject& key) const;
    [[nodiscard]] std::vector<YPurePair> Pairs() const;

    YPureDictionaryBucketList fBuckets;
    const YPureHashEqualityComparator fKeyComparator;
    const YPureObject fImplicitValue;
    int fCount = 0;
    bool fIsFrozen = false;
};

using YPureDictionary = TRef<TPureDictionary>;
using YPureImmutableDictionary = TRef<const TPureDictionary>;

template <class Projection>
void TPureDictionaryIterator<Projection>::Settle() {
    fPair = YPurePair(const_cast<TPurePair*>(fDictionary->Buckets().Seek(fBucket, fSlot)));
}
