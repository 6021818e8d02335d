/*
 * Keeps a dictionary's pairs in a fixed number of buckets. BucketOf picks a bucket from a key
 * hash, and Find looks up a slot in it. Append, Replace, Erase and Drop change a bucket; Seek
 * walks all buckets in order. A bucket of up to kScanLimit pairs is searched by a plain scan. Past
 * that, Compact builds an open-addressing index over the slots, and IndexSlot and Erase keep that
 * index in step with each change.
 */
#include "TPureDictionaryBucketList.h"

#include "PureFormat.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

namespace {

// Buckets up to this size are searched by a scan over their stored hashes.
constexpr std::size_t kScanLimit = 16;

// Mixes the hash with a fixed 32-bit multiplier before it is masked to an index position, so that
// close hashes do not probe neighbouring entries.
std::uint32_t Spread(TPureHash hash) {
    return std::uint32_t(hash) * 0x9E3779B1u;
}

} // namespace

TPureDictionaryBucketList::TPureDictionaryBucketList(int bucketCount)
    : fBuckets(std::size_t(std::max(bucketCount, 1))) {}

int TPureDictionaryBucketList::BucketOf(TPureHash hash) const noexcept {
    // abs folds negative hashes onto positive ones. Example: hash 10 with 16 buckets gives product
    // 6.180339887, fraction 0.180339887, then 2.885, so bucket 2.
    const double product = std::abs(double(hash) * 0.6180339887);
    const double fraction = product - std::floor(product);
    // The min keeps a fraction that rounds up to the bucket count inside the last bucket.
    return std::min(int(fraction * BucketCount()), BucketCount() - 1);
}

int TPureDictionaryBucketList::Find(int bucketIndex, TPureHash hash, const TPureObject* key,
                                    const TPureEqualityComparator& comparator) const {
    const TBucket& bucket = fBuckets[std::size_t(bucketIndex)];
    const auto matches = [&](std::size_t slot) {
        // Stored hashes are compared first so the comparator runs only on likely matches; a null
        // slot is a removed pair and never matches.
        return bucket.hashes[slot] == hash && bucket.pairs[slot] &&
               comparator.AreEqual(bucket.pairs[slot]->Key().get(), key);
    };
    if (bucket.index.empty()) {
        for (std::size_t slot = 0; slot < bucket.pairs.size(); ++slot) {
            if (matches(slot))
                return int(slot);
        }
        return -1;
    }
    const std::size_t mask = bucket.index.size() - 1;
    // Linear probing from the spread hash. The loop always ends, because the index is kept at most
    // half full and so holds a free (0) entry; removed (-1) entries are stepped over.
    for (std::size_t i = Spread(hash) & mask;; i = (i + 1) & mask) {
        const std::int32_t entry = bucket.index[i];
        if (entry == 0)
            return -1;
        if (entry > 0 && matches(std::size_t(entry - 1)))
            return entry - 1;
    }
}

const TPurePair* TPureDictionaryBucketList::Seek(int& bucket, int& slot) const {
    for (; bucket < BucketCount(); ++bucket, slot = 0) {
        const std::vector<YPurePair>& pairs = fBuckets[std::size_t(bucket)].pairs;
        // A slot past the bucket's end moves the walk to the next bucket, and a bucket index past
        // the count ends it, so positions left behind by removals or a smaller bucket list stay
        // valid.
        for (slot = std::max(slot, 0); slot < int(pairs.size()); ++slot) {
            if (const TPurePair* pair = pairs[std::size_t(slot)].get())
                return pair;
        }
    }
    return nullptr;
}

void TPureDictionaryBucketList::IndexSlot(TBucket& bucket, int slot) {
    const std::size_t mask = bucket.index.size() - 1;
    std::size_t i = Spread(bucket.hashes[std::size_t(slot)]) & mask;
    // Skips live entries and takes the first removed or free one; only a free entry raises
    // indexUsed, so indexUsed counts live and removed entries together.
    while (bucket.index[i] > 0)
        i = (i + 1) & mask;
    if (bucket.index[i] == 0)
        ++bucket.indexUsed;
    bucket.index[i] = slot + 1;
}

void TPureDictionaryBucketList::Compact(TBucket& bucket) {
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < bucket.pairs.size(); ++slot) {
        if (!bucket.pairs[slot])
            continue;
        // Moves the live pairs forward in their order, so compaction never changes the enumeration
        // order.
        bucket.pairs[kept] = std::move(bucket.pairs[slot]);
        bucket.hashes[kept] = bucket.hashes[slot];
        ++kept;
    }
    bucket.pairs.resize(kept);
    bucket.hashes.resize(kept);
    bucket.index.clear();
    bucket.indexUsed = 0;
    if (kept <= kScanLimit)
        return;
    // The index size is the smallest power of two from 64 upward that is at least 2 * kept + 2, so
    // the mask works. Example: 17 pairs need 36 and get 64; 40 pairs need 82 and get 128.
    std::size_t size = 64;
    while (size < 2 * kept + 2)
        size *= 2;
    bucket.index.assign(size, 0);
    for (int slot = 0; slot < int(kept); ++slot)
        IndexSlot(bucket, slot);
}

// The 17th pair of a scanned bucket makes Compact build its first index. In an indexed bucket,
// Compact runs instead of IndexSlot when one more entry would pass half the index; the rebuild
// covers the new pair too.
void TPureDictionaryBucketList::Append(int bucketIndex, TPureHash hash, YPurePair pair) {
    TBucket& bucket = fBuckets[std::size_t(bucketIndex)];
    bucket.created = true;
    bucket.pairs.push_back(std::move(pair));
    bucket.hashes.push_back(hash);
    ++bucket.count;
    // The index stays at most half full, removed entries included, so probes stay short.
    if (bucket.index.empty() ? bucket.pairs.size() > kScanLimit
                             : 2 * std::size_t(bucket.indexUsed + 1) > bucket.index.size())
        Compact(bucket);
    else if (!bucket.index.empty())
        IndexSlot(bucket, int(bucket.pairs.size()) - 1);
}

YPurePair TPureDictionaryBucketList::Replace(int bucket, int slot, YPurePair pair) {
    // The stored hash and the index entry stay as they were, so the new pair's key must hash like
    // the old one's.
    return std::exchange(fBuckets[std::size_t(bucket)].pairs[std::size_t(slot)], std::move(pair));
}

YPurePair TPureDictionaryBucketList::Erase(int bucketIndex, int slot) {
    TBucket& bucket = fBuckets[std::size_t(bucketIndex)];
    YPurePair removed = std::move(bucket.pairs[std::size_t(slot)]);
    --bucket.count;
    if (bucket.index.empty()) {
        // A small bucket closes the gap at once.
        bucket.pairs.erase(bucket.pairs.begin() + slot);
        bucket.hashes.erase(bucket.hashes.begin() + slot);
        return removed;
    }
    const std::size_t mask = bucket.index.size() - 1;
    std::size_t i = Spread(bucket.hashes[std::size_t(slot)]) & mask;
    // The index entry for this slot must exist; the probe follows the same path IndexSlot took.
    while (bucket.index[i] != slot + 1)
        i = (i + 1) & mask;
    bucket.index[i] = -1;
    // A large bucket leaves the slot empty until the empty slots outnumber the pairs.
    if (bucket.pairs.size() - std::size_t(bucket.count) >
        std::max<std::size_t>(std::size_t(bucket.count), kScanLimit))
        Compact(bucket);
    return removed;
}

std::vector<YPurePair> TPureDictionaryBucketList::Drop(int bucketIndex) {
    TBucket& bucket = fBuckets[std::size_t(bucketIndex)];
    std::vector<YPurePair> pairs;
    pairs.reserve(std::size_t(bucket.count));
    for (YPurePair& pair : bucket.pairs) {
        if (pair)
            pairs.push_back(std::move(pair));
    }
    // Resetting to a default bucket also clears created and drops the index.
    bucket = TBucket();
    return pairs;
}

QString TPureDictionaryBucketList::Info() const {
    QStringList counts;
    counts.reserve(qsizetype(fBuckets.size()));
    for (const TBucket& bucket : fBuckets)
        counts.append(QString::number(bucket.count));
    return FormatWithObjects(u"(%d: %s)", BucketCount(), counts.join(u','));
}
