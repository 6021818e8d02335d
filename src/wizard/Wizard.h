#pragma once

#include "TKapiFriendlyError.h"
#include "TMessageDialog.h"

class QWidget;

// How the wizard tells the user something: everything goes through the one message dialog of the
// process, reset before each message. All functions block until the user closes the dialog.

// The process's message dialog, made on first use and destroyed when the application object is.
[[nodiscard]] TMessageDialog& SharedMessageDialog();

// Gives the control the input focus when it can take it (visible, enabled, in a visible window).
void FocusIfPossible(QWidget* control);

// A warning about an input box, one sentence in the program's small HTML; the box has the focus
// afterwards.
void ShowEditWarning(QWidget* edit, const QString& sentence);

// A titled text "title|explanation" (exactly one "|"; blanks around both parts are removed), the
// title bold above the explanation, which may hold the program's small HTML.
void ShowTitledMessage(TMsgDlgType type, const QString& titledText);
void ShowTitledInformation(const QString& titledText);
void ShowTitledWarning(const QString& titledText);

// A question "title|explanation" with the buttons Yes and No; returns mrYes or mrNo.
TModalResult AskTitledQuestion(const QString& titledText, TMsgDlgBtn defaultButton);

// A failure with its title and solution and, for experts, the technical lines shown literally.
void ShowFriendlyError(const YKapiFriendlyError& error);
