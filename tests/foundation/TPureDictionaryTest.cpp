/*
 * Tests the hashed dictionary and its string-keyed variants by checking their observable state:
 * bucket counts and fill, iteration order, change notifications, implicit values, copies,
 * freezing, template completion and enumerators. Small local helpers recompute bucket placement
 * independently, capture exception messages and list keys in iteration order, so each test can
 * compare the dictionary with numbers worked out by hand. The last test drives the string
 * dictionary and a plain bucket model with the same random operations and requires both to agree
 * throughout.
 */
#include "TPureDictionary.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "TPureDictionaryByString.h"
#include "TPureInteger.h"
#include "TPureObjectList.h"
#include "TPureStringComparator.h"
#include "TPureStringsByString.h"

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the action and returns the message of an EPureException it throws, or an empty QString when
// it returns normally; exceptions of other types propagate to the test.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EPureException& error) {
        return error.Message();
    }
    return {};
}

// The bucket of a hash by the multiplicative formula, computed independently.
int BucketOf(TPureHash hash, int bucketCount) {
    double whole;
    // Takes the fractional part of |hash × 0.6180339887| and scales it to the bucket range, e.g.
    // hash 3 gives 1.854, fraction 0.854, times 16 is 13.66, so bucket 13.
    return int(std::modf(std::abs(hash * 0.6180339887), &whole) * bucketCount);
}

YPureInteger Int(int value) {
    return TPureInteger::Wrap(value);
}

// Joins each key's Info in the dictionary's iteration order, so string keys appear quoted.
QString KeysOf(const TPureDictionary& dictionary) {
    QStringList keys;
    for (const YPurePair& pair : dictionary)
        keys.append(pair->Key()->Info());
    return keys.join(u',');
}

// Records what Changed reports, as "action:pair".
class TRecordingStrings final : public TPureStringsByString {
public:
    using TPureStringsByString::TPureStringsByString;
    // In the expected lists, 0 marks an addition and 1 a removal.
    QStringList changes;

protected:
    void Changed(TPureDictionaryChange action, const YPurePair& pair) override {
        changes.append(FormatWithObjects(u"%d:%o", int(action), pair));
    }
    // Overridden so that copies made through NewEmpty stay recording dictionaries, which the
    // MutableCopy check in the frozen test relies on.
    TRef<TPureDictionary> NewEmpty(int bucketCount, const YPureObject& implicitValue,
                                   const YPureHashEqualityComparator& keyComparator) const override {
        return PureNew<TRecordingStrings>(bucketCount, implicitValue, keyComparator);
    }
};

} // namespace

TEST(TPureDictionary, NewDictionaryIsEmptyWithSixteenBuckets) {
    auto dictionary = PureNew<TPureDictionary>();
    EXPECT_EQ(dictionary->BucketCount(), 16);
    EXPECT_EQ(dictionary->Count(), 0);
    EXPECT_EQ(dictionary->Info(), u"{}"_s);
    // The bucket listing shows the bucket count followed by the number of pairs held in each
    // bucket.
    EXPECT_EQ(dictionary->Buckets().Info(), u"(16: 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)"_s);
    EXPECT_EQ(dictionary->StorableKind(), skKeyed);
    EXPECT_EQ(PureNew<TPureStringsByString>()->StorableKind(), skNamed);
}

TEST(TPureDictionary, BucketsFollowTheMultiplicativeFormula) {
    // Integer keys hash to themselves: 1, 2, 3, 4, 5 fall into buckets 9, 3, 13, 7 and 1 of 16.
    auto dictionary = PureNew<TPureDictionary>();
    for (int key = 1; key <= 5; ++key)
        dictionary->SetValue(Int(key), Int(10 * key));
    EXPECT_EQ(dictionary->Buckets().Info(), u"(16: 0,1,0,1,0,0,0,1,0,1,0,0,0,1,0,0)"_s);
    // Iteration goes by bucket index and then by position inside a bucket: bucket 1 holds 5, 3
    // holds 2, 7 holds 4, 9 holds 1 and 13 holds 3.
    EXPECT_EQ(KeysOf(*dictionary), u"5,2,4,1,3"_s);
    EXPECT_EQ(dictionary->Info(), u"{5: 5=50, 2=20, 4=40, 1=10, 3=30}"_s);

    // In 4 buckets 2 and 5 share bucket 0; the pairs are written again in the old order.
    dictionary->ChangeBucketCount(4);
    // Key 1 goes to 2.47 → 2, key 2 to 0.94 → 0, key 3 to 3.4 → 3, key 4 to 1.89 → 1 and key 5 to
    // 0.36 → 0; since 5 is rewritten before 2, bucket 0 lists 5 first and the overall order is
    // unchanged.
    EXPECT_EQ(dictionary->Buckets().Info(), u"(4: 2,1,1,1)"_s);
    EXPECT_EQ(KeysOf(*dictionary), u"5,2,4,1,3"_s);

    dictionary->ChangeBucketCount(0); // counts as 1
    EXPECT_EQ(dictionary->BucketCount(), 1);
    EXPECT_EQ(dictionary->Count(), 5);
    for (int key = 1; key <= 5; ++key)
        EXPECT_EQ(UnwrapInteger(dictionary->Value(Int(key))), 10 * key);

    // String keys follow the same formula with the string hash.
    auto strings = PureNew<TPureStringsByString>();
    const QStringList keys = {u"Host"_s,       u"Accept"_s, u"Content-Type"_s,
                              u"User-Agent"_s, u"Cookie"_s, u"Range"_s};
    // The expected order is built by placing each key at the end of its computed bucket in
    // insertion order, then reading the buckets from first to last.
    std::vector<std::vector<QString>> expected(16);
    for (const QString& key : keys) {
        strings->SetValue(key, u"v"_s);
        expected[std::size_t(BucketOf(TPureString::HashOf(key, cmCaseSensitive), 16))].push_back(key);
    }
    QStringList order;
    for (const auto& bucket : expected)
        for (const QString& key : bucket)
            order.append(u'"' + key + u'"');
    EXPECT_EQ(KeysOf(*strings), order.join(u','));
}

TEST(TPureDictionary, ReplacementIsRemovalThenAddition) {
    auto dictionary = PureNew<TRecordingStrings>();
    dictionary->SetValue(u"a"_s, u"1"_s);
    dictionary->SetValue(u"b"_s, u"2"_s);
    const QString order = KeysOf(*dictionary);
    dictionary->SetValue(u"a"_s, u"3"_s);
    EXPECT_EQ(dictionary->Count(), 2);
    EXPECT_EQ(dictionary->Value(u"a"_s), u"3"_s);
    // The recorded changes show a removal followed by an addition, yet the pair keeps its place.
    EXPECT_EQ(KeysOf(*dictionary), order) << "a replaced pair keeps its place";
    dictionary->Remove(u"b"_s);
    dictionary->SetValue(u"c"_s, u"{NULLstring}"_s); // absent and null: nothing happens
    EXPECT_EQ(dictionary->changes, QStringList({uR"(0:"a"="1")"_s, uR"(0:"b"="2")"_s, uR"(1:"a"="1")"_s,
                                                uR"(0:"a"="3")"_s, uR"(1:"b"="2")"_s}));

    // RemoveAll empties each bucket from its last pair to its first.
    auto single = PureNew<TRecordingStrings>(1, nullptr, nullptr);
    for (const QString& key : {u"x"_s, u"y"_s, u"z"_s})
        single->SetValue(key, u"1"_s);
    single->changes.clear();
    single->RemoveAll();
    EXPECT_EQ(single->changes, QStringList({uR"(1:"z"="1")"_s, uR"(1:"y"="1")"_s, uR"(1:"x"="1")"_s}));
    EXPECT_TRUE(single->IsEmpty());
    EXPECT_EQ(single->Buckets().Info(), u"(1: 0)"_s);
}

TEST(TPureDictionary, ImplicitValueStandsForEveryAbsentKey) {
    auto withEmpty = PureNew<TPureStringsByString>(cmCaseSensitive, u""_s);
    withEmpty->SetValue(u"x"_s, u"1"_s);
    EXPECT_EQ(withEmpty->Count(), 1);
    // The implicit value is never stored: writing it deletes the pair, and reading any absent key
    // yields it.
    withEmpty->SetValue(u"x"_s, u""_s); // writing the implicit value removes the key
    EXPECT_EQ(withEmpty->Count(), 0);
    EXPECT_EQ(withEmpty->Value(u"x"_s), u""_s);
    EXPECT_EQ(withEmpty->Value(u"never"_s), u""_s);

    auto withoutImplicit = PureNew<TPureStringsByString>();
    withoutImplicit->SetValue(u"x"_s, u""_s);
    EXPECT_EQ(withoutImplicit->Count(), 1) << "without an implicit value the empty text is a value";
    withoutImplicit->SetValue(u"x"_s, u"{NULLstring}"_s);
    EXPECT_EQ(withoutImplicit->Count(), 0);
    // Writing the null marker removes the pair, and reading an absent key returns the null marker.
    EXPECT_EQ(withoutImplicit->Value(u"x"_s), u"{NULLstring}"_s);

    auto defaults = TPureStringsByString::CreateWithImplicitValue(u"?"_s);
    EXPECT_EQ(defaults->Value(u"x"_s), u"?"_s);
    // The comparator object is the same instance that a default-constructed dictionary uses, not
    // merely an equal one.
    EXPECT_EQ(defaults->KeyComparator().get(), PureNew<TPureStringsByString>()->KeyComparator().get());

    auto objects = PureNew<TPureDictionary>(16, Int(0));
    // Writing a value equal to the implicit Int(0) leaves the dictionary empty, just as the string
    // case does.
    objects->SetValue(Int(1), Int(0));
    EXPECT_TRUE(objects->IsEmpty());
    // An absent key yields the dictionary's own implicit value object.
    EXPECT_EQ(objects->Value(Int(2)).get(), objects->ImplicitValue().get());
}

TEST(TPureDictionary, CaseInsensitiveKeysKeepTheirLastWrittenForm) {
    auto headers = PureNew<TPureDictionaryByString>(16, nullptr, StringComparator(cmCaseInsensitive));
    headers->SetValue(u"Content-Type"_s, TPureString::Wrap(u"text/html"_s));
    EXPECT_EQ(UnwrapString(headers->Value(u"content-type"_s).get()), u"text/html"_s);
    EXPECT_EQ(headers->StoredKey(u"CONTENT-type"_s), u"Content-Type"_s);
    // Writing under another spelling replaces the pair and stores the newest spelling as the key.
    headers->SetValue(u"CONTENT-TYPE"_s, TPureString::Wrap(u"text/plain"_s));
    EXPECT_EQ(headers->Count(), 1);
    EXPECT_EQ(headers->StoredKey(u"content-type"_s), u"CONTENT-TYPE"_s);
    // StoredKey of an absent key gives the null marker.
    EXPECT_EQ(headers->StoredKey(u"Accept"_s), u"{NULLstring}"_s);

    QStringList seen;
    // Structured bindings yield the stored key text and the value object.
    for (const auto& [key, value] : *headers)
        seen.append(key + u'=' + UnwrapString(value.get()));
    EXPECT_EQ(seen, QStringList({u"CONTENT-TYPE=text/plain"_s}));

    auto sensitive = PureNew<TPureStringsByString>();
    sensitive->SetValue(u"Content-Type"_s, u"text/html"_s);
    // With the default comparator, keys that differ only in case are different keys.
    EXPECT_EQ(sensitive->Value(u"content-type"_s), u"{NULLstring}"_s);
}

TEST(TPureDictionary, EqualityIgnoresInsertionOrder) {
    auto first = PureNew<TPureStringsByString>();
    auto second = PureNew<TPureStringsByString>();
    // The second dictionary receives the same 40 pairs in reverse order, so the bucket chains hold
    // them in another order.
    for (int i = 0; i < 40; ++i) {
        first->SetValue(QString::number(i), QString::number(i * i));
        second->SetValue(QString::number(39 - i), QString::number((39 - i) * (39 - i)));
    }
    EXPECT_TRUE(first->IsEqual(second));
    EXPECT_EQ(first->Hash(), second->Hash());
    // Same keys with one different value must compare unequal.
    second->SetValue(u"7"_s, u"7"_s);
    EXPECT_FALSE(first->IsEqual(second));
    second->SetValue(u"7"_s, u"49"_s);
    // The value is restored, but the extra key makes the counts differ.
    second->SetValue(u"40"_s, u"1600"_s);
    EXPECT_FALSE(first->IsEqual(second));
    // An object of another class is never equal to the dictionary.
    EXPECT_FALSE(first->IsEqual(PureNew<TPureObjectList>()));
}

TEST(TPureDictionary, RemovingAndNullKeys) {
    auto dictionary = PureNew<TRecordingStrings>();
    dictionary->SetValue(u"a"_s, u"1"_s);
    dictionary->changes.clear();
    // Removing an absent key returns an empty pair and calls Changed zero times.
    EXPECT_FALSE(dictionary->Remove(u"b"_s));
    EXPECT_EQ(dictionary->Count(), 1);
    EXPECT_TRUE(dictionary->changes.isEmpty());
    YPurePair removed = dictionary->Remove(u"a"_s);
    EXPECT_EQ(removed->Info(), uR"("a"="1")"_s);

    auto objects = PureNew<TPureDictionary>();
    // The message names the dictionary's class and includes its Info.
    const QString nilKey = u"Key cannot be nil when accessing dictionary TPureDictionary{}."_s;
    EXPECT_EQ(ErrorOf([&] { (void)objects->Value(nullptr); }), nilKey);
    EXPECT_EQ(ErrorOf([&] { objects->SetValue(nullptr, Int(1)); }), nilKey);
    EXPECT_EQ(ErrorOf([&] { objects->Remove(nullptr); }), nilKey);
    // A string key given as the null marker is a null key.
    dictionary->SetValue(u"a"_s, u"1"_s);
    EXPECT_EQ(ErrorOf([&] { (void)dictionary->Value(u"{NULLstring}"_s); }),
              uR"(Key cannot be nil when accessing dictionary TRecordingStrings{1: "a"="1"}.)"_s);
}

TEST(TPureDictionary, FrozenDictionaryAndCopies) {
    auto dictionary = PureNew<TPureStringsByString>(cmCaseInsensitive, u"-"_s);
    dictionary->ChangeBucketCount(8);
    dictionary->SetValue(u"a"_s, u"1"_s);

    // CopyOf returns a copyable, which is converted back to the string dictionary interface.
    YPureStringsByString copy = CopyOf(YPureCopyable(dictionary))->GetSupported<TPureStringsByString>();
    EXPECT_NE(copy.get(), dictionary.get());
    EXPECT_TRUE(copy->IsEqual(dictionary));
    EXPECT_EQ(copy->BucketCount(), 8);
    // The copy shares the comparator and the implicit value objects with the source and keeps its
    // bucket count.
    EXPECT_EQ(copy->KeyComparator().get(), dictionary->KeyComparator().get());
    EXPECT_EQ(copy->ImplicitValue().get(), dictionary->ImplicitValue().get());
    EXPECT_EQ(copy->Value(u"A"_s), u"1"_s);
    EXPECT_EQ(copy->EmptyCopy()->Info(), u"{}"_s);
    // A shallow copy holds the very key objects of its source.
    EXPECT_EQ(copy->ShallowMutableCopy()->FindPair(u"a"_s)->Key().get(), copy->FindPair(u"a"_s)->Key().get());

    auto recording = PureNew<TRecordingStrings>();
    EXPECT_EQ(recording->MutableCopy()->ClassName(), u"TRecordingStrings"_s);

    // Freezing returns the dictionary itself; from then on Copy and FrozenCopy return it too,
    // without copying.
    YPureImmutableStringsByString frozen = dictionary->Freeze();
    EXPECT_EQ(frozen.get(), dictionary.get());
    EXPECT_EQ(dictionary->Copy().get(), static_cast<TPureCopyable*>(dictionary.get()));
    EXPECT_EQ(dictionary->FrozenCopy().get(), dictionary.get());
    EXPECT_TRUE(copy->FrozenCopy()->IsFrozen());

    const QString message = uR"(Modification frozen TPureStringsByString{1: "a"="1"}.)"_s;
    // Each kind of change, including a second Freeze, must fail with the same message.
    const std::function<void()> modifications[] = {
        [&] { dictionary->SetValue(u"b"_s, u"2"_s); },
        [&] { dictionary->Remove(u"a"_s); },
        [&] { dictionary->RemoveAll(); },
        [&] { dictionary->InsertPairsFrom(*copy); },
        [&] { dictionary->ChangeBucketCount(2); },
        [&] { dictionary->Freeze(); },
    };
    for (const auto& modify : modifications)
        EXPECT_EQ(ErrorOf(modify), message);
    // The failed ChangeBucketCount left the count as it was.
    EXPECT_EQ(dictionary->BucketCount(), 8);

    // A deep copy needs copyable keys and values.
    auto objects = PureNew<TPureDictionary>();
    objects->SetValue(Int(1), PureNew<TPureObjectList>());
    // MutableCopy copies values deeply, and an object list held as a value lacks the required
    // interface, so the copy fails.
    EXPECT_THAT(ErrorOf([&] { (void)objects->MutableCopy(); }).toStdString(),
                testing::StartsWith("Object of class TPureObjectList is not supporting interface {"));
}

TEST(TPureDictionary, CompleteFillsTemplates) {
    auto values = PureNew<TPureStringsByString>(cmCaseInsensitive);
    values->SetValue(u"Version"_s, u"1.02.003"_s);
    values->SetValue(u""_s, u"empty"_s);
    struct Case {
        QString text;
        QString completed;
    };
    // Bracketed names are looked up case-insensitively. A doubled opening or closing bracket
    // writes one literal bracket. A lone closing bracket is dropped. An unclosed opening bracket
    // drops the rest of the text. A missing key writes the null marker's text, and "[]" looks up
    // the empty key.
    const Case cases[] = {
        {u"Version [Version] ([[beta]])"_s, u"Version 1.02.003 ([beta])"_s},
        {u"[VERSION]"_s, u"1.02.003"_s},
        {u"a [missing] b"_s, u"a {NULLstring} b"_s},
        {u"a]b"_s, u"ab"_s},
        {u"a[b"_s, u"a"_s},
        {u"a["_s, u"a"_s},
        {u"]]"_s, u"]"_s},
        {u"[]"_s, u"empty"_s},
        {u"plain"_s, u"plain"_s},
        {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values->Complete(c.text, u'[', u']'), c.completed) << c.text.toStdString();

    auto withImplicit = PureNew<TPureStringsByString>(cmCaseSensitive, u"?"_s);
    // The same character may open and close a name, and an absent name is completed with the
    // implicit value.
    EXPECT_EQ(withImplicit->Complete(u"<%x%>", u'%', u'%'), u"<?>"_s);
}

TEST(TPureDictionary, EnumeratorsDeliverKeysValuesAndPairs) {
    auto empty = PureNew<TPureStringsByString>();
    // An empty dictionary hands out the shared empty enumerators instead of new ones.
    EXPECT_EQ(empty->KeyEnumerator().get(), PureEmptyEnumerator().get());
    EXPECT_EQ(empty->ValueEnumerator().get(), PureEmptyEnumerator().get());
    EXPECT_EQ(empty->PairEnumerator().get(), PureEmptyPairEnumerator().get());

    auto dictionary = PureNew<TPureStringsByString>();
    for (int i = 0; i < 5; ++i)
        dictionary->SetValue(u"k"_s + QString::number(i), QString::number(i));
    QStringList expected;
    for (const auto& [key, value] : *dictionary)
        expected.append(key + u'=' + value);

    YPurePairEnumerator pairs = dictionary->PairEnumerator();
    QString key;
    QString value;
    QStringList seen;
    while (pairs->Next(key, TPureString::Unwrapped, value, TPureString::Unwrapped))
        seen.append(key + u'=' + value);
    EXPECT_EQ(seen, expected);
    // When Next reports the end, it sets both outputs to the null marker.
    EXPECT_EQ(key, u"{NULLstring}"_s);
    EXPECT_EQ(value, u"{NULLstring}"_s);

    YPurePair pair;
    // Starts at -5 to show that Next overwrites the index: 0 to 4 during iteration, then -1 at the
    // end.
    int index = -5;
    YPurePairEnumerator indexed = dictionary->PairEnumerator();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(indexed->Next(pair, index));
        EXPECT_EQ(index, i);
    }
    EXPECT_FALSE(indexed->Next(pair, index));
    EXPECT_EQ(index, -1);

    YPureEnumerator keys = dictionary->KeyEnumerator();
    YPureInteger number;
    // Keys are TPureString objects, so asking for an integer throws.
    EXPECT_THAT(ErrorOf([&] { keys->Next(number); }).toStdString(),
                testing::StartsWith("Object of class TPureString is not supporting interface {"));
    YPureString first;
    // The failed call did not advance the enumerator: this call still yields the first key.
    EXPECT_TRUE(keys->Next(first));
    EXPECT_EQ(first->Unwrap() + u'=' + dictionary->Value(first->Unwrap()), expected.first());
}

// Compares the dictionary with a plain model of its rules through random writes, removals
// and bucket count changes, in few buckets so that they grow large.
TEST(TPureDictionary, BehavesLikeItsModelUnderRandomChanges) {
    using Bucket = std::vector<std::pair<QString, QString>>;
    // Few buckets make each chain long, so position inside a bucket matters for almost every
    // comparison.
    int bucketCount = 4;
    auto model = std::vector<Bucket>(std::size_t(bucketCount));
    const auto bucketOf = [&](const QString& key) {
        return std::size_t(BucketOf(TPureString::HashOf(key, cmCaseSensitive), bucketCount));
    };
    // Mirrors SetValue: the null marker removes the key, an existing key keeps its place with the
    // new value, and a new key goes to the end of its bucket.
    const auto write = [&](const QString& key, const QString& value) {
        Bucket& bucket = model[bucketOf(key)];
        auto found =
            std::find_if(bucket.begin(), bucket.end(), [&](const auto& pair) { return pair.first == key; });
        if (value == u"{NULLstring}"_s) {
            if (found != bucket.end())
                bucket.erase(found);
        } else if (found != bucket.end()) {
            found->second = value;
        } else {
            bucket.emplace_back(key, value);
        }
    };
    const auto modelText = [&] {
        QStringList texts;
        for (const Bucket& bucket : model)
            for (const auto& [key, value] : bucket)
                texts.append(key + u'=' + value);
        return texts;
    };
    // Lists the dictionary's pairs in its own iteration order, to compare with the model's
    // bucket-by-bucket order.
    const auto dictionaryText = [](const TPureStringsByString& dictionary) {
        QStringList texts;
        for (const auto& [key, value] : dictionary)
            texts.append(key + u'=' + value);
        return texts;
    };

    // The model hashes keys case-sensitively, so the nullptr comparator must behave that way for
    // the orders to agree.
    auto dictionary = PureNew<TPureStringsByString>(bucketCount, nullptr, nullptr);
    // A fixed seed makes every run perform the same sequence of operations.
    std::mt19937 random(11);
    for (int step = 0; step < 30000; ++step) {
        const QString key = u"key"_s + QString::number(random() % 3000);
        // Roughly 55% of steps write, 44.8% remove, and 0.2% (values 998 and 999) change the
        // bucket count.
        const unsigned action = random() % 1000;
        if (action < 550) {
            const QString value = QString::number(step);
            dictionary->SetValue(key, value);
            write(key, value);
        } else if (action < 998) {
            dictionary->Remove(key);
            write(key, u"{NULLstring}"_s);
        } else {
            // Rebuilding the model by rewriting its pairs in their old iteration order mirrors how
            // ChangeBucketCount places pairs again.
            const QStringList order = modelText();
            bucketCount = 1 + int(random() % 7);
            dictionary->ChangeBucketCount(bucketCount);
            model.assign(std::size_t(bucketCount), {});
            for (const QString& text : order)
                write(text.section(u'=', 0, 0), text.section(u'=', 1));
        }
        // Checking every thousand steps narrows any disagreement down to a range of steps.
        if (step % 1000 == 0) {
            ASSERT_EQ(dictionaryText(*dictionary), modelText()) << "step " << step;
        }
    }
    ASSERT_EQ(dictionaryText(*dictionary), modelText());
    int count = 0;
    for (const Bucket& bucket : model)
        count += int(bucket.size());
    EXPECT_EQ(dictionary->Count(), count);
    // Every possible key is read back; keys absent from the model must yield the null marker.
    for (int i = 0; i < 3000; ++i) {
        const QString key = u"key"_s + QString::number(i);
        const Bucket& bucket = model[bucketOf(key)];
        auto found =
            std::find_if(bucket.begin(), bucket.end(), [&](const auto& pair) { return pair.first == key; });
        EXPECT_EQ(dictionary->Value(key), found == bucket.end() ? u"{NULLstring}"_s : found->second);
    }
}
