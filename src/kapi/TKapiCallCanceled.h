#pragma once

#include "TPureObject.h"

// The result of a call that was cancelled: there is nothing to report to anybody.
class TKapiCallCanceled final : public TPureObject {};

using YKapiCallCanceled = TRef<TKapiCallCanceled>;

// The one shared marker, created on first use from any thread and kept to the end.
[[nodiscard]] YKapiCallCanceled CallCanceled();
