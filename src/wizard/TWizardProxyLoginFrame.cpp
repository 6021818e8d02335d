/*
 * Asks for the proxy's user name and password in a credentials block. Next requires a name but
 * passes the password as typed to the done callback, together with the save flag. The link calls
 * the connection-setup callback.
 */
#include "TWizardProxyLoginFrame.h"

#include "Pure.h"
#include "THtmlLabel.h"
#include "TLabeledEdit.h"
#include "Wizard.h"
#include "WizardControls.h"
#include "WizardTexts.h"

using namespace Qt::Literals::StringLiterals;

TWizardProxyLoginFrame::TWizardProxyLoginFrame(const YProxyAuthorization& authorization,
                                               bool saveAuthorization,
                                               TShowConnectionSetup showConnectionSetup, TProxyLoginDone done,
                                               QWidget* parent)
    : TWizardFrame(ProxyLoginTitle, ProxyLoginSubTitle, fpPersistent, ConnectionSetupLink, {}, parent)
    , fOnDone(std::move(done))
    , fOnShowConnectionSetup(std::move(showConnectionSetup))
    , fDescriptionLabel(Place(new THtmlLabel(this), u"DescriptionLabel", {48, 40, 484, 0}))
    , fCredentials(this, u"UserNameEdit", UserNameCaption, 166) {
    setObjectName(u"ProxyLoginFrame"_s);

    fDescriptionLabel->SetAutoSize(THtmlAutoSize::asHeight);
    fDescriptionLabel->SetHtml(ProxyLoginDescription);

    // A null authorization leaves both boxes empty. The save flag is set either way.
    if (authorization)
        fCredentials.SetLogin(authorization->UserName(), authorization->Password());
    fCredentials.SetSaveAuthorization(saveAuthorization);
}

void TWizardProxyLoginFrame::Presented() {
    // Focus goes to the first empty box, so a stored user name leads straight to the password.
    fCredentials.FocusFirstEmptyBox();
}

void TWizardProxyLoginFrame::ButtonNextClick() {
    const QString userName = Trimmed(fCredentials.NameEdit()->text());
    // The name is trimmed, so blanks alone count as missing: the warning shows, the page stays,
    // and the callback is not called.
    if (userName.isEmpty()) {
        ShowEditWarning(fCredentials.NameEdit(), UserNameMissing);
        return;
    }
    // Proxies may accept an empty password, and blanks may belong to it: taken as typed.
    const QString password = fCredentials.PasswordEdit()->text();
    if (fOnDone)
        fOnDone(PureNew<TProxyAuthorization>(userName, password), fCredentials.SaveAuthorization());
}

void TWizardProxyLoginFrame::LinkClick() {
    if (fOnShowConnectionSetup)
        fOnShowConnectionSetup();
}

QWidget* TWizardProxyLoginFrame::FirstControl() const {
    return fCredentials.FirstControl();
}
