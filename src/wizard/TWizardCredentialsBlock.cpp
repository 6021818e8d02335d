/*
 * Builds the credential controls of a login page as direct children of that page, stacked in one
 * column from a given top edge. It also makes the show-password check box unmask the password box.
 * The other methods fill or read the boxes and the save check box, and choose which box gets focus
 * from which boxes are still empty.
 */
#include "TWizardCredentialsBlock.h"

#include "TLabeledEdit.h"
#include "Wizard.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QCheckBox>

// The members are initialised in their declaration order, which is the creation and tab order. For
// example, top 100 puts the password box at 131 and the two check boxes at 161 and 184.
TWizardCredentialsBlock::TWizardCredentialsBlock(QWidget* page, QAnyStringView nameEditName,
                                                 const QString& nameCaption, int top)
    : fNameEdit(Place(new TLabeledEdit(page), nameEditName, {240, top, 169, 23}))
    , fPasswordEdit(Place(new TLabeledEdit(page), u"PasswordEdit", {240, top + 31, 169, 23}))
    , fSaveAuthorizationCheckBox(
          Place(new QCheckBox(page), u"SaveAuthorizationCheckBox", {240, top + 61, 193, 17}))
    , fShowPasswordCheckBox(Place(new QCheckBox(page), u"ShowPasswordCheckBox", {240, top + 84, 193, 17})) {
    fNameEdit->SetCaption(nameCaption);
    fPasswordEdit->SetCaption(PasswordCaption);
    fPasswordEdit->SetMasked(true);
    fSaveAuthorizationCheckBox->setText(SaveAuthorizationCaption);
    fShowPasswordCheckBox->setText(ShowPasswordCaption);
    // The password edit is the connection's context, so the connection ends when that edit is
    // destroyed.
    QObject::connect(fShowPasswordCheckBox, &QCheckBox::toggled, fPasswordEdit,
                     [password = fPasswordEdit](bool shown) { password->SetMasked(!shown); });
}

void TWizardCredentialsBlock::SetLogin(const QString& name, const QString& password) {
    fNameEdit->setText(name);
    fPasswordEdit->setText(password);
}

bool TWizardCredentialsBlock::SaveAuthorization() const {
    return fSaveAuthorizationCheckBox->isChecked();
}

void TWizardCredentialsBlock::SetSaveAuthorization(bool save) {
    fSaveAuthorizationCheckBox->setChecked(save);
}

void TWizardCredentialsBlock::FocusFirstEmptyBox() {
    if (fNameEdit->text().isEmpty())
        FocusIfPossible(fNameEdit);
    else if (fPasswordEdit->text().isEmpty())
        FocusIfPossible(fPasswordEdit);
}

QWidget* TWizardCredentialsBlock::FirstControl() const {
    if (!fNameEdit->text().isEmpty() && fPasswordEdit->text().isEmpty())
        return fPasswordEdit;
    return fNameEdit;
}

// A password shown in clear is kept, because the user can see it and correct it.
void TWizardCredentialsBlock::ClearAndFocusPasswordEdit() {
    if (fShowPasswordCheckBox->isChecked())
        return;
    fPasswordEdit->clear();
    FocusIfPossible(fPasswordEdit);
}
