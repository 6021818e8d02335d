/*
 * Exercises the list classes through string lists, object lists and typed integer lists, covering
 * index errors, frozen lists, copies, change notifications, equality, searching, enumeration,
 * sorting, splitting and joining. ErrorOf turns a raised EPureException into its message, so each
 * expected text is compared as a plain string. Strings and Integers build lists, and ValuesOf
 * reads integers back so they can be compared with a std::sort result. TRecordingList logs every
 * Changed notification. TRecordingList and TIntegerList both override NewEmpty, so lists built
 * through NewEmpty keep the derived class, as the copy test checks by ClassName.
 */
#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "TPureInteger.h"
#include "TPureListEnumerator.h"
#include "TPureObjectList.h"
#include "TPureString.h"
#include "TPureStringComparator.h"
#include "TPureStringList.h"
#include "TPureTypedList.h"

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The message of the EPureException that action raises ("" when it raises none).
QString ErrorOf(const std::function<void()>& action) {
    // Only EPureException is caught; any other exception leaves ErrorOf and fails the calling test
    // instead of being hidden.
    try {
        action();
    } catch (const EPureException& error) {
        return error.Message();
    }
    // An action that completes returns an empty string, so expecting "" asserts that nothing was
    // raised.
    return {};
}

// Builds a fresh mutable list from the given strings; an empty initializer gives an empty list.
YPureStringList Strings(std::initializer_list<QString> items) {
    return TPureStringList::CreateWithItems(items);
}

// Records what Changed reports, as "action:item:index".
class TRecordingList final : public TPureTypedList<TPureObject> {
public:
    using TPureTypedList::TPureTypedList;
    // Filled by Changed in call order, so a test can compare the whole sequence of notifications
    // at once.
    QStringList changes;

protected:
    // The action is written as its int value; the expected strings below show 1 for an addition, 2
    // for a removal and 0 for a sort.
    void Changed(TPureListChange action, const YPureObject& item, int index) override {
        changes.append(FormatWithObjects(u"%d:%o:%d", int(action), item, index));
    }
    // Returns a fresh TRecordingList of the requested capacity, so lists made through NewEmpty
    // stay of this class.
    TRef<TPureList> NewEmpty(int capacity) const override { return PureNew<TRecordingList>(capacity); }
};

// A named typed list, as record lists are declared.
class TIntegerList final : public TPureTypedList<TPureInteger> {
public:
    using TPureTypedList::TPureTypedList;

protected:
    // The ClassName checks in the copy test depend on this override: shallow and empty copies come
    // back as TIntegerList.
    TRef<TPureList> NewEmpty(int capacity) const override { return PureNew<TIntegerList>(capacity); }
};

// Appends the wrapped values in order; an empty vector gives an empty list.
TRef<TIntegerList> Integers(const std::vector<int>& values) {
    auto list = PureNew<TIntegerList>();
    for (int value : values)
        list->Add(TPureInteger::Wrap(value));
    return list;
}

// The range-for yields typed YPureInteger items; UnwrapInteger turns each back into an int, in
// list order.
std::vector<int> ValuesOf(const TIntegerList& list) {
    std::vector<int> values;
    for (const YPureInteger& item : list)
        values.push_back(UnwrapInteger(item));
    return values;
}

} // namespace

// Each case gets a fresh list. Index messages on an empty list give no range, while those on the
// three-item list give the range and end with the list's Info.
TEST(TPureList, IndexErrorsNameTheOperationTheRangeAndTheList) {
    // The shared tail of every message for the three-item list: class name, count and quoted
    // items.
    const QString abc = uR"(TPureStringList(3: "a", "b", "c").)"_s;
    struct Case {
        std::function<void(TPureStringList&)> action;
        bool empty;
        QString message;
    };
    const Case cases[] = {
        {[](TPureStringList& l) { (void)l.Item(0); }, true,
         u"Accessing/deleting item at index 0 in empty TPureStringList()."_s},
        {[](TPureStringList& l) { l.Insert(1, u"x"_s); }, true,
         u"Inserting item at index 1 in empty TPureStringList()."_s},
        {[](TPureStringList& l) { (void)l.Item(5); }, false,
         u"Accessing/deleting item at index 5 is out of range [0..2] in "_s + abc},
        {[](TPureStringList& l) { l.SetItem(3, u"x"_s); }, false,
         u"Accessing/deleting item at index 3 is out of range [0..2] in "_s + abc},
        {[](TPureStringList& l) { l.Remove(-1); }, false,
         u"Accessing/deleting item at index -1 is out of range [0..2] in "_s + abc},
        // Inserting accepts 0 to Count, yet the bracket shows 0 to Count-1.
        {[](TPureStringList& l) { l.Insert(4, u"x"_s); }, false,
         u"Inserting item at index 4 is out of range [0..2] in "_s + abc},
    };
    // Builds the list named by the case's empty flag, so no case sees changes made by another.
    for (const Case& c : cases) {
        auto list = c.empty ? Strings({}) : Strings({u"a"_s, u"b"_s, u"c"_s});
        // Info holds both the count and every item, so comparing it before and after covers any
        // partial change.
        const QString before = list->Info();
        EXPECT_EQ(ErrorOf([&] { c.action(*list); }), c.message);
        EXPECT_EQ(list->Info(), before) << "a failed operation leaves the list unchanged";
    }

    auto list = Strings({u"a"_s, u"b"_s, u"c"_s});
    list->Insert(3, u"d"_s); // Insert(Count, x) appends
    // Last returns the unwrapped string of the final item, here the appended "d".
    EXPECT_EQ(list->Last(), u"d"_s);
    // Exchange reports its bad index in a different form from the checks above: "List index out of
    // bounds (5)", with no range and no list named.
    EXPECT_EQ(ErrorOf([&] { list->Exchange(0, 5); }), u"List index out of bounds (5)"_s);
}

// Once frozen, every modifying call raises one message that names the list, and the list keeps its
// contents.
TEST(TPureList, FrozenListRefusesEveryModification) {
    auto list = Strings({u"b"_s, u"a"_s});
    // Freeze returns the same object typed as an immutable list rather than a copy, which the next
    // line checks by address.
    YPureImmutableStringList frozen = list->Freeze();
    EXPECT_EQ(frozen.get(), list.get());
    EXPECT_TRUE(list->IsFrozen());

    // The message ends with the frozen list's Info, so the contents "b","a" appear in it.
    const QString message = uR"(Modification frozen TPureStringList(2: "b", "a").)"_s;
    auto other = Strings({u"x"_s});
    // The first entry freezes again: freezing an already frozen list also raises the
    // frozen-modification message.
    const std::function<void()> modifications[] = {
        [&] { list->Freeze(); },
        [&] { list->Add(u"c"_s); },
        [&] { list->Insert(0, u"c"_s); },
        [&] { list->SetItem(0, u"c"_s); },
        [&] { list->Remove(0); },
        [&] { list->RemoveItemsEqual(u"a"_s); },
        [&] { list->RemoveAll(); },
        [&] { list->SetCount(5); },
        [&] { list->Exchange(0, 1); },
        [&] { list->Reverse(); },
        [&] { list->Sort(*StringComparator(cmCaseSensitive)); },
        [&] { list->AddItemsFrom(*other); },
        [&] { list->InsertItemsFrom(0, *other->Enumerator()); },
    };
    // Each of the thirteen modifications must raise exactly the same message.
    for (const auto& modify : modifications)
        EXPECT_EQ(ErrorOf(modify), message);
    // After all thirteen refused calls the contents are still "b,a", so none of them changed
    // anything before raising.
    EXPECT_EQ(list->JoinedBy(u","), u"b,a"_s);
}

TEST(TPureList, CopiesKeepTheClassAndShareOrCopyItems) {
    // Strings are immutable, so a deep copy holds the same string objects.
    auto strings = Strings({u"a"_s, u"b"_s});
    // CopyOf goes through the copyable interface; GetSupported turns the result back into a
    // TPureStringList, which shows the copy keeps the class.
    auto copy = CopyOf(YPureCopyable(strings))->GetSupported<TPureStringList>();
    EXPECT_NE(copy.get(), strings.get());
    EXPECT_FALSE(copy->IsFrozen());
    EXPECT_TRUE(copy->IsEqual(strings));
    // Dereferencing begin() yields the unwrapped QString of the first item.
    EXPECT_EQ(copy->begin().operator*(), u"a"_s);
    // Remove through the untyped TPureList returns the removed item object, so both removals can
    // be compared by address.
    EXPECT_EQ(static_cast<TPureList&>(*copy).Remove(0).get(),
              static_cast<TPureList&>(*strings).Remove(0).get());

    strings->Freeze();
    // A frozen list gives itself from both Copy and FrozenCopy, with no new object made.
    EXPECT_EQ(strings->Copy().get(), static_cast<TPureCopyable*>(strings.get()));
    EXPECT_EQ(strings->FrozenCopy().get(), strings.get());
    // FrozenCopy of an unfrozen list makes a new, frozen list with equal items.
    YPureImmutableStringList frozenCopy = copy->FrozenCopy();
    EXPECT_NE(frozenCopy.get(), copy.get());
    EXPECT_TRUE(frozenCopy->IsFrozen());
    EXPECT_TRUE(frozenCopy->IsEqual(copy));

    auto integers = Integers({1, 2});
    // ShallowMutableCopy keeps the derived class and shares the item objects: index 1 holds the
    // same pointer in both lists.
    TRef<TPureTypedList<TPureInteger>> shallow = integers->ShallowMutableCopy();
    EXPECT_EQ(shallow->ClassName(), u"TIntegerList"_s);
    EXPECT_EQ(shallow->Item(1).get(), integers->Item(1).get());
    // EmptyCopy keeps the class but holds no items.
    TRef<TPureTypedList<TPureInteger>> empty = integers->EmptyCopy();
    EXPECT_EQ(empty->ClassName(), u"TIntegerList"_s);
    EXPECT_TRUE(empty->IsEmpty());

    // A deep copy needs copyable items.
    auto objects =
        TPureObjectList::CreateWithItems({TPureInteger::Wrap(1), nullptr, PureNew<TPureObjectList>()});
    // The nested TPureObjectList is not copyable, so MutableCopy raises; only the message prefix
    // is checked, because the interface identifier follows.
    EXPECT_THAT(ErrorOf([&] { (void)objects->MutableCopy(); }).toStdString(),
                testing::StartsWith("Object of class TPureObjectList is not supporting interface {"));
    // Once the nested list is removed, only the integer and the null item remain. The null is
    // carried over as nil in the deep copy.
    objects->Remove(2);
    YPureObjectList deep = objects->MutableCopy();
    // Info gives the count and items without a class name; the error messages add the class in
    // front of it.
    EXPECT_EQ(deep->Info(), u"(2: 1, nil)"_s);
}

// Traces which notifications each write makes. List contents: [1], [2,1], [2,3], [2,3,nil,nil],
// [3,nil,nil], [3].
TEST(TPureList, CountWriteAndChangeNotifications) {
    auto list = PureNew<TRecordingList>();
    list->Add(TPureInteger::Wrap(1));
    list->Insert(0, TPureInteger::Wrap(2));
    // Replacing the item at index 1 reports the removal of 1 first, then the addition of 3, both
    // at index 1.
    list->SetItem(1, TPureInteger::Wrap(3));
    // Growing from 2 to 4 appends two nils and reports each one at its own index.
    list->SetCount(4);
    list->Remove(0);
    // Shrinking from 3 to 1 removes index 2 and then index 1, working from the end.
    list->SetCount(1);
    // The order function calls every pair equal; the sort still reports once, with a nil item and
    // index -1.
    list->Sort([](const TPureObject*, const TPureObject*) { return 0; });
    EXPECT_EQ(list->changes, QStringList({u"1:1:0"_s, u"1:2:0"_s,     // add, insert
                                          u"2:1:1"_s, u"1:3:1"_s,     // replacement: removal, then addition
                                          u"1:nil:2"_s, u"1:nil:3"_s, // growing appends nulls
                                          u"2:2:0"_s,                 // remove
                                          u"2:nil:2"_s, u"2:nil:1"_s, // shrinking removes from the end
                                          u"0:nil:-1"_s}));           // sorted

    auto strings = Strings({u"a"_s, u"b"_s, u"c"_s});
    strings->SetCount(5);
    // JoinedBy writes a null item as the "{NULLstring}" marker, while Info writes it as nil.
    EXPECT_EQ(strings->JoinedBy(u","), u"a,b,c,{NULLstring},{NULLstring}"_s);
    EXPECT_EQ(strings->Info(), uR"((5: "a", "b", "c", nil, nil))"_s);
    // A negative count is refused, and the message ends with a period, unlike the Exchange
    // message.
    EXPECT_EQ(ErrorOf([&] { strings->SetCount(-1); }), u"List count out of bounds (-1)."_s);
}

// Equality and Hash compare items in order. Info shows the count and at most ten items.
TEST(TPureList, EqualityHashAndInfo) {
    auto first = Strings({u"a"_s, u"b"_s});
    auto second = Strings({u"a"_s, u"b"_s});
    EXPECT_TRUE(first->IsEqual(second));
    EXPECT_EQ(first->Hash(), second->Hash());
    EXPECT_FALSE(first->IsEqual(Strings({u"b"_s, u"a"_s})));
    // A non-list object (next line) is also unequal.
    EXPECT_FALSE(first->IsEqual(Integers({1, 2})));
    EXPECT_FALSE(first->IsEqual(TPureString::Wrap(u"a"_s)));
    // Two empty lists of different classes are equal, because equality compares items and not the
    // list class.
    EXPECT_TRUE(Strings({})->IsEqual(PureNew<TPureObjectList>()));

    EXPECT_EQ(Strings({})->Info(), u"()"_s);
    EXPECT_EQ(Integers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})->Info(), u"(10: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"_s);
    // Past ten items Info writes "..." after the tenth, while the count still gives all 11.
    EXPECT_EQ(Integers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})->Info(),
              u"(11: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...)"_s);
}

// Without a comparator the searches use case-sensitive value equality; with the caseless
// comparator "alpha" matches both spellings.
TEST(TPureList, SearchesUseTheComparatorOrValueEquality) {
    // Adding the "{NULLstring}" marker stores a null item, as the search at index 3 and the
    // enumeration test show.
    auto list = Strings({u"Alpha"_s, u"beta"_s, u"ALPHA"_s, u"{NULLstring}"_s});
    // The case-sensitive search finds "ALPHA" only at index 2; "alpha" matches nothing and gives
    // -1.
    EXPECT_EQ(list->IndexOfFirstEqual(u"ALPHA"_s), 2);
    EXPECT_EQ(list->IndexOfFirstEqual(u"alpha"_s), -1);
    const YPureEqualityComparator caseless = StringComparator(cmCaseInsensitive);
    EXPECT_EQ(list->IndexOfFirstEqual(u"alpha"_s, caseless), 0);
    // The caseless search from the end finds "ALPHA" at 2 before "Alpha" at 0.
    EXPECT_EQ(list->IndexOfLastEqual(u"alpha"_s, caseless), 2);
    EXPECT_EQ(list->IndexOfFirstEqual(u"{NULLstring}"_s), 3); // the null item
    EXPECT_TRUE(list->ContainsEqual(u"BETA"_s, caseless));
    // RemoveItemsEqual returns how many items it removed: here 2, "Alpha" and "ALPHA".
    EXPECT_EQ(list->RemoveItemsEqual(u"alpha"_s, caseless), 2);
    EXPECT_EQ(list->JoinedBy(u","), u"beta,{NULLstring}"_s);
}

// Enumerators read the list as it is at each step, so items added after the enumerator was made,
// or during the walk, are still delivered.
TEST(TPureList, EnumeratorsReadTheListLive) {
    auto list = Strings({u"a"_s});
    YPureEnumerator forward = list->Enumerator();
    list->Add(u"b"_s);
    QString text;
    int index = 0;
    QStringList seen;
    // This Next form unwraps each item into text through the given function and reports its index;
    // it returns false after the last item.
    while (forward->Next(text, TPureString::Unwrapped, index)) {
        seen.append(FormatWithObjects(u"%d=%s", index, text));
        if (text == u"a"_s)
            list->Add(u"c"_s); // appended while walking: still delivered
    }
    EXPECT_EQ(seen, QStringList({u"0=a"_s, u"1=b"_s, u"2=c"_s}));
    // At the end the index is set to -1 and the unwrapped text to the null marker.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(text, u"{NULLstring}"_s) << "after the end the unwrapping gives the null marker";

    // Backward, with a null item that counts as an item.
    list->Insert(1, u"{NULLstring}"_s);
    YPureEnumerator backward = list->ReverseEnumerator();
    YPureString item;
    QStringList backwards;
    // The typed Next fills a YPureString and the index; the null item is delivered as nil and does
    // not end the walk.
    while (backward->Next(item, index))
        backwards.append(FormatWithObjects(u"%d=%o", index, item));
    EXPECT_EQ(backwards, QStringList({uR"(3="c")"_s, uR"(2="b")"_s, u"1=nil"_s, uR"(0="a")"_s}));

    // An empty list gives the shared empty enumerator, which stays empty.
    auto empty = Strings({});
    YPureEnumerator none = empty->Enumerator();
    // Every empty list hands out one shared empty enumerator, and the reverse enumerator is that
    // same object.
    EXPECT_EQ(none.get(), PureEmptyEnumerator().get());
    EXPECT_EQ(empty->ReverseEnumerator().get(), none.get());
    // The shared empty enumerator is not tied to this list, so adding an item does not make it
    // deliver anything, and Next clears the target to null.
    empty->Add(u"x"_s);
    EXPECT_FALSE(none->Next(item));
    EXPECT_FALSE(item);
}

// A typed Next that meets an item of the wrong class raises and does not advance, so a Next of the
// right type gets that same item.
TEST(TPureList, EnumeratorStaysOnAnItemOfTheWrongClass) {
    auto list = TPureObjectList::CreateWithItems({TPureString::Wrap(u"a"_s), TPureInteger::Wrap(7)});
    YPureEnumerator enumerator = list->Enumerator();
    YPureString text;
    // The first item is a string, so it is delivered.
    EXPECT_TRUE(enumerator->Next(text));
    EXPECT_THAT(ErrorOf([&] { enumerator->Next(text); }).toStdString(),
                testing::StartsWith("Object of class TPureInteger is not supporting interface {"));
    YPureInteger number;
    int index = 0;
    // The integer left over by the failed call is delivered here at index 1.
    EXPECT_TRUE(enumerator->Next(number, index));
    EXPECT_EQ(UnwrapInteger(number), 7);
    EXPECT_EQ(index, 1);
}

// Range-for over a typed list yields typed items and, like enumerators, picks up items appended
// during the loop.
TEST(TPureList, RangeForGivesTypedItemsAndSeesAppendedOnes) {
    auto integers = Integers({1, 2});
    std::vector<int> seen;
    // The first iteration appends 3, so the loop sees 1, 2 and 3.
    for (const YPureInteger& item : *integers) {
        seen.push_back(item->Unwrap());
        if (seen.size() == 1)
            integers->Add(TPureInteger::Wrap(3));
    }
    EXPECT_EQ(seen, std::vector<int>({1, 2, 3}));
    // First on an empty typed list returns null instead of raising.
    EXPECT_FALSE(PureNew<TIntegerList>()->First());
    EXPECT_EQ(UnwrapInteger(integers->Last()), 3);

    // An item added through the untyped interface is refused when read as the wrong type.
    static_cast<TPureList&>(*integers).Add(TPureString::Wrap(u"x"_s));
    // The string added through the untyped interface sits at index 3; reading it as an integer
    // raises.
    EXPECT_THAT(ErrorOf([&] { (void)integers->Item(3); }).toStdString(),
                testing::StartsWith("Object of class TPureString is not supporting interface {"));
}

// Sorts four strings, one of them null, in both directions with nulls placed at either end.
TEST(TPureList, SortOrdersStringsAndNulls) {
    struct Case {
        TPureStringCompareMode mode;
        TPureOrderDirection direction;
        TPureNilOrder nilOrder;
        QString sorted;
    };
    // The nil order does not depend on the direction: with noNilAtEnd the null comes last in both
    // ascending and descending order.
    const Case cases[] = {
        {cmCaseSensitive, odAscending, noNilAtEnd, u"a,b,c,{NULLstring}"_s},
        {cmCaseSensitive, odDescending, noNilAtEnd, u"c,b,a,{NULLstring}"_s},
        {cmCaseSensitive, odAscending, noNilAtBeginning, u"{NULLstring},a,b,c"_s},
        {cmCaseSensitive, odDescending, noNilAtBeginning, u"{NULLstring},c,b,a"_s},
    };
    for (const Case& c : cases) {
        auto list = Strings({u"b"_s, u"{NULLstring}"_s, u"c"_s, u"a"_s});
        list->Sort(*PureNew<TPureStringComparator>(c.mode, c.direction, c.nilOrder));
        EXPECT_EQ(list->JoinedBy(u","), c.sorted);
    }

    auto mixed = Strings({u"b"_s, u"B"_s, u"a"_s, u"A"_s});
    mixed->Sort(*StringComparator(cmCaseInsensitive));
    // A caseless sort may put "a" and "A" in either order, so each position accepts both
    // spellings.
    EXPECT_THAT(mixed->ToStringList(),
                testing::ElementsAre(testing::AnyOf(u"a"_s, u"A"_s), testing::AnyOf(u"a"_s, u"A"_s),
                                     testing::AnyOf(u"b"_s, u"B"_s), testing::AnyOf(u"b"_s, u"B"_s)));

    // A non-string item is refused by the string comparator and nothing is lost.
    auto objects = TPureObjectList::CreateWithItems({TPureString::Wrap(u"b"_s), TPureInteger::Wrap(1)});
    // The string comparator raises on the integer item.
    EXPECT_THAT(ErrorOf([&] { objects->Sort(*StringComparator(cmCaseSensitive)); }).toStdString(),
                testing::StartsWith("Object of class TPureInteger is not supporting interface {"));
    // After the failed sort both items are still present.
    EXPECT_EQ(objects->Count(), 2);
}

// Eight input shapes of 5000 items are each sorted ascending and then with omReversed, and
// compared against std::sort: random, ascending, descending, all equal, three distinct values,
// rising then falling, empty and single.
TEST(TPureList, SortHandlesEveryShapeOfInput) {
    // The fixed seed makes the random shapes and the random order function the same on every run.
    std::mt19937 random(7);
    const auto shapes = std::vector<std::function<std::vector<int>(int)>>{
        [&](int n) {
            std::vector<int> v(n);
            for (int& x : v)
                x = int(random() % 1000000);
            return v;
        },
        [](int n) {
            std::vector<int> v(n);
            for (int i = 0; i < n; ++i)
                v[i] = i;
            return v;
        },
        [](int n) {
            std::vector<int> v(n);
            for (int i = 0; i < n; ++i)
                v[i] = n - i;
            return v;
        },
        [](int n) { return std::vector<int>(n, 5); },
        [&](int n) {
            std::vector<int> v(n);
            for (int& x : v)
                x = int(random() % 3);
            return v;
        },
        [](int n) {
            std::vector<int> v(n);
            for (int i = 0; i < n; ++i)
                v[i] = std::min(i, n - i);
            // min(i, n-i) rises from 0 to 2500 and then falls back to 1.
            return v;
        },
        [](int) { return std::vector<int>(); },
        [](int) { return std::vector<int>{4}; },
    };
    // A three-way comparison: for example, 3 against 5 gives -1, 5 against 3 gives 1, and equal
    // values give 0.
    const auto byValue = [](const TPureInteger* a, const TPureInteger* b) {
        return a->Unwrap() < b->Unwrap() ? -1 : a->Unwrap() > b->Unwrap() ? 1 : 0;
    };
    for (const auto& shape : shapes) {
        const std::vector<int> values = shape(5000);
        std::vector<int> ascending = values;
        std::sort(ascending.begin(), ascending.end());
        auto list = Integers(values);
        list->Sort(byValue);
        EXPECT_EQ(ValuesOf(*list), ascending);
        // omReversed sorts descending with the same comparator, so the result must be the
        // ascending vector reversed.
        list->Sort(byValue, omReversed);
        EXPECT_EQ(ValuesOf(*list), std::vector<int>(ascending.rbegin(), ascending.rend()));
    }

    // An inconsistent order function cannot corrupt the list: the items are only permuted.
    std::vector<int> values(5000);
    for (int i = 0; i < 5000; ++i)
        values[i] = i;
    auto list = Integers(values);
    // The order function answers -1, 0 or 1 at random. Sorting the result afterwards must give
    // back exactly 0..4999, so no item is lost or duplicated.
    list->Sort([&random](const TPureInteger*, const TPureInteger*) { return int(random() % 3) - 1; });
    std::vector<int> after = ValuesOf(*list);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, values);
}

// McIlroy's adversary decides the items' order only when compared, always so that the pivot
// ends up near the smallest: it drives any plain quicksort into quadratic time.
TEST(TPureList, SortStaysLinearithmicAgainstAnAdversary) {
    // order maps each item id to its decided rank. The value n marks an undecided item, which
    // compares greater than every decided one.
    const int n = 20000;
    std::vector<int> order(n, n); // n: not decided yet
    int decided = 0;
    int candidate = 0;
    long comparisons = 0;
    // Each decision hands out the next rank, 0, 1, 2 and so on, in the order items are decided.
    const auto decide = [&](int id) { order[std::size_t(id)] = decided++; };
    const auto adversary = [&](const TPureInteger* a, const TPureInteger* b) {
        ++comparisons;
        const int x = a->Unwrap();
        const int y = b->Unwrap();
        // When both items are undecided, the one that was last seen undecided (candidate) is
        // ranked lowest, so it ends up near the smallest.
        if (order[std::size_t(x)] == n && order[std::size_t(y)] == n)
            decide(x == candidate ? x : y);
        if (order[std::size_t(x)] == n)
            candidate = x;
        else if (order[std::size_t(y)] == n)
            candidate = y;
        // The rank difference gives a consistent three-way result for any items already decided.
        return order[std::size_t(x)] - order[std::size_t(y)];
    };
    std::vector<int> ids(n);
    for (int i = 0; i < n; ++i)
        ids[std::size_t(i)] = i;
    auto list = Integers(ids);
    list->Sort(adversary);
    // The bound is 10 × 20000 × 15 = 3,000,000 comparisons; 20000 × 15 is used as roughly n·log2
    // n, since log2 20000 is about 14.3.
    EXPECT_LT(comparisons, 10L * n * 15) << "n log n is about " << n * 15;
    // The ranks must never fall along the sorted list, so the order matches the answers the
    // adversary gave.
    for (int i = 1; i < n; ++i)
        ASSERT_LE(order[std::size_t(list->Item(i - 1)->Unwrap())],
                  order[std::size_t(list->Item(i)->Unwrap())]);
}

// Splits text on a set of separator characters, optionally trimming items and honouring quotes,
// then joins lists back into text.
TEST(TPureList, SplittingAndJoining) {
    struct Case {
        QString text;
        QString separators;
        bool trim;
        QString quotes;
        QStringList items;
    };
    // Empty text gives no items, while a lone separator gives two empty ones. A separator inside
    // quotes does not split, and the quote characters stay in the item. Each character of the
    // separators string separates on its own.
    const Case cases[] = {
        {u""_s, u";"_s, false, {}, {}},
        {u";"_s, u";"_s, false, {}, {u""_s, u""_s}},
        {u"a;b;"_s, u";"_s, false, {}, {u"a"_s, u"b"_s, u""_s}},
        {u"x='1;2';y"_s, u";"_s, false, u"'"_s, {u"x='1;2'"_s, u"y"_s}},
        {u" a ;\tb\n; c"_s, u";"_s, true, {}, {u"a"_s, u"b"_s, u"c"_s}},
        {u" a ; b"_s, u";"_s, false, {}, {u" a "_s, u" b"_s}},
        {u"a,b;c"_s, u",;"_s, false, {}, {u"a"_s, u"b"_s, u"c"_s}},
        {u"\"a;b\";'c;\"d';e"_s, u";"_s, false, u"\"'"_s, {u"\"a;b\""_s, u"'c;\"d';e"_s}},
    };
    for (const Case& c : cases) {
        auto list = TPureStringList::CreateBySeparating(c.text, c.separators, c.trim, c.quotes);
        EXPECT_EQ(list->ToStringList(), c.items) << c.text.toStdString();
    }

    auto list = Strings({u"a"_s, u"{NULLstring}"_s, u"c"_s});
    EXPECT_EQ(list->JoinedBy(u", "), u"a, {NULLstring}, c"_s);
    // The second JoinedBy argument is a format applied to each item, where %s stands for the item.
    EXPECT_EQ(list->JoinedBy(u"|", u"<%s>"), u"<a>|<{NULLstring}>|<c>"_s);
    // An empty list joins to an empty string.
    EXPECT_EQ(Strings({})->JoinedBy(u","), u""_s);
}

// Adding from itself uses only the items present when the call starts: [a,b] becomes a,b,a,b.
// Inserting the four at index 1 gives aababbab, reversing gives babbabaa, and swapping the ends
// gives aabbabab.
TEST(TPureList, AddingAListToItselfDoublesIt) {
    auto list = Strings({u"a"_s, u"b"_s});
    list->AddItemsFrom(*list);
    list->InsertItemsFrom(1, *list->Enumerator());
    EXPECT_EQ(list->JoinedBy(u""), u"aababbab"_s);
    list->Reverse();
    list->Exchange(0, 7);
    EXPECT_EQ(list->JoinedBy(u""), u"aabbabab"_s);
}
