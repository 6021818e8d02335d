#include "TWizardProxyLoginFrame.h"

#include "Pure.h"
#include "THtmlLabel.h"
#include "TLabeledEdit.h"
#include "Wizard.h"
#include "WizardTexts.h"

#include <QCheckBox>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

TWizardProxyLoginFrame::TWizardProxyLoginFrame(YProxyAuthorization authorization, bool saveAuthorization,
                                               TShowConnectionSetup showConnectionSetup, TProxyLoginDone done,
                                               QWidget* parent)
    : TWizardFrame(ProxyLoginTitle, ProxyLoginSubTitle, fpPersistent, ConnectionSetupLink, {}, parent)
    , fOnDone(std::move(done))
    , fOnShowConnectionSetup(std::move(showConnectionSetup))
    , fDescriptionLabel(new THtmlLabel(this))
    , fUserNameEdit(new TLabeledEdit(this))
    , fPasswordEdit(new TLabeledEdit(this))
    , fSaveAuthorizationCheckBox(new QCheckBox(this))
    , fShowPasswordCheckBox(new QCheckBox(this)) {
    setObjectName(u"ProxyLoginFrame"_s);

    fDescriptionLabel->setObjectName(u"DescriptionLabel"_s);
    fDescriptionLabel->setGeometry(48, 40, 484, 0);
    fDescriptionLabel->SetAutoSize(THtmlAutoSize::asHeight);
    fDescriptionLabel->SetHtml(ProxyLoginDescription);

    fUserNameEdit->setObjectName(u"UserNameEdit"_s);
    fUserNameEdit->SetCaption(UserNameCaption);
    fUserNameEdit->setGeometry(240, 166, 169, 23);

    fPasswordEdit->setObjectName(u"PasswordEdit"_s);
    fPasswordEdit->SetCaption(PasswordCaption);
    fPasswordEdit->setGeometry(240, 197, 169, 23);
    fPasswordEdit->SetMasked(true);

    fSaveAuthorizationCheckBox->setObjectName(u"SaveAuthorizationCheckBox"_s);
    fSaveAuthorizationCheckBox->setText(SaveAuthorizationCaption);
    fSaveAuthorizationCheckBox->setGeometry(240, 227, 193, 17);

    fShowPasswordCheckBox->setObjectName(u"ShowPasswordCheckBox"_s);
    fShowPasswordCheckBox->setText(ShowPasswordCaption);
    fShowPasswordCheckBox->setGeometry(240, 250, 193, 17);
    connect(fShowPasswordCheckBox, &QCheckBox::toggled, this,
            &TWizardProxyLoginFrame::ShowPasswordCheckBoxClick);

    if (authorization) {
        fUserNameEdit->setText(authorization->UserName());
        fPasswordEdit->setText(authorization->Password());
    }
    fSaveAuthorizationCheckBox->setChecked(saveAuthorization);
}

void TWizardProxyLoginFrame::ClearAndFocusPasswordEdit() {
    if (fShowPasswordCheckBox->isChecked())
        return;
    fPasswordEdit->clear();
    FocusIfPossible(fPasswordEdit);
}

void TWizardProxyLoginFrame::Presented() {
    if (fUserNameEdit->text().isEmpty())
        FocusIfPossible(fUserNameEdit);
    else if (fPasswordEdit->text().isEmpty())
        FocusIfPossible(fPasswordEdit);
}

void TWizardProxyLoginFrame::ButtonNextClick() {
    const QString userName = Trimmed(fUserNameEdit->text());
    if (userName.isEmpty()) {
        ShowEditWarning(fUserNameEdit, UserNameMissing);
        return;
    }
    // Proxies may accept an empty password, and blanks may belong to it: taken as typed.
    const QString password = fPasswordEdit->text();
    if (fOnDone)
        fOnDone(PureNew<TProxyAuthorization>(userName, password), fSaveAuthorizationCheckBox->isChecked());
}

void TWizardProxyLoginFrame::LinkClick() {
    if (fOnShowConnectionSetup)
        fOnShowConnectionSetup();
}

void TWizardProxyLoginFrame::ShowPasswordCheckBoxClick() {
    fPasswordEdit->SetMasked(!fShowPasswordCheckBox->isChecked());
}
