/*
 * Implements the list on top of a vector of counted references. Each mutator first calls
 * CheckModifiable, then BeforeAccess, then checks indexes with CheckIndex before it changes
 * fItems. It reports each added or removed item through the virtual Changed, so descendants can
 * follow the contents; readers call BeforeAccess too. Bulk inserts first take their source into a
 * separate vector, so a list or enumerator can be added to itself. Copies are made through the
 * virtual NewEmpty, and typeid checks that they have the receiver's own class.
 */
#include "TPureList.h"

#include "EPureException.h"
#include "PureGlobals.h"
#include "TPureDefaultComparator.h"
#include "TPureFunctionComparator.h"
#include "TPureListEnumerator.h"

#include <algorithm>

#include <QStringList>

namespace {

// Returns the given comparator, or else one default comparator made on first use and shared by all
// later calls; the function-local static makes that creation happen once.
const TPureEqualityComparator& ComparatorOrDefault(const YPureEqualityComparator& comparator) {
    if (comparator)
        return *comparator;
    static const YPureHashEqualityComparator fallback = PureDefaultComparator();
    return *fallback;
}

} // namespace

TPureList::TPureList(int capacity) {
    // A zero or negative capacity reserves nothing; it does not fail.
    if (capacity > 0)
        fItems.reserve(std::size_t(capacity));
}

int TPureList::Count() const {
    return int(fItems.size());
}

void TPureList::CheckModifiable() const {
    if (fIsFrozen)
        throw EPureError(u"Modification frozen %s%o.", ClassName(), this);
}

void TPureList::CheckIndex(int index, TAccess access) const {
    // An insert may target one past the end: with 3 items, Insert accepts 0..3 while Read accepts
    // only 0..2.
    const int last = access == TAccess::Insert ? Count() : Count() - 1;
    if (index >= 0 && index <= last)
        return;
    const QString operation =
        access == TAccess::Insert ? QStringLiteral("Inserting") : QStringLiteral("Accessing/deleting");
    // An empty list has no valid range to print, so its message says the list is empty instead.
    if (IsEmpty())
        throw EPureError(u"%s item at index %d in empty %s%o.", operation, index, ClassName(), this);
    throw EPureError(u"%s item at index %d is out of range [%d..%d] in %s%o.", operation, index, FirstIndex(),
                     LastIndex(), ClassName(), this);
}

void TPureList::SetCount(int count) {
    CheckModifiable();
    if (count < 0)
        throw EPureError(u"List count out of bounds (%d).", count);
    BeforeAccess();
    while (Count() < count) {
        // Each appended null item is reported with its own index, so growing from 1 to 3 gives
        // lcAdded at 1, then at 2.
        fItems.emplace_back();
        Changed(lcAdded, nullptr, Count() - 1);
    }
    while (Count() > count) {
        // The item is moved out before pop_back, so Changed still gets the removed reference, with
        // the index it had, which equals the new Count.
        const YPureObject removed = std::move(fItems.back());
        fItems.pop_back();
        Changed(lcRemoved, removed, Count());
    }
}

YPureEnumerator TPureList::Enumerator() const {
    BeforeAccess();
    // The shared empty enumerator does not see items added later, unlike a live list enumerator.
    if (IsEmpty())
        return PureEmptyEnumerator();
    return PureNew<TPureListEnumerator>(*this, edForward);
}

YPureEnumerator TPureList::ReverseEnumerator() const {
    BeforeAccess();
    if (IsEmpty())
        return PureEmptyEnumerator();
    return PureNew<TPureListEnumerator>(*this, edBackward);
}

int TPureList::IndexOfFirstEqual(const YPureObject& object, const YPureEqualityComparator& comparator) const {
    BeforeAccess();
    const TPureEqualityComparator& equality = ComparatorOrDefault(comparator);
    for (int i = 0; i < Count(); ++i) {
        // Argument order matters for comparators that are not symmetric: the stored item comes
        // first.
        if (equality.AreEqual(fItems[std::size_t(i)].get(), object.get()))
            return i;
    }
    return -1;
}

int TPureList::IndexOfLastEqual(const YPureObject& object, const YPureEqualityComparator& comparator) const {
    BeforeAccess();
    const TPureEqualityComparator& equality = ComparatorOrDefault(comparator);
    for (int i = Count() - 1; i >= 0; --i) {
        if (equality.AreEqual(fItems[std::size_t(i)].get(), object.get()))
            return i;
    }
    return -1;
}

int TPureList::Add(YPureObject item) {
    CheckModifiable();
    BeforeAccess();
    fItems.push_back(std::move(item));
    // The index is taken after push_back, so it is the last position.
    const int index = Count() - 1;
    Changed(lcAdded, fItems.back(), index);
    return index;
}

// Pulls every remaining item into a separate vector before anything is inserted, so an enumerator
// over this same list stops at its current count and does not follow its own appends.
std::vector<YPureObject> TPureList::Drain(TPureEnumerator& enumerator) {
    std::vector<YPureObject> items;
    YPureObject item;
    while (enumerator.Next(item))
        items.push_back(std::move(item));
    return items;
}

void TPureList::AddItemsFrom(TPureEnumerator& enumerator) {
    CheckModifiable();
    InsertItems(Count(), Drain(enumerator));
}

void TPureList::AddItemsFrom(const TPureList& list) {
    CheckModifiable();
    list.BeforeAccess();
    // InsertItems takes the vector by value, so when list is this list, a separate copy is
    // inserted and not the vector being changed.
    InsertItems(Count(), list.fItems);
}

void TPureList::Insert(int index, YPureObject item) {
    CheckModifiable();
    BeforeAccess();
    CheckIndex(index, TAccess::Insert);
    fItems.insert(fItems.begin() + index, std::move(item));
    Changed(lcAdded, fItems[std::size_t(index)], index);
}

void TPureList::InsertItemsFrom(int index, TPureEnumerator& enumerator) {
    CheckModifiable();
    BeforeAccess();
    CheckIndex(index, TAccess::Insert);
    InsertItems(index, Drain(enumerator));
}

void TPureList::InsertItemsFrom(int index, const TPureList& list) {
    CheckModifiable();
    list.BeforeAccess();
    InsertItems(index, list.fItems);
}

// Because the items arrive by value, the source never aliases fItems; the index is checked against
// the current count, and each inserted item is reported with its final position.
void TPureList::InsertItems(int index, std::vector<YPureObject> items) {
    BeforeAccess();
    CheckIndex(index, TAccess::Insert);
    fItems.insert(fItems.begin() + index, items.begin(), items.end());
    for (int i = index; i < index + int(items.size()); ++i)
        Changed(lcAdded, fItems[std::size_t(i)], i);
}

YPureObject TPureList::Remove(int index) {
    CheckModifiable();
    BeforeAccess();
    CheckIndex(index, TAccess::Read);
    // The item is moved out before erase, so the reference survives for Changed and for the
    // caller.
    YPureObject removed = std::move(fItems[std::size_t(index)]);
    fItems.erase(fItems.begin() + index);
    Changed(lcRemoved, removed, index);
    return removed;
}

int TPureList::RemoveItemsEqual(const YPureObject& object, const YPureEqualityComparator& comparator) {
    CheckModifiable();
    BeforeAccess();
    const TPureEqualityComparator& equality = ComparatorOrDefault(comparator);
    int removed = 0;
    // Walks down from the end, so removing item i does not shift the indexes still to visit; the i
    // < Count() test covers a list that shrank by more than one during Remove, for example through
    // a Changed override.
    for (int i = Count() - 1; i >= 0; --i) {
        if (i < Count() && equality.AreEqual(fItems[std::size_t(i)].get(), object.get())) {
            Remove(i);
            ++removed;
        }
    }
    return removed;
}

void TPureList::RemoveAll() {
    CheckModifiable();
    BeforeAccess();
    // Removing from the end shifts no items, and each removal is still reported through Changed.
    while (IsNotEmpty())
        Remove(Count() - 1);
}

void TPureList::Exchange(int firstIndex, int secondIndex) {
    CheckModifiable();
    BeforeAccess();
    // Both indexes are checked before the swap; an index may be exchanged with itself. Neither
    // Exchange nor Reverse calls Changed.
    for (const int index : {firstIndex, secondIndex}) {
        if (index < 0 || index >= Count())
            throw EPureError(u"List index out of bounds (%d)", index);
    }
    std::swap(fItems[std::size_t(firstIndex)], fItems[std::size_t(secondIndex)]);
}

void TPureList::Reverse() {
    CheckModifiable();
    BeforeAccess();
    std::reverse(fItems.begin(), fItems.end());
}

void TPureList::Sort(const TPureOrderComparator& comparator) {
    SortItems([&comparator](const TPureObject* first, const TPureObject* second) {
        return comparator.Compare(first, second);
    });
}

void TPureList::Sort(TPureOrderFunction function, TPureOrderMode mode) {
    // The function comparator is a temporary that lives until the sort returns.
    Sort(*PureNew<TPureFunctionComparator>(std::move(function), mode));
}

TRef<const TPureList> TPureList::Freeze() {
    CheckModifiable();
    // Returns the same object as const; nothing is copied.
    fIsFrozen = true;
    return TRef<const TPureList>(this);
}

TRef<TPureList> TPureList::NewEmpty(int capacity) const {
    return PureNew<TPureList>(capacity);
}

TRef<TPureList> TPureList::EmptyCopy() const {
    TRef<TPureList> copy = NewEmpty(0);
    // A descendant that forgot to override NewEmpty would copy itself as another class.
    const TPureList& made = *copy;
    PURE_ASSERT(typeid(made) == typeid(*this));
    return copy;
}

TRef<TPureList> TPureList::ShallowMutableCopy() const {
    TRef<TPureList> copy = EmptyCopy();
    copy->AddItemsFrom(*this);
    return copy;
}

TRef<TPureList> TPureList::MutableCopy() const {
    BeforeAccess();
    // Reserves Count slots; items go in through Add, so the copy's Changed sees each one.
    TRef<TPureList> copy = NewEmpty(Count());
    const TPureList& made = *copy;
    PURE_ASSERT(typeid(made) == typeid(*this));
    for (const YPureObject& item : fItems)
        copy->Add(item ? YPureObject(CopyOf(item->GetSupported<TPureCopyable>())) : YPureObject());
    return copy;
}

TRef<const TPureList> TPureList::FrozenCopy() const {
    // A frozen list cannot change, so it serves as its own frozen copy and nothing is allocated.
    if (fIsFrozen)
        return TRef<const TPureList>(this);
    // The deep copy is frozen before it is returned, so no caller ever holds it mutable.
    return MutableCopy()->Freeze();
}

const YPureObject& TPureList::ObjectAt(int index) const {
    BeforeAccess();
    CheckIndex(index, TAccess::Read);
    return fItems[std::size_t(index)];
}

void TPureList::SetObjectAt(int index, YPureObject item) {
    CheckModifiable();
    BeforeAccess();
    CheckIndex(index, TAccess::Read);
    // std::exchange keeps the old reference alive for the lcRemoved report after the slot already
    // holds the new item.
    YPureObject old = std::exchange(fItems[std::size_t(index)], std::move(item));
    Changed(lcRemoved, old, index);
    Changed(lcAdded, fItems[std::size_t(index)], index);
}

YPureObject TPureList::FirstObject() const {
    BeforeAccess();
    // Gives null on an empty list instead of raising as ObjectAt would.
    return IsEmpty() ? YPureObject() : fItems.front();
}

YPureObject TPureList::LastObject() const {
    BeforeAccess();
    return IsEmpty() ? YPureObject() : fItems.back();
}

// The base does nothing; descendants override it to observe changes.
void TPureList::Changed(TPureListChange, const YPureObject&, int) {}

QString TPureList::Info() const {
    if (IsEmpty())
        return QStringLiteral("()");
    // InfoDetails already limits the items shown, so a list of 12 items prints the count 12, then
    // ten texts and "...".
    return FormatWithObjects(u"(%d: %s)", Count(), InfoDetails());
}

QString TPureList::InfoDetails() const {
    BeforeAccess();
    // For 15 items, indexes 0..9 are listed, then "...".
    constexpr int kShown = 10;
    QStringList texts;
    for (int i = 0; i < std::min(Count(), kShown); ++i)
        texts.append(ObjectText(fItems[std::size_t(i)].get()));
    if (Count() > kShown)
        texts.append(QStringLiteral("..."));
    return texts.join(u", ");
}

bool TPureList::IsEqual(const TPureObject* other) const {
    const auto* list = dynamic_cast<const TPureList*>(other);
    // dynamic_cast accepts any TPureList descendant, so lists of different classes with equal
    // items compare equal; a count mismatch returns early without reading any item.
    if (!list || list->Count() != Count())
        return false;
    BeforeAccess();
    list->BeforeAccess();
    for (int i = 0; i < Count(); ++i) {
        if (!ObjectsAreEqual(fItems[std::size_t(i)], list->fItems[std::size_t(i)]))
            return false;
    }
    return true;
}
