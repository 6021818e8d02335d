#pragma once

#include "PureComparison.h"
#include "TPurePair.h"

#include <cstdint>
#include <vector>

// The buckets of a dictionary. A key's bucket comes from its hash by multiplicative hashing;
// within a bucket the pairs keep their insertion order, which decides the enumeration order.
//
// The bucket count only changes on request, so a bucket can grow large: each bucket past a
// few pairs keeps an index from key hashes to its slots, and a removal leaves an empty slot
// that is compacted away later. Finding, adding, replacing and removing a pair therefore take
// constant time on average however many pairs a bucket holds, and the order stays as if the
// pairs were kept in a plain list.
class TPureDictionaryBucketList final : public TPureObject {
public:
    explicit TPureDictionaryBucketList(int bucketCount);

    [[nodiscard]] int BucketCount() const noexcept { return int(fBuckets.size()); }
    // frac(|hash * 0.6180339887|) * BucketCount, rounded down.
    [[nodiscard]] int BucketOf(TPureHash hash) const noexcept;
    [[nodiscard]] bool IsCreated(int bucket) const { return fBuckets[std::size_t(bucket)].created; }
    // The number of pairs in a bucket (0 for a bucket not created yet).
    [[nodiscard]] int PairCount(int bucket) const { return fBuckets[std::size_t(bucket)].count; }

    // The slot of the pair whose key the comparator finds equal to key, or -1.
    [[nodiscard]] int Find(int bucket, TPureHash hash, const TPureObject* key,
                           const TPureEqualityComparator& comparator) const;
    [[nodiscard]] const YPurePair& PairAt(int bucket, int slot) const {
        return fBuckets[std::size_t(bucket)].pairs[std::size_t(slot)];
    }
    // The first pair at or after the position, moving the position onto it; null at the end.
    // Positions left behind by changes are handled: the walk never reads outside the buckets.
    [[nodiscard]] const TPurePair* Seek(int& bucket, int& slot) const;

    void Create(int bucket) { fBuckets[std::size_t(bucket)].created = true; }
    void Append(int bucket, TPureHash hash, YPurePair pair);
    // Returns the pair replaced.
    YPurePair Replace(int bucket, int slot, YPurePair pair);
    // Returns the pair removed.
    YPurePair Erase(int bucket, int slot);
    // Forgets the bucket's pairs and the bucket itself (it is not created any more); returns
    // its pairs in insertion order.
    std::vector<YPurePair> Drop(int bucket);

    // "(bucket count: pair counts joined by ",")".
    [[nodiscard]] QString Info() const override;

private:
    struct TBucket {
        // Insertion order; a null slot is a removed pair waiting for compaction.
        std::vector<YPurePair> pairs;
        std::vector<TPureHash> hashes;
        // Open addressing over the slots (slot + 1; 0 free, -1 removed); only in large buckets.
        std::vector<std::int32_t> index;
        int indexUsed = 0;
        int count = 0;
        bool created = false;
    };
    // Drops the empty slots and rebuilds the index (none for a small bucket).
    static void Compact(TBucket& bucket);
    static void IndexSlot(TBucket& bucket, int slot);

    std::vector<TBucket> fBuckets;
};

using YPureDictionaryBucketList = TRef<TPureDictionaryBucketList>;
