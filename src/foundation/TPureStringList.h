#pragma once

#include "PureGlobals.h"
#include "PureNullable.h"
#include "TPureList.h"
#include "TPureString.h"

#include <initializer_list>

#include <QStringList>

// A list of strings: every item is a TPureString or null. Its text operations take and give
// plain strings, where the null marker "{NULLstring}" stands for a null item both ways.
// String arguments of searches are wrapped, so searches use the strings' value equality
// (or the comparator's).
class TPureStringList final : public TPureList, public TPureCopyable {
public:
    using TPureList::TPureList;
    explicit TPureStringList(const QStringList& items);

    [[nodiscard]] static TRef<TPureStringList> CreateWithItems(std::initializer_list<QString> items);
    // Splits text at every separator character outside quotes; each quote character switches
    // between outside and inside quotes and stays in the item. An empty text gives no items;
    // trimItems removes leading and trailing spaces and control characters from each item.
    [[nodiscard]] static TRef<TPureStringList> CreateBySeparating(QStringView text, QStringView separators,
                                                                  bool trimItems = false,
                                                                  QStringView quotes = {});

    [[nodiscard]] NullableString Item(int index) const { return UnwrapString(ObjectAt(index).get()); }
    [[nodiscard]] NullableString operator[](int index) const { return Item(index); }
    void SetItem(int index, const NullableString& item);
    // The null marker for an empty list.
    [[nodiscard]] NullableString First() const { return UnwrapString(FirstObject().get()); }
    [[nodiscard]] NullableString Last() const { return UnwrapString(LastObject().get()); }

    int Add(const NullableString& item);
    void Insert(int index, const NullableString& item);
    using TPureList::AddItemsFrom;
    using TPureList::InsertItemsFrom;

    [[nodiscard]] int IndexOfFirstEqual(const NullableString& item,
                                        const YPureEqualityComparator& comparator = {}) const;
    [[nodiscard]] int IndexOfLastEqual(const NullableString& item,
                                       const YPureEqualityComparator& comparator = {}) const;
    [[nodiscard]] bool ContainsEqual(const NullableString& item,
                                     const YPureEqualityComparator& comparator = {}) const {
        return IndexOfFirstEqual(item, comparator) != -1;
    }
    int RemoveItemsEqual(const NullableString& item, const YPureEqualityComparator& comparator = {});

    // The items in order with separator between neighbours, each rendered by
    // FormatWithObjects(itemTemplate, item text).
    [[nodiscard]] QString JoinedBy(QStringView separator, QStringView itemTemplate = u"%s") const;
    // The texts, null items as the null marker.
    [[nodiscard]] QStringList ToStringList() const;

    // The list itself when frozen (it cannot change), else a MutableCopy.
    [[nodiscard]] YPureCopyable Copy() const override;
    TRef<const TPureStringList> Freeze() { return As<TPureStringList>(TPureList::Freeze()); }
    [[nodiscard]] TRef<TPureStringList> EmptyCopy() const {
        return As<TPureStringList>(TPureList::EmptyCopy());
    }
    [[nodiscard]] TRef<TPureStringList> ShallowMutableCopy() const {
        return As<TPureStringList>(TPureList::ShallowMutableCopy());
    }
    [[nodiscard]] TRef<TPureStringList> MutableCopy() const {
        return As<TPureStringList>(TPureList::MutableCopy());
    }
    [[nodiscard]] TRef<const TPureStringList> FrozenCopy() const {
        return As<TPureStringList>(TPureList::FrozenCopy());
    }

    struct TTexts {
        NullableString operator()(const YPureObject& item) const { return UnwrapString(item.get()); }
    };
    // Range-for over the texts.
    [[nodiscard]] TPureListIterator<TTexts> begin() const {
        BeforeAccess();
        return {*this, 0};
    }
    [[nodiscard]] TPureListEnd end() const noexcept { return {}; }

protected:
    [[nodiscard]] TRef<TPureList> NewEmpty(int capacity) const override;
};

using YPureStringList = TRef<TPureStringList>;
using YPureImmutableStringList = TRef<const TPureStringList>;
