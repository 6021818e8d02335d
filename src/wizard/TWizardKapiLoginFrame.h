#pragma once

#include "TWizardCredentialsBlock.h"
#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class QComboBox;
class THtmlLabel;

// The wizard's first page: the user id and password that Velmora issued for downloads. It checks
// that both are filled in and hands them to the coordinator; it never talks to the server.
class TWizardKapiLoginFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // The authorization may be null (nothing stored).
    TWizardKapiLoginFrame(TKapiKelvo kelvo, const YKapiAuthorization& authorization, bool saveAuthorization,
                          TShowConnectionSetup showConnectionSetup, TKapiLoginDone done,
                          QWidget* parent = nullptr);

    // After a rejected login: empties the password and focuses it, unless the user shows the
    // password in clear and can correct it.
    void ClearAndFocusPasswordEdit() { fCredentials.ClearAndFocusPasswordEdit(); }

    void Presented() override;
    [[nodiscard]] QWidget* FirstControl() const override;
    void ButtonNextClick() override;
    void LinkClick() override;
    // Shows the edition box, so that the edition can be chosen before signing in.
    void ActivateDebugMode() override;

private:
    TKapiLoginDone fOnDone;
    TShowConnectionSetup fOnShowConnectionSetup;

    THtmlLabel* fDescriptionLabel;
    QComboBox* fKelvoComboBox;
    TWizardCredentialsBlock fCredentials;
};
