/*
 * Hands out one process-wide cancellation marker, shared by every caller.
 */
#include "TKapiCallCanceled.h"

#include "PureGlobals.h"

namespace {
std::atomic<TKapiCallCanceled*> gCallCanceled;
} // namespace

YKapiCallCanceled CallCanceled() {
    return YKapiCallCanceled(&PureGlobal(gCallCanceled, [] { return PureNew<TKapiCallCanceled>(); }));
}
