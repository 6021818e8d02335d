#include "TPureCallbackHandle.h"

#include "PureApplication.h"
#include "PureGlobals.h"
#include "TPureCallbackRegistrator.h"

TPureCallbackHandle::TPureCallbackHandle(YPureWeakReference registrator, YPureWeakReference callback)
    : fRegistrator(std::move(registrator))
    , fCallback(std::move(callback)) {}

TPureCallbackHandle::~TPureCallbackHandle() {
    // A destructor cannot raise; a withdrawal that fails (a handle released on a foreign
    // thread) ends where every other unhandled failure ends.
    try {
        Unsubscribe();
    } catch (...) {
        HandleApplicationError(std::current_exception());
    }
}

void TPureCallbackHandle::Unsubscribe() {
    const YPureObject registrator = StrongReferenceOf(fRegistrator);
    const YPureObject callback = StrongReferenceOf(fCallback);
    if (registrator && callback)
        registrator->GetSupported<TPureCallbackRegistrator>()->WithdrawCallback(callback);
}
