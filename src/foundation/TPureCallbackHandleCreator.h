#pragma once

#include "TPureCallbackHandle.h"
#include "TPureCallbackRegistrator.h"

// What registering a callback returns. It holds both parties weakly, so dropping it leaves the
// callback registered; taking a Handle makes the callback withdrawable.
class TPureCallbackHandleCreator final : public TPureObject {
public:
    TPureCallbackHandleCreator(const YPureCallbackRegistrator& registrator, const YPureObject& callback);

    // A new handle on the same two parties.
    [[nodiscard]] YPureCallbackHandle Handle() const;

private:
    const YPureWeakReference fRegistrator;
    const YPureWeakReference fCallback;
};

using YPureCallbackHandleCreator = TRef<TPureCallbackHandleCreator>;
