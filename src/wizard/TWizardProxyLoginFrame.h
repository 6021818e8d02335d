#pragma once

#include "TWizardFrame.h"

// moc cannot read the program's own headers, and this class needs none of them for its
// meta-object.
#ifndef Q_MOC_RUN
#include "WizardPageCallbacks.h"
#endif

class QCheckBox;
class THtmlLabel;
class TLabeledEdit;

// Shown when the company's proxy demands a login (Basic): user name and password for the proxy.
class TWizardProxyLoginFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // The authorization may be null (nothing stored).
    TWizardProxyLoginFrame(YProxyAuthorization authorization, bool saveAuthorization,
                           TShowConnectionSetup showConnectionSetup, TProxyLoginDone done,
                           QWidget* parent = nullptr);

    // After a rejected proxy login: empties the password and focuses it, unless the user shows
    // the password in clear and can correct it.
    void ClearAndFocusPasswordEdit();

    void Presented() override;
    void ButtonNextClick() override;
    void LinkClick() override;

private:
    void ShowPasswordCheckBoxClick();

    TProxyLoginDone fOnDone;
    TShowConnectionSetup fOnShowConnectionSetup;

    THtmlLabel* fDescriptionLabel;
    TLabeledEdit* fUserNameEdit;
    TLabeledEdit* fPasswordEdit;
    QCheckBox* fSaveAuthorizationCheckBox;
    QCheckBox* fShowPasswordCheckBox;
};
