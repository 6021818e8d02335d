#pragma once

#include "Kapi.h"
#include "TKapiAuthorization.h"
#include "TKapiCompany.h"
#include "TKapiFileList.h"
#include "TKapiFriendlyError.h"
#include "TKapiProduct.h"
#include "TKapiProductList.h"
#include "TKapiSession.h"
#include "TProxyAuthorization.h"

#include <functional>

#include <QString>

// What the pages report to the coordinator. Every callback runs on the main thread, and a page
// that was cancelled calls none of them afterwards.

// The answer of the install-or-save page.
enum TWizardIntent { wiInstall, wiSave };

// Both login pages: the link "Nastavení připojení".
using TShowConnectionSetup = std::function<void()>;
// The server login page: edition, user id and password, and whether to store them.
using TKapiLoginDone =
    std::function<void(TKapiKelvo kelvo, const YKapiAuthorization& authorization, bool saveAuthorization)>;
// The proxy login page: the proxy credentials and whether to store them.
using TProxyLoginDone = std::function<void(const YProxyAuthorization& authorization, bool saveAuthorization)>;

// The fetch page: the session it opened, the customer's company and the products.
using TProductsFetchingDone = std::function<void(const YKapiSession& session, const YKapiCompany& company,
                                                 const YKapiProductList& products)>;
using TProductsFetchingFailed = std::function<void(const YKapiFriendlyError& error)>;

// The product list page: a selectable product.
using TProductSelectionDone = std::function<void(const YKapiProduct& selectedProduct)>;

// The download page: the files (with "install.txi" when the preparation delivered it) and the
// name of the file that starts the installation.
using TProductDownloadDone =
    std::function<void(const YKapiFileList& installationFiles, const QString& installStartFileName)>;
using TProductDownloadFailed = std::function<void(const YKapiFriendlyError& error)>;

// The install-or-save page.
using TRunOrSaveDone = std::function<void(TWizardIntent intent)>;

// The folder page: a usable folder.
using TWizardSelectFolderDone = std::function<void(const QString& folderPath)>;

// The saving page.
using TSaveFilesDone = std::function<void()>;
using TSaveFilesFailed = std::function<void(const YKapiFriendlyError& error)>;
