#pragma once

#include "TWizardFrame.h"

// moc cannot read the program's own headers, and this class needs none of them for its
// meta-object.
#ifndef Q_MOC_RUN
#include "WizardPageCallbacks.h"
#endif

class QRadioButton;
class THtmlLabel;

// The choice between installing the downloaded program now and saving its installation for
// later. The page stays on the stack and keeps the choice when the user comes back to it.
class TWizardInstallOrSaveFrame final : public TWizardFrame {
    Q_OBJECT

public:
    explicit TWizardInstallOrSaveFrame(TRunOrSaveDone done, QWidget* parent = nullptr);

    void ButtonNextClick() override;

private:
    // "&Instalovat" while installing is chosen, else "&Další >" (the folder page follows).
    void UpdateNextButtonCaption();

    const TRunOrSaveDone fOnDone;

    QRadioButton* fRunRadioButton;
    THtmlLabel* fRunDescriptionLabel;
    QRadioButton* fSaveRadioButton;
    THtmlLabel* fSaveDescriptionLabel;
};
