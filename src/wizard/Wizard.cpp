#include "Wizard.h"

#include "Pure.h"
#include "PureAssert.h"
#include "WizardTexts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<TMessageDialog> gSharedDialog;

// Runs from the application object's destructor, while widgets may still be destroyed.
void DestroySharedDialog() {
    delete gSharedDialog.data();
}

} // namespace

TMessageDialog& SharedMessageDialog() {
    if (!gSharedDialog) {
        gSharedDialog = new TMessageDialog;
        gSharedDialog->setObjectName(u"SharedMessageDialog"_s);
        static const bool cleanupRegistered = [] {
            qAddPostRoutine(DestroySharedDialog);
            return true;
        }();
        Q_UNUSED(cleanupRegistered);
    }
    return *gSharedDialog;
}

void FocusIfPossible(QWidget* control) {
    PURE_ASSERT(control != nullptr);
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus &&
        control->window()->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void ShowEditWarning(QWidget* edit, const QString& sentence) {
    SharedMessageDialog().Execute(sentence, mtWarning, {mbOK});
    FocusIfPossible(edit);
}

void ShowTitledMessage(TMsgDlgType type, const QString& titledText) {
    const QStringList parts = titledText.split(u'|');
    PURE_ASSERT(parts.size() == 2);
    const QString message = FormatWithObjects(u"<b>%s</b><br>%s", Trimmed(parts[0]), Trimmed(parts[1]));
    SharedMessageDialog().Execute(message, type, {mbOK});
}

void ShowTitledInformation(const QString& titledText) {
    ShowTitledMessage(mtInformation, titledText);
}

void ShowTitledWarning(const QString& titledText) {
    ShowTitledMessage(mtWarning, titledText);
}

void ShowFriendlyError(const YKapiFriendlyError& error) {
    PURE_ASSERT(error);
    TMessageDialog& dialog = SharedMessageDialog();
    dialog.Reset();
    const QString format =
        error->Solution().contains(u"<br><br>"_s) ? u"<b>%s</b><br><br>%s"_s : u"<b>%s</b><br>%s"_s;
    dialog.SetMessageHtml(FormatWithObjects(format, error->Title(), error->Solution()));
    dialog.SetDetailsTitleText(TitleTechDetails);
    dialog.SetDetailsText(error->TechDetails()->JoinedBy(u"\r\n"));
    dialog.SetDialogType(mtWarning);
    dialog.SetButtons({mbOK});
    dialog.SetWidth(640);
    dialog.ShowModal();
}
