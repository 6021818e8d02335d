#pragma once

#include <QAnyStringView>
#include <QString>

class QCheckBox;
class QWidget;
class TLabeledEdit;

// The boxes both login pages ask for a login with: a name box and a password box (masked until
// the user chooses to see it), and under them the check boxes that save the login and show the
// password. The controls are the page's own children, created in this order, so that the page's
// tab order and the names the tests find them by are those of the page itself.
class TWizardCredentialsBlock final {
public:
    // top: the name box's top edge on the page; the other controls follow below it.
    TWizardCredentialsBlock(QWidget* page, QAnyStringView nameEditName, const QString& nameCaption, int top);

    [[nodiscard]] TLabeledEdit* NameEdit() const noexcept { return fNameEdit; }
    [[nodiscard]] TLabeledEdit* PasswordEdit() const noexcept { return fPasswordEdit; }

    // The stored login.
    void SetLogin(const QString& name, const QString& password);
    [[nodiscard]] bool SaveAuthorization() const;
    void SetSaveAuthorization(bool save);

    // Focuses the name box if it is empty, else the password box if that is empty.
    void FocusFirstEmptyBox();
    // Where a user starts: the first empty box, or the name box when both are filled.
    [[nodiscard]] QWidget* FirstControl() const;
    // After a rejected login: empties the password and focuses it, unless the user shows the
    // password in clear and can correct it.
    void ClearAndFocusPasswordEdit();

private:
    TLabeledEdit* fNameEdit;
    TLabeledEdit* fPasswordEdit;
    QCheckBox* fSaveAuthorizationCheckBox;
    QCheckBox* fShowPasswordCheckBox;
};
