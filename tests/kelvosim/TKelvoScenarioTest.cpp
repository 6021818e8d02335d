/*
 * Tests scenario validation and the built-in demo scenario. Each validation case writes one bad
 * value into an otherwise valid document at a JSON pointer, and expects FromJson to throw a
 * runtime_error whose message names the faulty place. The demo test checks the shape of the demo:
 * one company with logins, at least three products, one product with an ended subscription and a
 * DownloadUnavailable fault, and a start file that each product actually has.
 */
#include "TKelvoScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::ordered_json;
using testing::HasSubstr;

namespace {

// A valid scenario of one product with one file; each case below breaks one place in it.
ordered_json ValidScenario() {
    return ordered_json::parse(R"({
      "companies": [ {
        "company": { "Name": "Firma", "IC": "" },
        "logins": [ { "userId": "u", "password": "p" } ],
        "products": [ {
          "product": { "Name": "P", "LicenseNumber": "L-1" },
          "files": [ { "name": "a.exe", "size": 10 } ]
        } ]
      } ]
    })");
}

TEST(TKelvoScenario, NamesThePlaceOfEveryFault) {
    struct TCase {
        std::string pointer;
        ordered_json value;
        std::string message;
    };
    // Pointers to members that are not there add them. The last two cases append an element: a
    // second file with the same name, and a copy of the whole company, which repeats the licence
    // number L-1.
    const std::vector<TCase> cases = {
        {"/companies", 1, R"(the document: "companies" must be an array)"},
        {"/apiPath", "api", R"("apiPath" must begin with "/")"},
        {"/faults", {{"Start", ordered_json::object()}}, R"(faults: "Start" is not a known member)"},
        {"/faults",
         {{"GetProducts", {{"html", true}, {"status", 502}, {"body", "x"}}}},
         R"(faults.GetProducts: only one of "error", "reply", "html" and "body")"},
        {"/faults",
         {{"GetProducts", {{"times", 0}}}},
         R"(faults.GetProducts: "times" must be an integer from 1)"},
        {"/companies/0/logins/0/password", 5, R"(companies[0].logins[0]: "password" must be a string)"},
        {"/companies/0/products/0/product",
         {{"Name", "P"}},
         R"(companies[0].products[0].product: "LicenseNumber" is missing)"},
        {"/companies/0/products/0/files/0/omitsize", true,
         R"(companies[0].products[0].files[0]: "omitsize" is not a known member)"},
        {"/companies/0/products/0/files/0/name", "a/b.exe", R"("name" must be a file name)"},
        {"/companies/0/products/0/files/0/size", -1, R"("size" must be a non-negative integer)"},
        {"/companies/0/products/0/files/0/cutAt", 10, R"("cutAt" must be less than the file's size)"},
        {"/companies/0/products/0/files/0/stallAt", 3, R"("stallAt" and "stallMs" go together)"},
        {"/companies/0/products/0/files/0/rangesOfNewVersion", "size",
         R"("rangesOfNewVersion" must be "etag" or "date")"},
        {"/companies/0/products/0/files/1", {{"name", "a.exe"}, {"size", 1}}, R"("a.exe" appears twice)"},
        {"/companies/1", ValidScenario()["companies"][0], R"(the licence number "L-1" appears twice)"},
    };
    for (const auto& [pointer, value, message] : cases) {
        SCOPED_TRACE(pointer);
        auto document = ValidScenario();
        // Assigning through a json_pointer creates the missing parts of the path, so a new member
        // or array element is added rather than refused.
        document[ordered_json::json_pointer(pointer)] = value;
        try {
            (void)TKelvoScenario::FromJson(document);
            // Reached only when FromJson accepted the document. Failing without throwing lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
    // Truncated text fails at parsing, before any validation.
    EXPECT_THROW((void)TKelvoScenario::FromText("{\"companies\": ["), std::runtime_error);
    // Proves the base document is valid, so each error above comes from its single change.
    EXPECT_NO_THROW((void)TKelvoScenario::FromJson(ValidScenario()));
}

TEST(TKelvoScenario, TheDemoHasACompanyWithAnEndedSubscription) {
    const auto demo = TKelvoScenario::Demo();
    ASSERT_EQ(demo.companies.size(), 1u);
    const auto& company = demo.companies.front();
    EXPECT_FALSE(company.logins.empty());
    EXPECT_GE(company.products.size(), 3u);
    // The product whose record marks the subscription as not valid.
    const auto ended =
        std::find_if(company.products.begin(), company.products.end(),
                     [](const auto& product) { return product.record["SubscriptionValid"] == false; });
    ASSERT_NE(ended, company.products.end());
    ASSERT_TRUE(ended->fault && ended->fault->error);
    EXPECT_EQ((*ended->fault->error)["Identifier"], "DownloadUnavailable");
    // Each product's start file must be one of its own files.
    for (const auto& product : company.products)
        EXPECT_NE(product.FindFile(product.startFile), nullptr) << product.licenseNumber;
}

} // namespace
