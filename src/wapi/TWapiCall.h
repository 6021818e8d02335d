#pragma once

#include "TPureObject.h"
#include "TWapiBodySink.h"
#include "Wapi.h"

#include <functional>

class TWapiOutcome;

// Reports the progress of a call: the direction, a flag that cancels the call when the
// callback sets it (false on entry), the total announced for that direction when it began (0
// when none was) and the bytes moved in it so far. It runs on the thread that executes the call.
using TWapiCallProgress = std::function<void(TWapiDataFlow flow, bool& cancel, qint64 total, qint64 soFar)>;

// One execution of a request.
class TWapiCall : public virtual TPureObject {
public:
    // Blocks until the exchange is over and classifies what came of it; failures of the
    // network are outcomes, never exceptions. The callback may be empty. With a sink, the body
    // of a successful response goes to it instead of the response's content.
    [[nodiscard]] virtual TRef<TWapiOutcome> Execute(const TWapiCallProgress& onProgress,
                                                     TWapiBodySink* bodySink = nullptr) = 0;
    // The request's id.
    [[nodiscard]] virtual QString Id() const = 0;
};

using YWapiCall = TRef<TWapiCall>;
