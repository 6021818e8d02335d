#pragma once

#include "PureGlobals.h"

#include <QString>

// User name and password for Basic authorization of a request itself (not of the proxy). The
// web call sends them to the request's own origin only. The program has no implementation of
// its own; one that is given must keep the password out of its Info text, and its Copy must
// be safe to hand to another thread.
class TWapiAuthorization : public TPureCopyable {
public:
    [[nodiscard]] virtual QString UserName() const = 0;
    [[nodiscard]] virtual QString Password() const = 0;
};

using YWapiAuthorization = TRef<TWapiAuthorization>;
