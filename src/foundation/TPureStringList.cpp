/*
 * Implements the string list's text interface over the object list. Each item passed in goes
 * through TPureString::Wrap and each item read out goes through UnwrapString, so the texts and the
 * stored objects match both ways. Searches and removals wrap their argument the same way. The base
 * list then decides matches with the given comparator or the objects' own equality. Copies keep
 * the class because NewEmpty creates a TPureStringList.
 */
#include "TPureStringList.h"

#include "PureFormat.h"

namespace {

// Spaces and control characters, as trimming removes them.
bool IsBlank(QChar character) {
    // Every code unit up to the space counts as blank, including tab, newline and the other
    // control characters.
    return character.unicode() <= u' ';
}

// Returns a view into the text without copying; an all-blank text gives an empty view, because end
// stops at begin.
QStringView Trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

TPureStringList::TPureStringList(const QStringList& items)
    : TPureList(int(items.size())) {
    for (const QString& item : items)
        Add(item);
}

TRef<TPureStringList> TPureStringList::CreateWithItems(std::initializer_list<QString> items) {
    auto list = PureNew<TPureStringList>(int(items.size()));
    for (const QString& item : items)
        list->Add(item);
    return list;
}

TRef<TPureStringList> TPureStringList::CreateBySeparating(QStringView text, QStringView separators,
                                                          bool trimItems, QStringView quotes) {
    auto list = PureNew<TPureStringList>();
    // Any other text gives at least one item: "," with separator ',' gives two empty items.
    if (text.isEmpty())
        return list;
    const auto addItem = [&](QStringView item) { list->Add((trimItems ? Trimmed(item) : item).toString()); };
    bool insideQuotes = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Quotes are checked before separators, so a character listed in both only toggles. With
        // separator ',' and quote '"', the text a,"b,c",d gives a, "b,c" and d, with the quotes
        // kept.
        if (quotes.contains(text[i])) {
            insideQuotes = !insideQuotes;
        } else if (!insideQuotes && separators.contains(text[i])) {
            addItem(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last separator is always added as an item, even when it is empty.
    addItem(text.sliced(start));
    return list;
}

void TPureStringList::SetItem(int index, const NullableString& item) {
    SetObjectAt(index, TPureString::Wrap(item));
}

int TPureStringList::Add(const NullableString& item) {
    return TPureList::Add(TPureString::Wrap(item));
}

void TPureStringList::Insert(int index, const NullableString& item) {
    TPureList::Insert(index, TPureString::Wrap(item));
}

int TPureStringList::IndexOfFirstEqual(const NullableString& item,
                                       const YPureEqualityComparator& comparator) const {
    return TPureList::IndexOfFirstEqual(TPureString::Wrap(item), comparator);
}

int TPureStringList::IndexOfLastEqual(const NullableString& item,
                                      const YPureEqualityComparator& comparator) const {
    return TPureList::IndexOfLastEqual(TPureString::Wrap(item), comparator);
}

int TPureStringList::RemoveItemsEqual(const NullableString& item, const YPureEqualityComparator& comparator) {
    return TPureList::RemoveItemsEqual(TPureString::Wrap(item), comparator);
}

QString TPureStringList::JoinedBy(QStringView separator, QStringView itemTemplate) const {
    // The default template skips formatting and appends each text as it is, so null items appear
    // as the null marker.
    const bool plain = itemTemplate == u"%s";
    QString joined;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            joined += separator;
        const NullableString text = Item(i);
        joined += plain ? text : FormatWithObjects(itemTemplate, text);
    }
    return joined;
}

QStringList TPureStringList::ToStringList() const {
    QStringList texts;
    texts.reserve(Count());
    for (const QString& text : *this)
        texts.append(text);
    return texts;
}

YPureCopyable TPureStringList::Copy() const {
    // The const_cast only builds the returned reference; the frozen list is shared, not changed.
    if (IsFrozen())
        return YPureCopyable(const_cast<TPureStringList*>(this));
    return MutableCopy();
}

TRef<TPureList> TPureStringList::NewEmpty(int capacity) const {
    // Lets the base list's copy methods produce a TPureStringList rather than a plain list.
    return PureNew<TPureStringList>(capacity);
}
