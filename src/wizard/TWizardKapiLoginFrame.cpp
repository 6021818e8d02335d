#include "TWizardKapiLoginFrame.h"

#include "Pure.h"
#include "PureFormat.h"
#include "THtmlLabel.h"
#include "TLabeledEdit.h"
#include "Wizard.h"
#include "WizardTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

TWizardKapiLoginFrame::TWizardKapiLoginFrame(TKapiKelvo kelvo, YKapiAuthorization authorization,
                                             bool saveAuthorization, TShowConnectionSetup showConnectionSetup,
                                             TKapiLoginDone done, QWidget* parent)
    : TWizardFrame(KapiLoginTitle, KapiLoginSubTitle, fpPersistent, ConnectionSetupLink, {}, parent)
    , fOnDone(std::move(done))
    , fOnShowConnectionSetup(std::move(showConnectionSetup))
    , fDescriptionLabel(new THtmlLabel(this))
    , fKelvoComboBox(new QComboBox(this))
    , fUserIdEdit(new TLabeledEdit(this))
    , fPasswordEdit(new TLabeledEdit(this))
    , fSaveAuthorizationCheckBox(new QCheckBox(this))
    , fShowPasswordCheckBox(new QCheckBox(this)) {
    setObjectName(u"KapiLoginFrame"_s);

    fDescriptionLabel->setObjectName(u"DescriptionLabel"_s);
    fDescriptionLabel->setGeometry(64, 40, 457, 0);
    fDescriptionLabel->SetAutoSize(THtmlAutoSize::asHeight);
    fDescriptionLabel->SetHtml(KapiLoginDescription);

    fKelvoComboBox->setObjectName(u"KelvoComboBox"_s);
    fKelvoComboBox->setGeometry(240, 142, 169, 23);
    fKelvoComboBox->setEditable(false);
    for (const TKapiKelvo item : {ggCZ, ggSK})
        fKelvoComboBox->addItem(FormatWithObjects(KelvoItemFormat, KelvoName(item)));
    fKelvoComboBox->setCurrentIndex(kelvo);
    fKelvoComboBox->setVisible(false);

    fUserIdEdit->setObjectName(u"UserIdEdit"_s);
    fUserIdEdit->SetCaption(UserIdCaption);
    fUserIdEdit->setGeometry(240, 174, 169, 23);

    fPasswordEdit->setObjectName(u"PasswordEdit"_s);
    fPasswordEdit->SetCaption(PasswordCaption);
    fPasswordEdit->setGeometry(240, 205, 169, 23);
    fPasswordEdit->SetMasked(true);

    fSaveAuthorizationCheckBox->setObjectName(u"SaveAuthorizationCheckBox"_s);
    fSaveAuthorizationCheckBox->setText(SaveAuthorizationCaption);
    fSaveAuthorizationCheckBox->setGeometry(240, 235, 193, 17);

    fShowPasswordCheckBox->setObjectName(u"ShowPasswordCheckBox"_s);
    fShowPasswordCheckBox->setText(ShowPasswordCaption);
    fShowPasswordCheckBox->setGeometry(240, 258, 193, 17);
    connect(fShowPasswordCheckBox, &QCheckBox::toggled, this,
            &TWizardKapiLoginFrame::ShowPasswordCheckBoxClick);

    if (authorization) {
        fUserIdEdit->setText(authorization->UserId());
        fPasswordEdit->setText(authorization->Password());
    }
    fSaveAuthorizationCheckBox->setChecked(saveAuthorization);
}

void TWizardKapiLoginFrame::ClearAndFocusPasswordEdit() {
    if (fShowPasswordCheckBox->isChecked())
        return;
    fPasswordEdit->clear();
    FocusIfPossible(fPasswordEdit);
}

void TWizardKapiLoginFrame::Presented() {
    if (fUserIdEdit->text().isEmpty())
        FocusIfPossible(fUserIdEdit);
    else if (fPasswordEdit->text().isEmpty())
        FocusIfPossible(fPasswordEdit);
}

void TWizardKapiLoginFrame::ButtonNextClick() {
    const auto kelvo = static_cast<TKapiKelvo>(fKelvoComboBox->currentIndex());
    const QString userId = Trimmed(fUserIdEdit->text());
    if (userId.isEmpty()) {
        ShowEditWarning(fUserIdEdit, UserIdMissing);
        return;
    }
    const QString password = Trimmed(fPasswordEdit->text());
    if (password.isEmpty()) {
        ShowEditWarning(fPasswordEdit, PasswordMissing);
        return;
    }
    if (fOnDone)
        fOnDone(kelvo, PureNew<TKapiAuthorization>(userId, password),
                fSaveAuthorizationCheckBox->isChecked());
}

void TWizardKapiLoginFrame::LinkClick() {
    if (fOnShowConnectionSetup)
        fOnShowConnectionSetup();
}

void TWizardKapiLoginFrame::ActivateDebugMode() {
    fKelvoComboBox->setVisible(true);
}

void TWizardKapiLoginFrame::ShowPasswordCheckBoxClick() {
    fPasswordEdit->SetMasked(!fShowPasswordCheckBox->isChecked());
}
