#pragma once

#include "TPureAsyncExecutorCallback.h"
#include "TPureCallbackHandleCreator.h"
#include "TPureCallbackRegistrator.h"
#include "TPureTask.h"

#include <deque>
#include <memory>

// Runs named tasks later, one per event, on the thread that created the executor, in the order
// they were enqueued and after the events already queued for that thread. A pending task can be
// withdrawn through the handle of its creator.
//
// Not thread-safe by design: Enqueue, DequeueAll, withdrawal and the running of tasks all happen
// on the creating thread, so the queue needs no lock.
class TPureAsyncExecutor final : public TPureCallbackRegistrator {
public:
    // Raises EPureError when the thread cannot receive events (no application object).
    explicit TPureAsyncExecutor(QString name);
    ~TPureAsyncExecutor() override;

    [[nodiscard]] const QString& Name() const noexcept { return fName; }

    // The creator is built from this executor and the task's queue entry; dropping it leaves
    // the task to run.
    YPureCallbackHandleCreator Enqueue(const YPureTask& task);
    // Withdraws every task that has not run yet.
    void DequeueAll();
    void WithdrawCallback(const YPureObject& callback) override;

    // "Name=%s, Queue=%s".
    [[nodiscard]] QString InfoDetails() const override;

private:
    class TWindow;
    void AssertOwnThread() const;
    void RunNextTask();

    const QString fName;
    std::unique_ptr<TWindow> fWindow;
    // One entry per posted event; a withdrawn entry is nulled, not removed, so that every
    // event still finds its own entry.
    std::deque<YPureAsyncExecutorCallback> fQueue;
};

using YPureAsyncExecutor = TRef<TPureAsyncExecutor>;
