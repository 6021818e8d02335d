#pragma once

#include "TWizardCredentialsBlock.h"
#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class THtmlLabel;

// Shown when the company's proxy demands a login (Basic): user name and password for the proxy.
class TWizardProxyLoginFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // The authorization may be null (nothing stored).
    TWizardProxyLoginFrame(const YProxyAuthorization& authorization, bool saveAuthorization,
                           TShowConnectionSetup showConnectionSetup, TProxyLoginDone done,
                           QWidget* parent = nullptr);

    // After a rejected proxy login: empties the password and focuses it, unless the user shows
    // the password in clear and can correct it.
    void ClearAndFocusPasswordEdit() { fCredentials.ClearAndFocusPasswordEdit(); }

    void Presented() override;
    [[nodiscard]] QWidget* FirstControl() const override;
    void ButtonNextClick() override;
    void LinkClick() override;

private:
    TProxyLoginDone fOnDone;
    TShowConnectionSetup fOnShowConnectionSetup;

    THtmlLabel* fDescriptionLabel;
    TWizardCredentialsBlock fCredentials;
};
