/*
 * Offers two radio options, installing now or saving, each with an HTML description beneath it.
 * Toggling the options updates the Next caption, and clicking a description checks its option.
 * Next reports wiInstall or wiSave to the done callback. Because the page is persistent, the
 * checked option survives Back, and FirstControl returns it.
 */
#include "TWizardInstallOrSaveFrame.h"

#include "THtmlLabel.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QRadioButton>

namespace {

THtmlLabel* DescriptionLabel(QWidget* page, QAnyStringView name, const QString& text,
                             const QPoint& position) {
    // The width is fixed at 377 and the height starts at zero. asHeight then grows the label to
    // fit the text wrapped at that width.
    auto* label = Place(new THtmlLabel(page), name, {position, QSize(377, 0)});
    label->SetAutoSize(THtmlAutoSize::asHeight);
    label->SetHtml(text);
    return label;
}

} // namespace

TWizardInstallOrSaveFrame::TWizardInstallOrSaveFrame(TRunOrSaveDone done, QWidget* parent)
    : TWizardFrame(InstallOrSaveTitle, InstallOrSaveSubTitle, fpPersistent, {}, {}, parent)
    , fOnDone(std::move(done))
    , fRunRadioButton(BoldRadioButton(this, u"RunRadioButton", InstallOrSaveRunCaption, {96, 112, 393, 17}))
    , fRunDescriptionLabel(
          DescriptionLabel(this, u"RunDescriptionLabel", InstallOrSaveRunDescription, {112, 130}))
    , fSaveRadioButton(
          BoldRadioButton(this, u"SaveRadioButton", InstallOrSaveSaveCaption, {96, 192, 393, 18}))
    , fSaveDescriptionLabel(
          DescriptionLabel(this, u"SaveDescriptionLabel", InstallOrSaveSaveDescription, {112, 210})) {
    // A screen reader reads each option with its explanation.
    fRunRadioButton->setAccessibleDescription(fRunDescriptionLabel->FullPlainText());
    fSaveRadioButton->setAccessibleDescription(fSaveDescriptionLabel->FullPlainText());
    // Run is checked before toggled is connected, so this emits to no slot. The caption is set
    // explicitly at the end instead.
    fRunRadioButton->setChecked(true);
    // Only Run's toggled is connected. Choosing Save unchecks Run, which emits toggled too, so one
    // connection covers both options.
    connect(fRunRadioButton, &QRadioButton::toggled, this,
            &TWizardInstallOrSaveFrame::UpdateNextButtonCaption);
    // The radio button is the context object, so the connection goes away together with the
    // button.
    connect(fRunDescriptionLabel, &THtmlLabel::Clicked, fRunRadioButton,
            [this] { fRunRadioButton->setChecked(true); });
    connect(fSaveDescriptionLabel, &THtmlLabel::Clicked, fSaveRadioButton,
            [this] { fSaveRadioButton->setChecked(true); });
    UpdateNextButtonCaption();
}

void TWizardInstallOrSaveFrame::UpdateNextButtonCaption() {
    SetButtonNextCaption(fRunRadioButton->isChecked() ? InstallOrSaveNextInstall : CaptionNextDefault);
}

void TWizardInstallOrSaveFrame::ButtonNextClick() {
    // Without a callback, the click does nothing and the page stays.
    if (fOnDone)
        fOnDone(fRunRadioButton->isChecked() ? wiInstall : wiSave);
}

QWidget* TWizardInstallOrSaveFrame::FirstControl() const {
    return fRunRadioButton->isChecked() ? fRunRadioButton : fSaveRadioButton;
}
