#pragma once

#include "TPureWeakReference.h"

// Keeps the withdrawal of a registered callback possible: Unsubscribe, or releasing the
// handle, withdraws the callback if both it and its registrator still exist. Once the callback
// has run it is gone, and Unsubscribe does nothing.
class TPureCallbackHandle final : public TPureObject {
public:
    TPureCallbackHandle(YPureWeakReference registrator, YPureWeakReference callback);
    ~TPureCallbackHandle() override;

    void Unsubscribe();

private:
    const YPureWeakReference fRegistrator;
    const YPureWeakReference fCallback;
};

using YPureCallbackHandle = TRef<TPureCallbackHandle>;
