/*
 * Builds a frozen product list from a JSON array, item by item, in array order.
 */
#include "TKapiProductList.h"

#include <nlohmann/json.hpp>

YKapiProductList TKapiProductList::Create(const TJsonValue& array) {
    const TJsonValue& items = JsonAsArray(array);
    auto list = PureNew<TKapiProductList>(int(items.size()));
    for (const TJsonValue& item : items)
        list->Add(PureNew<TKapiProduct>(JsonAsObject(item)));
    list->Freeze();
    return list;
}

// Gives an empty list of this same type.
TRef<TPureList> TKapiProductList::NewEmpty(int capacity) const {
    return PureNew<TKapiProductList>(capacity);
}
