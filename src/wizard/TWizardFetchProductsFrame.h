#pragma once

#include "TConnectionSettings.h"
#include "TKapiClient.h"
#include "TKapiTask.h"
#include "TProxyConfig.h"
#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class TSpinner;

// A progress page: opens a session on the Kelvo server and asks it for the company and its
// products, showing only a spinner. The answer or the error goes to the coordinator unchanged;
// once cancelled, the page calls neither callback.
class TWizardFetchProductsFrame final : public TWizardFrame {
    Q_OBJECT

public:
    TWizardFetchProductsFrame(TKapiKelvo kelvo, YProxyConfig proxyConfig, TConnectionSettings connection,
                              YKapiAuthorization authorization, YKapiClient client,
                              TProductsFetchingDone done, TProductsFetchingFailed failed,
                              QWidget* parent = nullptr);
    ~TWizardFetchProductsFrame() override;

    // Starts the session, then the product query.
    void Presented() override;
    // Cancels the call in progress.
    void Canceled() override;

private:
    void SessionStartDone(const YKapiSession& session);
    void ProductsDone(const YKapiCompany& company, const YKapiProductList& products);
    void FetchFailed(const YKapiFriendlyError& error);

    TKapiKelvo fKelvo;
    YKapiClient fClient;
    YProxyConfig fProxyConfig;
    TConnectionSettings fConnection;
    YKapiAuthorization fAuthorization;
    TProductsFetchingDone fOnDone;
    TProductsFetchingFailed fOnFailed;
    YKapiTask fCurrentTask;
    YKapiSession fSession;

    TSpinner* fSpinnerImage;
};
