/*
 * Holds what the window shows in its header and footer for the presented page. Each setter stores
 * its value and then passes the change on through UpdateFrameControls, so the window's controls
 * follow the page while it is presented.
 */
#include "TWizardFrame.h"

#include "DialogsEnvironment.h"
#include "WizardColours.h"
#include "WizardTexts.h"

// An empty Next caption becomes CaptionNextDefault here, so ButtonNextCaption never returns an
// empty string.
TWizardFrame::TWizardFrame(QString mainTitle, QString subTitle, TWizardFramePersistence persistence,
                           QString linkCaption, const QString& buttonNextCaption, QWidget* parent)
    : QWidget(parent)
    , fMainTitle(std::move(mainTitle))
    , fSubTitle(std::move(subTitle))
    , fPersistence(persistence)
    , fLinkCaption(std::move(linkCaption))
    , fButtonNextCaption(buttonNextCaption.isEmpty() ? CaptionNextDefault : buttonNextCaption) {
    setFont(StandardDialogFont());
    // The window's palette, also for a page on its own.
    setPalette(WizardPalette());
    resize(DesignWidth, DesignHeight);
    // A page without controls of its own (a progress page) is what a screen reader announces.
    setAccessibleName(fMainTitle);
    setAccessibleDescription(fSubTitle);
}

void TWizardFrame::SetLinkCaption(const QString& caption) {
    fLinkCaption = caption;
    UpdateFrameControls();
}

void TWizardFrame::SetButtonNextCaption(const QString& caption) {
    fButtonNextCaption = caption;
    UpdateFrameControls();
}

void TWizardFrame::SetButtonNextEnabled(bool enabled) {
    fButtonNextEnabled = enabled;
    UpdateFrameControls();
}

bool TWizardFrame::IsKindOf(TWizardFrameClass kind) const {
    // A null kind matches nothing. inherits() is also true for the page's own class, so a kind
    // matches its subclasses as well.
    return kind && metaObject()->inherits(kind);
}

void TWizardFrame::UpdateFrameControls() {
    // Until the window assigns a handler, for example on a page not yet pushed, a change is only
    // stored.
    if (fOnUpdateFrameControls)
        fOnUpdateFrameControls();
}
