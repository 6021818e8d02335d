/*
 * Builds each login-related page and dialog, shows it, and hands it to ExpectSoundLayout. The demo
 * data come from the first company of the demo scenario: its first login, its company object and
 * its products. The products are carried from nlohmann JSON into TJsonValue by dumping and
 * re-parsing. Cases needing a long company name or an empty list use CompanyNamed. A case can list
 * controls that are allowed to overlap.
 */
#include "TKapiCompany.h"
#include "TKelvoScenario.h"
#include "TLayoutCheck.h"
#include "TProxyCustomRouting.h"
#include "TWizardFetchProductsFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardProxyLoginFrame.h"
#include "TWizardProxyRoutingDialog.h"
#include "TWizardSelectProductFrame.h"

#include <functional>
#include <memory>

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// The demo scenario's first company, its login and its products.
struct TDemo {
    YKapiAuthorization authorization;
    YKapiCompany company;
    YKapiProductList products;
};

TDemo Demo() {
    // The lookups below need at least one company with one login, a userId, a password, a company
    // object and a products array in the demo text.
    const auto demo = nlohmann::ordered_json::parse(TKelvoScenario::DemoText());
    const auto& company = demo["companies"][0];
    const auto& login = company["logins"][0];
    TJsonValue products = TJsonValue::array();
    for (const auto& product : company["products"])
        products.push_back(TJsonValue::parse(product["product"].dump()));
    return {PureNew<TKapiAuthorization>(QString::fromStdString(login["userId"].get<std::string>()),
                                        QString::fromStdString(login["password"].get<std::string>())),
            PureNew<TKapiCompany>(TJsonValue::parse(company["company"].dump())),
            TKapiProductList::Create(products)};
}

// Only the name varies between cases; the IC is fixed.
YKapiCompany CompanyNamed(const QString& name) {
    TJsonValue object;
    object["Name"] = name.toStdString();
    object["IC"] = "26194732";
    return PureNew<TKapiCompany>(object);
}

struct TLayoutCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // Entries such as "EmptyInfo|ProductsView" name controls that may overlap in that case.
    QStringList allowedOverlaps = {};
};

} // namespace

// Every page and dialog as the user sees it: inside its bounds, no overlapping controls, and no
// caption cut with the installed fonts.
TEST(LoginLayoutTest, PagesAndDialogAreLaidOutSoundly) {
    const TDemo demo = Demo();
    const TLayoutCase cases[] = {
        {"server login",
         [&] {
             return std::make_unique<TWizardKapiLoginFrame>(ggCZ, demo.authorization, true, nullptr, nullptr);
         }},
        {"server login in debug mode",
         [&] {
             auto page = std::make_unique<TWizardKapiLoginFrame>(ggSK, nullptr, false, nullptr, nullptr);
             // Debug mode is switched on before showing, so the edition box is part of the layout
             // that is checked.
             page->ActivateDebugMode();
             return page;
         }},
        {"proxy login",
         [] {
             return std::make_unique<TWizardProxyLoginFrame>(PureNew<TProxyAuthorization>(u"horak"_s, u"x"_s),
                                                             true, nullptr, nullptr);
         }},
        {"connection settings",
         [] {
             return std::make_unique<TWizardProxyRoutingDialog>(
                 PureNew<TProxyCustomRouting>(u"proxy.horak-stavby.cz"_s, 65535));
         }},
        {"fetch page",
         [&] {
             // Presented is not called here, so only the page's initial look is checked.
             return std::make_unique<TWizardFetchProductsFrame>(ggCZ, PureNew<TProxyConfig>(),
                                                                TConnectionSettings(), demo.authorization,
                                                                nullptr, nullptr, nullptr);
         }},
        {"product list",
         [&] { return std::make_unique<TWizardSelectProductFrame>(demo.company, demo.products, nullptr); }},
        {"product list of a company with a long name",
         [&] {
             return std::make_unique<TWizardSelectProductFrame>(
                 CompanyNamed(u"Stavební a obchodní společnost Horák, Dvořák, Šťastný a synové, s.r.o."_s),
                 demo.products, nullptr);
         }},
        // The explanation is placed over the empty list.
        {"product list without products",
         [&] {
             return std::make_unique<TWizardSelectProductFrame>(
                 CompanyNamed(u"Stavební a obchodní společnost Horák a synové"_s),
                 TKapiProductList::Create(TJsonValue::array()), nullptr);
         },
         {u"EmptyInfo|ProductsView"_s}},
    };
    for (const TLayoutCase& example : cases) {
        SCOPED_TRACE(example.name);
        // The root is destroyed at the end of its iteration, before the next case is built.
        const std::unique_ptr<QWidget> root = example.make();
        root->show();
        // Waits until the window is exposed, so the layout has settled before it is checked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        ExpectSoundLayout(*root, example.allowedOverlaps);
    }
}
