/*
 * Orders products for display: CompareProductsForOffer ranks two products, and
 * ProductsInOfferOrder sorts a copy of the list with it, leaving the given list as it was.
 */
#include "KapiProductOrder.h"

#include "Pure.h"
#include "PureAssert.h"

int CompareProductsForOffer(const TKapiProduct* first, const TKapiProduct* second) {
    PURE_ASSERT(first && second);
    // A valid subscription returns -1 and so sorts first, whatever the names are.
    if (first->SubscriptionValid() != second->SubscriptionValid())
        return first->SubscriptionValid() ? -1 : 1;
    if (const int byName = NaturalCompareText(first->Name(), second->Name()); byName != 0)
        return byName;
    return CompareTextsByLength(first->LicenseNumber(), second->LicenseNumber(), false);
}

YKapiProductList ProductsInOfferOrder(const YKapiProductList& products) {
    PURE_ASSERT(products);
    // The new list is sized to the source's count before the copies are added.
    auto ordered = PureNew<TKapiProductList>(products->Count());
    for (const YKapiProduct& product : *products)
        ordered->Add(product);
    ordered->Sort(&CompareProductsForOffer);
    return ordered;
}
