// The sign-in pages, the fetch page and the product list, filled with the
// demo scenario's data, each page inside a white frame of the page's size.

#include "ScreenshotFrame.h"
#include "TKapiCompany.h"
#include "TKapiProductList.h"
#include "TKelvoScenario.h"
#include "TWizardFetchProductsFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardProxyLoginFrame.h"
#include "TWizardSelectProductFrame.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

namespace {

bool Save(const QImage& image, const QString& path) {
    const bool saved = image.save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// The page as the window shows it: in a white frame of the page's size. The frame owns the page.
bool SavePage(TWizardFrame* page, const QString& path, bool present = true) {
    QWidget frame;
    MakePageFrame(frame);
    page->setParent(&frame);
    page->setGeometry(frame.rect());
    frame.show();
    if (present)
        page->Presented();
    QApplication::processEvents();
    return Save(frame.grab().toImage(), path);
}

} // namespace

bool RenderLoginPages(const QDir& dir) {
    const auto demo = nlohmann::ordered_json::parse(TKelvoScenario::DemoText());
    const auto& demoCompany = demo["companies"][0];
    const auto& login = demoCompany["logins"][0];
    const auto kapiAuthorization =
        PureNew<TKapiAuthorization>(QString::fromStdString(login["userId"].get<std::string>()),
                                    QString::fromStdString(login["password"].get<std::string>()));
    const auto company = PureNew<TKapiCompany>(TJsonValue::parse(demoCompany["company"].dump()));
    TJsonValue productRecords = TJsonValue::array();
    for (const auto& product : demoCompany["products"])
        productRecords.push_back(TJsonValue::parse(product["product"].dump()));
    const YKapiProductList products = TKapiProductList::Create(productRecords);

    bool ok = SavePage(new TWizardKapiLoginFrame(ggCZ, kapiAuthorization, true, {}, {}),
                       dir.filePath(u"page-kapi-login.png"_s));
    ok = SavePage(new TWizardProxyLoginFrame(PureNew<TProxyAuthorization>(u"horak"_s, u"Proxy-Heslo-1"_s),
                                             false, {}, {}),
                  dir.filePath(u"page-proxy-login.png"_s)) &&
         ok;
    // Not presented: no server is asked for a picture.
    ok = SavePage(new TWizardFetchProductsFrame(ggCZ, PureNew<TProxyConfig>(), TConnectionSettings(),
                                                kapiAuthorization, nullptr, {}, {}),
                  dir.filePath(u"page-fetch-products.png"_s), false) &&
         ok;

    auto* list = new TWizardSelectProductFrame(company, products, {});
    list->findChild<QListWidget*>(u"ProductsView"_s)->setCurrentRow(0);
    ok = SavePage(list, dir.filePath(u"page-select-product.png"_s)) && ok;
    return ok;
}
