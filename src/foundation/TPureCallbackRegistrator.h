#pragma once

#include "TPureObject.h"

// Something that keeps registered callback objects and can withdraw one of them again.
class TPureCallbackRegistrator : public virtual TPureObject {
public:
    // Withdraws every registration of the callback (compared with IsEqual); a null callback is
    // an assertion failure.
    virtual void WithdrawCallback(const YPureObject& callback) = 0;
};

using YPureCallbackRegistrator = TRef<TPureCallbackRegistrator>;
