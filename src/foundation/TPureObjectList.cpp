/*
 * Builds object lists, and gives the base class an empty list of this class.
 */
#include "TPureObjectList.h"

TRef<TPureObjectList> TPureObjectList::CreateWithItems(std::initializer_list<YPureObject> items) {
    auto list = PureNew<TPureObjectList>(int(items.size()));
    for (const YPureObject& item : items)
        list->Add(item);
    return list;
}

TRef<TPureList> TPureObjectList::NewEmpty(int capacity) const {
    return PureNew<TPureObjectList>(capacity);
}
