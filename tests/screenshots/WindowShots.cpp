// The whole wizard window, header and footer around a real page, as the user sees it.
#include "WindowShots.h"

#include "KapiJson.h"
#include "ScreenshotFrame.h"
#include "TKapiCompany.h"
#include "TKapiProductList.h"
#include "TKelvoScenario.h"
#include "TWizardForm.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardSelectFolderFrame.h"
#include "TWizardSelectProductFrame.h"

#include <cstdio>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pages are pushed by the shots themselves.
class TShotCoordinator final : public TWizardCoordinatorInterface {
public:
    void Start() override {}
    void UserRequiresDebugMode() override {}
    void UserRequiresDisplayLog() override {}
};

bool Save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    const bool saved = WithTitleBar(window, window.windowTitle()).save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

} // namespace

bool RenderWindowShots(const QDir& folder, const QString& suffix) {
    const auto path = [&](const char* name) {
        return folder.filePath(QString::fromUtf8(name) + suffix + u".png"_s);
    };
    // The demo server's company and products.
    const TKelvoScenario demo = TKelvoScenario::Demo();
    const auto company = PureNew<TKapiCompany>(TJsonValue::parse(demo.companies[0].record.dump()));
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    for (const auto& product : demo.companies[0].products)
        products.push_back(product.record);
    const YKapiProductList productList = TKapiProductList::Create(TJsonValue::parse(products.dump()));

    TWizardForm window([](TWizardForm&) -> YWizardCoordinator { return PureNew<TShotCoordinator>(); });
    window.show();
    window.NavigateTo(new TWizardKapiLoginFrame(
        ggCZ, nullptr, false, [] {}, [](TKapiKelvo, const auto&, bool) {}));
    if (auto* userId = window.PresentedFrame()->findChild<QLineEdit*>(u"UserIdEdit"_s))
        userId->setText(u"horak.ucetni"_s);
    bool ok = Save(window, path("wizard-login"));

    window.NavigateTo(new TWizardSelectProductFrame(company, productList, [](const auto&) {}));
    if (auto* view = window.PresentedFrame()->findChild<QListWidget*>(u"ProductsView"_s))
        view->setCurrentRow(1);
    ok = Save(window, path("wizard-products")) && ok;

    window.NavigateTo(new TWizardInstallOrSaveFrame([](TWizardIntent) {}));
    ok = Save(window, path("wizard-install-or-save")) && ok;

    window.NavigateTo(new TWizardSelectFolderFrame(productList->Item(1), [](const QString&) {}));
    ok = Save(window, path("wizard-folder")) && ok;
    window.hide();
    return ok;
}

bool RenderLongNamesShot(const QDir& folder) {
    const TKelvoScenario demo = TKelvoScenario::Demo();
    const auto company = PureNew<TKapiCompany>(TJsonValue::parse(demo.companies[0].record.dump()));
    TJsonValue records = TJsonValue::array();
    for (int i = 1; i <= 40; ++i)
        records.push_back(TJsonValue::parse(
            u"{\"Name\": \"Velmora Účetnictví pro střední a velké organizace se správou skladů, síťová verze "
            u"%1\", "
            u"\"Version\": \"2025.1.0.0\", \"ReleaseDate\": \"2025-05-05\", \"LicenseNumber\": \"VU-%2\", "
            u"\"SubscriptionEndDate\": \"2027-01-31\", \"SubscriptionValid\": %3}"_s.arg(i)
                .arg(1000 + i)
                .arg(i % 3 == 0 ? u"false"_s : u"true"_s)
                .toStdString()));
    TWizardForm window([](TWizardForm&) -> YWizardCoordinator { return PureNew<TShotCoordinator>(); });
    window.show();
    window.NavigateTo(
        new TWizardSelectProductFrame(company, TKapiProductList::Create(records), [](const auto&) {}));
    if (auto* view = window.PresentedFrame()->findChild<QListWidget*>(u"ProductsView"_s))
        view->setCurrentRow(1);
    const bool ok = Save(window, folder.filePath(u"wizard-products-long-names.png"_s));
    window.hide();
    return ok;
}
