#pragma once

#include "TKapiProduct.h"
#include "TPureTypedList.h"

class TKapiProductList;
using YKapiProductList = TRef<TKapiProductList>;

// The products of a reply, in the server's order.
class TKapiProductList final : public TPureTypedList<TKapiProduct> {
public:
    using TPureTypedList::TPureTypedList;

    // Every item must be a product object; the first bad one raises. The list is frozen.
    [[nodiscard]] static YKapiProductList Create(const TJsonValue& array);

protected:
    [[nodiscard]] TRef<TPureList> NewEmpty(int capacity) const override;
};
