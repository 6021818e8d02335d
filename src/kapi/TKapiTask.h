#pragma once

#include "TKapiFriendlyError.h"
#include "TPureCriticalSection.h"

#include <atomic>
#include <functional>

// The handle of one running service call or saving of files. After Cancel none of the call's
// callbacks runs any more; the decision is taken on the main thread when a callback would run.
class TKapiTask final : public TPureObject {
public:
    explicit TKapiTask(QString id)
        : fId(std::move(id)) {}

    [[nodiscard]] const QString& Id() const noexcept { return fId; }
    void Cancel();
    [[nodiscard]] bool Canceled() const;
    // Whether a callback may run now: not when the task was cancelled or the callback is
    // missing (both logged as a warning with the reasons).
    [[nodiscard]] bool CallbackEnabled(bool callbackPresent) const;
    template <class Callback>
    [[nodiscard]] bool CallbackEnabled(const Callback& callback) const {
        return CallbackEnabled(bool(callback));
    }

    [[nodiscard]] QString InfoDetails() const override;

private:
    mutable TPureCriticalSection fCriticalSection; // keeps a callback's decision and its log line together
    const QString fId;
    // Set on the main thread, read by the worker between its steps without the section.
    std::atomic<bool> fCanceled = false;
};

using YKapiTask = TRef<TKapiTask>;

using TKapiFailed = std::function<void(const YKapiFriendlyError& error)>;

// Logs the failure and hands it to the main thread, where onFailed runs unless the task was
// cancelled meanwhile.
void ReportFailure(const TKapiFailed& onFailed, const YKapiFriendlyError& error, const YKapiTask& task);
