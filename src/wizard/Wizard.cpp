/*
 * Shows the wizard's messages through one message dialog per process, which is made on first use
 * and kept in a guarded pointer. SharedMessageDialog registers the dialog's deletion once as a Qt
 * post routine. On every call it also moves the dialog under the main window when that window
 * exists and applies the wizard palette again. The Show and Ask functions then fill the dialog and
 * run it modally, so each blocks until the user closes it. Titled texts become HTML through
 * TTitledMessage, and ShowEditWarning gives the focus back to the input box afterwards.
 */
#include "Wizard.h"

#include "DialogsEnvironment.h"
#include "PureAssert.h"
#include "TTitledMessage.h"
#include "WizardColours.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// A QPointer becomes null when its dialog is destroyed elsewhere, for example together with its
// parent window, so the next call makes a new dialog instead of using a dangling pointer.
QPointer<TMessageDialog> gSharedDialog;

// Runs from the application object's destructor, while widgets may still be destroyed.
void DestroySharedDialog() {
    // When the dialog is already gone, data() is null and deleting null does nothing.
    delete gSharedDialog.data();
}

} // namespace

TMessageDialog& SharedMessageDialog() {
    // Also true after the dialog was destroyed with its parent, because the guarded pointer was
    // cleared.
    if (!gSharedDialog) {
        gSharedDialog = new TMessageDialog;
        gSharedDialog->setObjectName(u"SharedMessageDialog"_s);
        // The static initialiser runs only once per process, so a dialog that is made again later
        // does not register the post routine a second time.
        static const bool cleanupRegistered = [] {
            qAddPostRoutine(DestroySharedDialog);
            return true;
        }();
        Q_UNUSED(cleanupRegistered);
    }
    // Owned by the program's window, the dialog is transient for it: the desktop keeps it over
    // the window and places it there.
    if (QWidget* owner = ApplicationMainWindow(); owner && gSharedDialog->parentWidget() != owner)
        gSharedDialog->setParent(owner, gSharedDialog->windowFlags());
    // The wizard's palette, as the window's, also before the window exists.
    gSharedDialog->setPalette(WizardPalette());
    return *gSharedDialog;
}

// The control is left untouched unless every condition holds: visible, enabled, able to take
// focus, and in a window that is shown.
void FocusIfPossible(QWidget* control) {
    PURE_ASSERT(control != nullptr);
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus &&
        control->window()->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

// The dialog is modal, so the focus moves back to the box only after the user has closed the
// warning.
void ShowEditWarning(QWidget* edit, const QString& sentence) {
    SharedMessageDialog().Execute(sentence, mtWarning, {mbOK});
    FocusIfPossible(edit);
}

void ShowTitledMessage(TMsgDlgType type, const QString& titledText) {
    // Unlike ShowEditWarning, the text is split into a title and an explanation and rendered as
    // HTML before it is shown.
    SharedMessageDialog().Execute(TTitledMessage::FromTitledText(titledText).Html(), type, {mbOK});
}

void ShowTitledInformation(const QString& titledText) {
    ShowTitledMessage(mtInformation, titledText);
}

void ShowTitledWarning(const QString& titledText) {
    ShowTitledMessage(mtWarning, titledText);
}

TModalResult AskTitledQuestion(const QString& titledText, TMsgDlgBtn defaultButton) {
    TMessageDialog& dialog = SharedMessageDialog();
    // Reset comes before the setters, so it cannot undo what they set for this question.
    dialog.Reset();
    dialog.SetMessageHtml(TTitledMessage::FromTitledText(titledText).Html());
    dialog.SetDialogType(mtConfirmation);
    dialog.SetButtons({mbYes, mbNo});
    dialog.SetDefaultButton(defaultButton);
    return dialog.ShowModal();
}

void ShowFriendlyError(const YKapiFriendlyError& error) {
    const TTitledMessage message = TTitledMessage::FromFriendlyError(error);
    TMessageDialog& dialog = SharedMessageDialog();
    dialog.Reset();
    dialog.SetMessageHtml(message.Html());
    dialog.SetDetailsTitleText(TechDetailsTitle);
    // The technical lines are joined with CRLF into one block of details text.
    dialog.SetDetailsText(message.techLines.join(u"\r\n"));
    dialog.SetDialogType(mtWarning);
    dialog.SetButtons({mbOK});
    dialog.SetWidth(640);
    dialog.ShowModal();
}
