#pragma once

#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class QRadioButton;
class THtmlLabel;

// The choice between installing the downloaded program now and saving its installation for
// later. The page stays on the stack and keeps the choice when the user comes back to it.
class TWizardInstallOrSaveFrame final : public TWizardFrame {
    Q_OBJECT

public:
    explicit TWizardInstallOrSaveFrame(TRunOrSaveDone done, QWidget* parent = nullptr);

    void ButtonNextClick() override;
    // The chosen option, so that the arrow keys change the choice.
    [[nodiscard]] QWidget* FirstControl() const override;

private:
    // "&Instalovat" while installing is chosen, else "&Další >" (the folder page follows).
    void UpdateNextButtonCaption();

    const TRunOrSaveDone fOnDone;

    QRadioButton* fRunRadioButton;
    THtmlLabel* fRunDescriptionLabel;
    QRadioButton* fSaveRadioButton;
    THtmlLabel* fSaveDescriptionLabel;
};
