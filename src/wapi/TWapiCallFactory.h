#pragma once

#include "TWapiCall.h"

class TWapiRequest;

// Makes the call that executes a request, where the real web call is to be replaced (a
// session's tests, for example). Without a factory a request makes a TWapiWebCall.
class TWapiCallFactory : public virtual TPureObject {
public:
    [[nodiscard]] virtual YWapiCall CreateCall(const TRef<TWapiRequest>& request) = 0;
};

using YWapiCallFactory = TRef<TWapiCallFactory>;
