/*
 * Collects a user id and password in a credentials block, plus an edition combo box that stays
 * hidden until debug mode. Next checks both trimmed fields and passes the edition, a new
 * authorization and the save flag to the done callback. The link calls the connection-setup
 * callback.
 */
#include "TWizardKapiLoginFrame.h"

#include "Pure.h"
#include "PureFormat.h"
#include "THtmlLabel.h"
#include "TLabeledEdit.h"
#include "Wizard.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QComboBox>

using namespace Qt::Literals::StringLiterals;

TWizardKapiLoginFrame::TWizardKapiLoginFrame(TKapiKelvo kelvo, const YKapiAuthorization& authorization,
                                             bool saveAuthorization, TShowConnectionSetup showConnectionSetup,
                                             TKapiLoginDone done, QWidget* parent)
    : TWizardFrame(KapiLoginTitle, KapiLoginSubTitle, fpPersistent, ConnectionSetupLink, {}, parent)
    , fOnDone(std::move(done))
    , fOnShowConnectionSetup(std::move(showConnectionSetup))
    , fDescriptionLabel(Place(new THtmlLabel(this), u"DescriptionLabel", {64, 40, 457, 0}))
    , fKelvoComboBox(Place(new QComboBox(this), u"KelvoComboBox", {240, 142, 169, 23}))
    , fCredentials(this, u"UserIdEdit", UserIdCaption, 174) {
    setObjectName(u"KapiLoginFrame"_s);

    fDescriptionLabel->SetAutoSize(THtmlAutoSize::asHeight);
    fDescriptionLabel->SetHtml(KapiLoginDescription);

    fKelvoComboBox->setEditable(false);
    // The item order must follow the TKapiKelvo values: the given value is used as an index here,
    // and ButtonNextClick casts the index back.
    for (const TKapiKelvo item : {ggCZ, ggSK})
        fKelvoComboBox->addItem(FormatWithObjects(KelvoItemFormat, KelvoName(item)));
    fKelvoComboBox->setCurrentIndex(kelvo);
    // Hidden in normal mode, but it still holds the given value, and Next reports that value.
    fKelvoComboBox->setVisible(false);

    // A null authorization leaves both boxes empty. The save flag is set either way.
    if (authorization)
        fCredentials.SetLogin(authorization->UserId(), authorization->Password());
    fCredentials.SetSaveAuthorization(saveAuthorization);
}

void TWizardKapiLoginFrame::Presented() {
    // Focus goes to the first box still empty, so a stored user id leads straight to the password.
    fCredentials.FocusFirstEmptyBox();
}

void TWizardKapiLoginFrame::ButtonNextClick() {
    const auto kelvo = static_cast<TKapiKelvo>(fKelvoComboBox->currentIndex());
    const QString userId = Trimmed(fCredentials.NameEdit()->text());
    // Both fields are trimmed, so an entry of blanks only counts as missing. The first missing
    // field gets the warning, the page stays, and the callback is not called.
    if (userId.isEmpty()) {
        ShowEditWarning(fCredentials.NameEdit(), UserIdMissing);
        return;
    }
    const QString password = Trimmed(fCredentials.PasswordEdit()->text());
    if (password.isEmpty()) {
        ShowEditWarning(fCredentials.PasswordEdit(), PasswordMissing);
        return;
    }
    if (fOnDone)
        fOnDone(kelvo, PureNew<TKapiAuthorization>(userId, password), fCredentials.SaveAuthorization());
}

void TWizardKapiLoginFrame::LinkClick() {
    if (fOnShowConnectionSetup)
        fOnShowConnectionSetup();
}

void TWizardKapiLoginFrame::ActivateDebugMode() {
    // Only shows the box. Its selection was already reported on every Next.
    fKelvoComboBox->setVisible(true);
}

QWidget* TWizardKapiLoginFrame::FirstControl() const {
    return fCredentials.FirstControl();
}
