// Arbitrary bytes as the body of a product-list reply, read the way the session reads it: decoded
// as UTF-8, parsed, the company and the products built, and everything that is logged or shown
// about them formatted. A reading error is the expected answer to bad input; anything else that
// escapes (an assertion, a library exception) or any memory error is a finding.

#include "EPureException.h"
#include "KapiExceptions.h"
#include "TKapiCompany.h"
#include "TKapiJson.h"
#include "TKapiProductList.h"
#include "TPureEncoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const YPureData body = DataFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        const YKapiJson reply =
            TKapiJson::Parse(body->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble));
        (void)FormatWithObjects(u"Json=%o", reply);
        const TJsonValue& root = reply->Root();
        const auto company = PureNew<TKapiCompany>(JsonAsObject(GetJsonValue(root, u"Company")));
        const YKapiProductList products =
            TKapiProductList::Create(JsonAsArray(GetJsonValue(root, u"Products")));
        (void)FormatWithObjects(u"%s: Company=%o, Products=%o", u"GetProducts", company, products);
        for (const YKapiProduct& product : *products)
            (void)FormatWithObjects(u"%o %s", product, product->FolderName());
    } catch (const EJsonReadingError&) {
    } catch (const EKapiJsonParsingError&) {
    } catch (const EPureConversionError&) {
        // Bytes that are not UTF-8, or a version that is not a version.
    }
    return 0;
}
