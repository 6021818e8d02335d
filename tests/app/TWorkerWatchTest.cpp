/*
 * Tests TWorkerWatch. It calls back once no worker thread still holds an added task. It gives up
 * after GraceMs unless told to wait without limit, and WorkersRunning reports whether a task is
 * still held. TWorker stands in for a thread holding its task until released, and
 * MillisecondsUntilFinished times how long the callback takes.
 */
#include "TWorkerWatch.h"

#include "../support/WaitUntil.h"

#include <atomic>
#include <thread>

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Has no members; only its lifetime matters to the watch.
class TTask final : public TPureObject {};

// A worker thread that holds its task until it is released, as a service call in flight does.
class TWorker final {
public:
    // The lambda's captured copy is the thread's hold on the task; it polls every 1 ms and drops
    // the reference once released.
    explicit TWorker(TRef<TTask> task)
        : fThread([this, task = std::move(task)]() mutable {
            while (!fRelease.load())
                std::this_thread::sleep_for(1ms);
            task = nullptr;
        }) {}
    // Release comes before join, so the thread always ends and never outlives fRelease.
    ~TWorker() {
        Release();
        fThread.join();
    }
    void Release() { fRelease.store(true); }
    // Releases the task after the time, while the worker lives.
    void ReleaseAfter(std::chrono::milliseconds time) {
        // fContext is the timer's context, so the timer is dropped if the worker dies first. It
        // only fires while an event loop runs on this thread.
        QTimer::singleShot(time, Qt::PreciseTimer, &fContext, [this] { Release(); });
    }

private:
    std::atomic<bool> fRelease = false;
    std::thread fThread;
    QObject fContext;
};

// How long the watch took to call back, in milliseconds; -1 when it never did within 10 s.
qint64 MillisecondsUntilFinished(TWorkerWatch& watch, bool withoutLimit) {
    QElapsedTimer timer;
    timer.start();
    qint64 finishedAfter = -1;
    // The callback writes through references to locals, so the function must not return before it
    // runs; a negative value means it has not yet.
    watch.WhenFinished(withoutLimit, [&] { finishedAfter = timer.elapsed(); });
    WaitUntil([&] { return finishedAfter >= 0; });
    return finishedAfter;
}

} // namespace

TEST(TWorkerWatch, FinishesAtOnceWhenNoWorkerHoldsATask) {
    TWorkerWatch watch;
    watch.Add(PureNew<TTask>()); // ended: nobody holds it any more
    bool finished = false;
    watch.WhenFinished(false, [&] { finished = true; });
    EXPECT_TRUE(finished) << "no need to wait for the event loop";
    EXPECT_FALSE(watch.WorkersRunning());
}

TEST(TWorkerWatch, FinishesWhenTheWorkerLetsGoWithinTheGrace) {
    TWorkerWatch watch;
    auto task = PureNew<TTask>();
    watch.Add(task);
    // std::exchange moves the test's only reference into the worker, so only the worker's hold
    // decides when the watch finishes.
    TWorker worker(std::exchange(task, nullptr));
    EXPECT_TRUE(watch.WorkersRunning());
    worker.ReleaseAfter(200ms);
    const qint64 finishedAfter = MillisecondsUntilFinished(watch, false);
    EXPECT_GE(finishedAfter, 190);
    EXPECT_LT(finishedAfter, TWorkerWatch::GraceMs);
    EXPECT_FALSE(watch.WorkersRunning());
}

TEST(TWorkerWatch, GivesUpOnAStuckWorkerAfterTheGraceUnlessToldToWait) {
    // The same stuck worker is run twice: with a limit it is given up after GraceMs and still
    // counts as running; without one the callback waits for the 2500 ms release.
    for (const bool withoutLimit : {false, true}) {
        TWorkerWatch watch;
        auto task = PureNew<TTask>();
        watch.Add(task);
        TWorker worker(std::exchange(task, nullptr));
        worker.ReleaseAfter(2500ms);
        const qint64 finishedAfter = MillisecondsUntilFinished(watch, withoutLimit);
        if (withoutLimit) {
            EXPECT_GE(finishedAfter, 2490) << "an interrupted saving is waited for";
            EXPECT_FALSE(watch.WorkersRunning());
        } else {
            EXPECT_GE(finishedAfter, TWorkerWatch::GraceMs);
            EXPECT_LT(finishedAfter, 2400);
            EXPECT_TRUE(watch.WorkersRunning());
        }
    }
}
