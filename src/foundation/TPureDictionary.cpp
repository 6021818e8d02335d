/*
 * Implements a hash dictionary over a bucket list. Locate hashes a key with the key comparator,
 * picks its bucket and finds its slot, and every lookup and change starts from that location.
 * Storing the implicit value is the same as removing the key, so only pairs with other values are
 * kept, and Value returns the implicit value for absent keys. Each modification first checks the
 * frozen flag and reports added or removed pairs through the Changed hook. Copies are built
 * through NewEmpty so that descendants keep their class.
 */
#include "TPureDictionary.h"

#include "EPureException.h"
#include "PureGlobals.h"
#include "TPureDefaultComparator.h"
#include "TPureDictionaryEnumerator.h"

#include <QStringList>

TPureDictionary::TPureDictionary(int bucketCount, YPureObject implicitValue,
                                 YPureHashEqualityComparator keyComparator)
    : fBuckets(PureNew<TPureDictionaryBucketList>(bucketCount))
    , fKeyComparator(keyComparator ? std::move(keyComparator) : PureDefaultComparator())
    , fImplicitValue(std::move(implicitValue)) {}

void TPureDictionary::CheckModifiable() const {
    if (fIsFrozen)
        throw EPureError(u"Modification frozen %s%o.", ClassName(), this);
}

TPureDictionary::TLocation TPureDictionary::Locate(const YPureObject& key) const {
    if (!key)
        throw EPureError(u"Key cannot be nil when accessing dictionary %s%o.", ClassName(), this);
    const TPureHash hash = fKeyComparator->HashOf(key.get());
    const int bucket = fBuckets->BucketOf(hash);
    // slot is negative when the key is absent; hash and bucket are still returned so that SetValue
    // can append there.
    return {hash, bucket, fBuckets->Find(bucket, hash, key.get(), *fKeyComparator)};
}

YPureObject TPureDictionary::Value(const YPureObject& key) const {
    const TLocation location = Locate(key);
    if (location.slot < 0)
        return fImplicitValue;
    return fBuckets->PairAt(location.bucket, location.slot)->Value();
}

YPurePair TPureDictionary::FindPair(const YPureObject& key) const {
    const TLocation location = Locate(key);
    if (location.slot < 0)
        return nullptr;
    return fBuckets->PairAt(location.bucket, location.slot);
}

void TPureDictionary::SetValue(const YPureObject& key, YPureObject value) {
    CheckModifiable();
    const TLocation location = Locate(key);
    // A value equal to the implicit value is dropped, so the call erases the key's pair instead of
    // storing one, and an absent key stays absent.
    if (ObjectsAreEqual(value, fImplicitValue))
        value.reset();
    fBuckets->Create(location.bucket);
    if (value) {
        auto pair = PureNew<TPurePair>(key, std::move(value));
        if (location.slot < 0) {
            fBuckets->Append(location.bucket, location.hash, pair);
            ++fCount;
        } else {
            // A replacement reports the old pair removed and then the new pair added, and fCount
            // stays the same.
            Changed(dcRemoved, fBuckets->Replace(location.bucket, location.slot, pair));
        }
        Changed(dcAdded, pair);
    } else if (location.slot >= 0) {
        const YPurePair removed = fBuckets->Erase(location.bucket, location.slot);
        --fCount;
        Changed(dcRemoved, removed);
    }
}

YPurePair TPureDictionary::Remove(const YPureObject& key) {
    CheckModifiable();
    // The pair is looked up first so that it can be returned after SetValue with null erases it;
    // an absent key returns null and changes nothing.
    YPurePair pair = FindPair(key);
    if (pair)
        SetValue(key, nullptr);
    return pair;
}

void TPureDictionary::RemoveAll() {
    CheckModifiable();
    for (int bucket = 0; bucket < BucketCount(); ++bucket) {
        if (!fBuckets->IsCreated(bucket))
            continue;
        // Drop empties the bucket and returns its pairs, which are then reported removed from last
        // to first.
        std::vector<YPurePair> pairs = fBuckets->Drop(bucket);
        fCount -= int(pairs.size());
        for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
            Changed(dcRemoved, *pair);
    }
}

std::vector<YPurePair> TPureDictionary::Pairs() const {
    std::vector<YPurePair> pairs;
    pairs.reserve(std::size_t(fCount));
    for (const YPurePair& pair : *this)
        pairs.push_back(pair);
    return pairs;
}

void TPureDictionary::InsertPairsFrom(const TPureDictionary& other) {
    CheckModifiable();
    // A snapshot, so that inserting a dictionary into itself ends.
    for (const YPurePair& pair : other.Pairs())
        SetValue(pair->Key(), pair->Value());
}

void TPureDictionary::ChangeBucketCount(int bucketCount) {
    CheckModifiable();
    // Counts below 1 become 1, and an unchanged count returns without rebuilding.
    bucketCount = std::max(bucketCount, 1);
    if (bucketCount == BucketCount())
        return;
    // The pairs are snapshotted before the bucket list is replaced. fCount is reset so that
    // reinsertion through SetValue counts them again, which also reports each one as added.
    const std::vector<YPurePair> pairs = Pairs();
    fBuckets = PureNew<TPureDictionaryBucketList>(bucketCount);
    fCount = 0;
    for (const YPurePair& pair : pairs)
        SetValue(pair->Key(), pair->Value());
}

YPureEnumerator TPureDictionary::KeyEnumerator() const {
    // An empty dictionary gets the shared empty enumerator instead of a new one.
    if (IsEmpty())
        return PureEmptyEnumerator();
    return PureNew<TPureDictionaryEnumerator>(*this, TPureDictionaryEnumerator::ikKey);
}

YPureEnumerator TPureDictionary::ValueEnumerator() const {
    if (IsEmpty())
        return PureEmptyEnumerator();
    return PureNew<TPureDictionaryEnumerator>(*this, TPureDictionaryEnumerator::ikValue);
}

YPurePairEnumerator TPureDictionary::PairEnumerator() const {
    if (IsEmpty())
        return PureEmptyPairEnumerator();
    return PureNew<TPureDictionaryEnumerator>(*this, TPureDictionaryEnumerator::ikPair);
}

TRef<const TPureDictionary> TPureDictionary::Freeze() {
    CheckModifiable();
    fIsFrozen = true;
    return TRef<const TPureDictionary>(this);
}

TRef<TPureDictionary> TPureDictionary::NewEmpty(int bucketCount, const YPureObject& implicitValue,
                                                const YPureHashEqualityComparator& keyComparator) const {
    return PureNew<TPureDictionary>(bucketCount, implicitValue, keyComparator);
}

TRef<TPureDictionary> TPureDictionary::EmptyCopy() const {
    TRef<TPureDictionary> copy = NewEmpty(BucketCount(), fImplicitValue, fKeyComparator);
    // A descendant that forgot to override NewEmpty would copy itself as another class.
    const TPureDictionary& made = *copy;
    PURE_ASSERT(typeid(made) == typeid(*this));
    return copy;
}

TRef<TPureDictionary> TPureDictionary::ShallowMutableCopy() const {
    TRef<TPureDictionary> copy = EmptyCopy();
    copy->InsertPairsFrom(*this);
    return copy;
}

TRef<TPureDictionary> TPureDictionary::MutableCopy() const {
    TRef<TPureDictionary> copy = EmptyCopy();
    for (const YPurePair& pair : *this) {
        // Each key and value goes through CopyOf, whereas ShallowMutableCopy inserts the same
        // objects.
        copy->SetValue(CopyOf(pair->Key()->GetSupported<TPureCopyable>()),
                       CopyOf(pair->Value()->GetSupported<TPureCopyable>()));
    }
    return copy;
}

TRef<const TPureDictionary> TPureDictionary::FrozenCopy() const {
    // A frozen dictionary is its own frozen copy; otherwise a mutable copy is made and then
    // frozen.
    if (fIsFrozen)
        return TRef<const TPureDictionary>(this);
    return MutableCopy()->Freeze();
}

// The base class ignores changes; descendants can override this to observe each added or removed
// pair.
void TPureDictionary::Changed(TPureDictionaryChange, const YPurePair&) {}

QString TPureDictionary::Info() const {
    if (IsEmpty())
        return QStringLiteral("{}");
    // Example: three pairs give "{3: " followed by their Info texts joined by commas and "}".
    return FormatWithObjects(u"{%d: %s}", fCount, InfoDetails());
}

QString TPureDictionary::InfoDetails() const {
    constexpr int kShown = 10;
    QStringList texts;
    for (const YPurePair& pair : *this) {
        // At most ten pairs are listed. An eleventh pair makes "..." the last entry and ends the
        // loop, so exactly ten pairs show no "...".
        if (texts.size() == kShown) {
            texts.append(QStringLiteral("..."));
            break;
        }
        texts.append(pair->Info());
    }
    return texts.join(u", ");
}

bool TPureDictionary::IsEqual(const TPureObject* other) const {
    const auto* dictionary = dynamic_cast<const TPureDictionary*>(other);
    // Equal only to a TPureDictionary with the same count in which every pair has a pair under the
    // same key here that IsEqual accepts. Implicit values and comparators are not compared.
    if (!dictionary || dictionary->Count() != fCount)
        return false;
    for (const YPurePair& pair : *dictionary) {
        const YPurePair own = FindPair(pair->Key());
        if (!own || !own->IsEqual(pair))
            return false;
    }
    return true;
}
