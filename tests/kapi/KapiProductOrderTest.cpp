/*
 * Checks ProductsInOfferOrder, which gives a new list ordered for the offer. Products with a valid
 * subscription come first, then names compare naturally and without case, so program 9 precedes
 * Program 10. Licence numbers then order B-19, b-20, B-100. Product builds a record with a fixed
 * version and end date, so only name, licence and validity vary.
 */
#include "KapiProductOrder.h"

#include "../support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

YKapiProduct Product(const QString& name, const QString& licenseNumber, bool valid) {
    return PureNew<TKapiProduct>(name, TPureVersion::Create(1, 0), nullptr, licenseNumber, QDate(2025, 1, 1),
                                 valid);
}

QStringList Licences(const YKapiProductList& products) {
    QStringList licences;
    for (const YKapiProduct& product : *products)
        licences.append(product->LicenseNumber());
    return licences;
}

} // namespace

TEST(KapiProductOrder, ValidFirstThenNaturalNameThenShorterLicence) {
    auto products = PureNew<TKapiProductList>();
    products->Add(Product(u"Alfa"_s, u"A-1"_s, false));
    products->Add(Product(u"Program 10"_s, u"P-10"_s, true));
    products->Add(Product(u"program 9"_s, u"P-9"_s, true));
    products->Add(Product(u"Beta"_s, u"B-100"_s, true));
    products->Add(Product(u"Beta"_s, u"b-20"_s, true));
    products->Add(Product(u"Beta"_s, u"B-19"_s, true));
    products->Freeze();

    // Alfa is first by name but last here, because its subscription is not valid.
    const YKapiProductList ordered = ProductsInOfferOrder(products);
    EXPECT_EQ(Licences(ordered),
              (QStringList{u"B-19"_s, u"b-20"_s, u"B-100"_s, u"P-9"_s, u"P-10"_s, u"A-1"_s}));
    // The server's list stays as it came.
    EXPECT_EQ(Licences(products).first(), u"A-1"_s);
    // Adding to the result must succeed even though the input list was frozen before the call.
    ordered->Add(Product(u"Gama"_s, u"G-1"_s, true));
}
