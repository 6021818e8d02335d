#pragma once

#include "TWizardFrame.h"

// moc cannot read the program's own headers, and this class needs none of them for its
// meta-object.
#ifndef Q_MOC_RUN
#include "WizardPageCallbacks.h"
#endif

class QCheckBox;
class QComboBox;
class THtmlLabel;
class TLabeledEdit;

// The wizard's first page: the user id and password that Velmora issued for downloads. It checks
// that both are filled in and hands them to the coordinator; it never talks to the server.
class TWizardKapiLoginFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // The authorization may be null (nothing stored).
    TWizardKapiLoginFrame(TKapiKelvo kelvo, YKapiAuthorization authorization, bool saveAuthorization,
                          TShowConnectionSetup showConnectionSetup, TKapiLoginDone done,
                          QWidget* parent = nullptr);

    // After a rejected login: empties the password and focuses it, unless the user shows the
    // password in clear and can correct it.
    void ClearAndFocusPasswordEdit();

    void Presented() override;
    void ButtonNextClick() override;
    void LinkClick() override;
    // Shows the edition box, so that the edition can be chosen before signing in.
    void ActivateDebugMode() override;

private:
    void ShowPasswordCheckBoxClick();

    TKapiLoginDone fOnDone;
    TShowConnectionSetup fOnShowConnectionSetup;

    THtmlLabel* fDescriptionLabel;
    QComboBox* fKelvoComboBox;
    TLabeledEdit* fUserIdEdit;
    TLabeledEdit* fPasswordEdit;
    QCheckBox* fSaveAuthorizationCheckBox;
    QCheckBox* fShowPasswordCheckBox;
};
