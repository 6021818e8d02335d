#pragma once

#include "TPureTask.h"

// One queue entry of an executor. It lives only while its task is pending, so a weak
// reference to it tells whether the task can still be withdrawn.
class TPureAsyncExecutorCallback final : public TPureObject {
public:
    // A null task is an assertion failure.
    explicit TPureAsyncExecutorCallback(YPureTask task);

    [[nodiscard]] const YPureTask& Task() const noexcept { return fTask; }

    // The task's Info.
    [[nodiscard]] QString Info() const override;

private:
    const YPureTask fTask;
};

using YPureAsyncExecutorCallback = TRef<TPureAsyncExecutorCallback>;
