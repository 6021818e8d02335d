#pragma once

#include "TPureObject.h"

// How the window reaches the flow that decides which page comes next.
class TWizardCoordinatorInterface : public virtual TPureObject {
public:
    // Loads what the flow needs and presents the first page.
    virtual void Start() = 0;
    // The user pressed Ctrl+D.
    virtual void UserRequiresDebugMode() = 0;
    // The user pressed Ctrl+L.
    virtual void UserRequiresDisplayLog() = 0;
};

using YWizardCoordinator = TRef<TWizardCoordinatorInterface>;
