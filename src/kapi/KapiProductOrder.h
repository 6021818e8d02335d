#pragma once

#include "TKapiProductList.h"

// The order in which products are offered to the user: those with a valid subscription first,
// then by name in natural order ignoring letter case ("Program 9" before "Program 10"), then by
// licence number, the shorter first. Negative, 0 or positive.
[[nodiscard]] int CompareProductsForOffer(const TKapiProduct* first, const TKapiProduct* second);

// A new mutable list of the same products in that order.
[[nodiscard]] YKapiProductList ProductsInOfferOrder(const YKapiProductList& products);
