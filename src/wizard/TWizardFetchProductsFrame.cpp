/*
 * Chains two server calls behind a spinner. Presented starts a session with the stored Kelvo,
 * client, proxy configuration and connection. SessionStartDone then asks that session for products
 * with the authorization, and ProductsDone hands the session, company and products to the done
 * callback. A failure of either call goes to FetchFailed. fCurrentTask holds whichever call is
 * running, so Canceled and the destructor can stop it.
 */
#include "TWizardFetchProductsFrame.h"

#include "PureAssert.h"
#include "TSpinner.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

// As a transient page it leaves Next disabled, and the window deletes it once the following page
// is presented.
TWizardFetchProductsFrame::TWizardFetchProductsFrame(TKapiKelvo kelvo, YProxyConfig proxyConfig,
                                                     TConnectionSettings connection,
                                                     YKapiAuthorization authorization, YKapiClient client,
                                                     TProductsFetchingDone done,
                                                     TProductsFetchingFailed failed, QWidget* parent)
    : TWizardFrame(KapiLoginTitle, FetchProductsSubTitle, fpTransient, {}, {}, parent)
    , fKelvo(kelvo)
    , fClient(std::move(client))
    , fProxyConfig(std::move(proxyConfig))
    , fConnection(std::move(connection))
    , fAuthorization(std::move(authorization))
    , fOnDone(std::move(done))
    , fOnFailed(std::move(failed))
    , fSpinnerImage(new TSpinner(this)) {
    setObjectName(u"FetchProductsFrame"_s);
    Place(fSpinnerImage, u"SpinnerImage", {269, 164, TSpinner::Size, TSpinner::Size});
    fSpinnerImage->Start();
}

TWizardFetchProductsFrame::~TWizardFetchProductsFrame() {
    // A page destroyed with its call still running must not be called back.
    if (fCurrentTask)
        fCurrentTask->Cancel();
}

void TWizardFetchProductsFrame::Presented() {
    // The callbacks also check that the page still exists: the window may delete it directly.
    QPointer<TWizardFetchProductsFrame> self(this);
    fCurrentTask = TKapiSession::Start(
        fKelvo, fClient, fProxyConfig, fConnection,
        [self](const YKapiSession& session) {
            if (self)
                self->SessionStartDone(session);
        },
        [self](const YKapiFriendlyError& error) {
            if (self)
                self->FetchFailed(error);
        });
}

void TWizardFetchProductsFrame::Canceled() {
    if (fCurrentTask)
        fCurrentTask->Cancel();
}

void TWizardFetchProductsFrame::SessionStartDone(const YKapiSession& session) {
    // The session is kept because ProductsDone passes it on. Reassigning fCurrentTask points
    // Canceled at the product query.
    fSession = session;
    QPointer<TWizardFetchProductsFrame> self(this);
    fCurrentTask = fSession->GetProducts(
        fAuthorization,
        [self](const YKapiCompany& company, const YKapiProductList& products) {
            if (self)
                self->ProductsDone(company, products);
        },
        [self](const YKapiFriendlyError& error) {
            if (self)
                self->FetchFailed(error);
        });
}

void TWizardFetchProductsFrame::ProductsDone(const YKapiCompany& company, const YKapiProductList& products) {
    PURE_ASSERT(fSession);
    // The task is cleared before the callback, which may navigate away and delete this page.
    fCurrentTask.reset();
    if (fOnDone)
        fOnDone(fSession, company, products);
}

void TWizardFetchProductsFrame::FetchFailed(const YKapiFriendlyError& error) {
    // Covers both the session start and the product query. The error reaches the callback
    // unchanged.
    fCurrentTask.reset();
    if (fOnFailed)
        fOnFailed(error);
}
