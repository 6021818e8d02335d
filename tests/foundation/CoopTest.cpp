/*
 * Tests the Coop scheduling calls and the asynchronous task executor against the main thread's Qt
 * event loop. Worker threads come from std::thread and are joined, while the main thread waits
 * with WaitUntil or ProcessEventsFor so that queued procedures get their turn. The CoopScheduling
 * fixture redirects the Coop log into a temporary file and reads its Error lines back. Both
 * fixtures install a RecordingHandler, so a test can check what was logged and what reached the
 * application, and on which thread. TContext records the thread that destroyed it, which shows who
 * held the last reference.
 */
#include "Coop.h"

#include "../support/QtPrinters.h"
#include "../support/WaitUntil.h"
#include "EPureException.h"
#include "PureApplication.h"
#include "TPureClosureTask.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Waits on a background thread, without an event loop, for the main thread to set a flag.
bool WaitFor(const std::atomic<bool>& flag) {
    // The ten-second bound makes a scheduling fault fail the test instead of hanging it; the final
    // load reports whether the flag arrived in time.
    const QDeadlineTimer deadline(10s);
    while (!flag.load() && !deadline.hasExpired())
        std::this_thread::sleep_for(1ms);
    return flag.load();
}

// Records what reaches the application's error handler, and on which thread.
class RecordingHandler {
public:
    struct Call {
        QString text;
        QString sender; // the sender's Info, read while the handler runs
        // Taken from PureIsMainThread at the moment of the call; the tests use it to check that
        // failures are shown on the main thread.
        bool onMainThread;
    };

    // Keeps the handler it replaced and puts it back in the destructor, so a fixture owning one
    // leaves the global handler as it found it. The lambda locks fMutex because Calls may read the
    // vector from the test thread while the handler is adding to it.
    RecordingHandler() {
        fPrevious = SetApplicationErrorHandler([this](std::exception_ptr error, const TPureObject* sender) {
            std::lock_guard lock(fMutex);
            fCalls.push_back({ExceptionText(error), sender ? sender->Info() : QString(), PureIsMainThread()});
        });
    }
    ~RecordingHandler() { SetApplicationErrorHandler(fPrevious); }

    // Returns a copy taken under the lock, so callers inspect it without holding fMutex.
    std::vector<Call> Calls() const {
        std::lock_guard lock(fMutex);
        return fCalls;
    }

private:
    TPureApplicationErrorHandler fPrevious;
    mutable std::mutex fMutex;
    std::vector<Call> fCalls;
};

// An object handed to the scheduling as its context; it notes where it was released.
class TContext final : public TPureObject {
public:
    // With no pointer nothing is recorded; otherwise the pointed atomic must outlive the context,
    // since the destructor writes to it.
    explicit TContext(std::atomic<std::uint32_t>* releasedOn = nullptr)
        : fReleasedOn(releasedOn) {}
    // Stores the id of the thread that runs the destructor, i.e. the one dropping the last
    // reference; tests compare it with the main thread or a worker id.
    ~TContext() override {
        if (fReleasedOn)
            fReleasedOn->store(PureCurrentThreadId());
    }
    // Makes the context appear as "<TContext: Job>" in the logged messages checked below.
    QString InfoDetails() const override { return u"Job"_s; }

private:
    std::atomic<std::uint32_t>* fReleasedOn;
};

// The Coop log writes into a file; its Error lines are read back.
class CoopScheduling : public testing::Test {
protected:
    struct ErrorLine {
        QString writerThread; // empty when written on the main thread
        QString message;
    };

    // Each test logs into its own temporary folder; TearDown clears the writer so that no later
    // test writes into a folder that has been deleted.
    void SetUp() override {
        CoopLog().SetWriter(PureNew<TPureLogFileWriter>(fFolder.filePath(u"Tandrel.log"_s), 0));
    }
    void TearDown() override { CoopLog().SetWriter(nullptr); }

    // Rereads the whole file on each call, so the result accumulates over the test. Only Error
    // lines from Coop match, and the "\r$" in multiline mode requires CRLF line ends. For "E
    // 10:00:00.000 | #Name Coop: text" with CRLF, group 1 gives writerThread "Name" and group 2
    // gives message "text".
    std::vector<ErrorLine> ErrorLines() const {
        QFile file(fFolder.filePath(u"Tandrel.log"_s));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        static const QRegularExpression line(
            u"^E \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\| (?:#([A-Za-z]+) )?Coop: (.*)\r$"_s,
            QRegularExpression::MultilineOption);
        std::vector<ErrorLine> lines;
        for (auto match = line.globalMatch(QString::fromUtf8(file.readAll())); match.hasNext();) {
            const auto found = match.next();
            lines.push_back({found.captured(1), found.captured(2)});
        }
        return lines;
    }

    // Thread names in the log take this form, both as the writer after '#' and inside message
    // prefixes.
    static QString ThreadName(std::uint32_t threadId) { return IdentifierOf(threadId); }

    QTemporaryDir fFolder;
    RecordingHandler fHandler;
};

} // namespace

TEST(Coop, ThreadPrefixNamesOnlyOtherThreads) {
    // The main thread gets no prefix; any other thread gets '#', its IdentifierOf name and a dot.
    EXPECT_EQ(ThreadPrefix(PureMainThreadId()), QString());
    EXPECT_EQ(ThreadPrefix(0x02B4C5D8), u"#GankaPlepi."_s);
}

// A null procedure is ignored: the context is not retained, so its count stays 1. ProcessEventsFor
// gives any wrongly queued event its chance to run and show up.
TEST_F(CoopScheduling, NullProceduresDoNothingAndKeepNoContext) {
    auto context = PureNew<TContext>();
    ScheduleBackground(context, nullptr);
    ScheduleForeground(context, nullptr);
    ExecuteForeground(nullptr);
    EXPECT_EQ(context->ReferenceCount(), 1);
    ProcessEventsFor(20ms);
    EXPECT_TRUE(fHandler.Calls().empty());
    EXPECT_TRUE(ErrorLines().empty());
}

// Both events are posted before either runs, so the second one is already queued when the first
// one schedules its procedure; the procedure therefore runs after the handler returns and after
// that earlier event.
TEST_F(CoopScheduling, ForegroundFromTheMainThreadRunsAfterTheCurrentEvent) {
    QStringList steps;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ScheduleForeground(nullptr, [&] { steps << u"procedure"_s; });
            steps << u"handler returns"_s;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&] { steps << u"event queued before"_s; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return steps.size() == 3; }));
    EXPECT_EQ(steps, (QStringList{u"handler returns"_s, u"event queued before"_s, u"procedure"_s}));
}

TEST_F(CoopScheduling, ForegroundFromABackgroundThreadRunsInOrderOnTheMainThread) {
    std::atomic<std::uint32_t> releasedOn{0};
    QStringList steps; // touched on the main thread only
    std::thread worker([&] {
        auto context = PureNew<TContext>(&releasedOn);
        ScheduleForeground(context, [&] { steps << (PureIsMainThread() ? u"first on main"_s : u"first"_s); });
        ScheduleForeground(context,
                           [&] { steps << (PureIsMainThread() ? u"second on main"_s : u"second"_s); });
    });
    // ScheduleForeground only posts, so after the join nothing has run yet.
    worker.join(); // returned without waiting for the main loop
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(releasedOn.load(), 0u); // the queued procedures hold the context
    // Both procedures run on the main thread in the order scheduled, and the context is released
    // there after the last one.
    ASSERT_TRUE(WaitUntil([&] { return steps.size() == 2 && releasedOn.load() != 0; }));
    EXPECT_EQ(steps, (QStringList{u"first on main"_s, u"second on main"_s}));
    EXPECT_EQ(releasedOn.load(), PureMainThreadId());
}

TEST_F(CoopScheduling, FailingForegroundProcedureIsLoggedAndShownAndTheLoopGoesOn) {
    std::atomic<std::uint32_t> releasedOn{0};
    std::atomic<std::uint32_t> workerId{0};
    bool nextRan = false;
    std::thread worker([&] {
        workerId = PureCurrentThreadId();
        // Only the scheduled procedure holds this context, so its release thread shows where the
        // failed procedure was dropped.
        ScheduleForeground(PureNew<TContext>(&releasedOn), [] { throw EPureError(u"boom"_s); });
        ScheduleForeground(nullptr, [&] { nextRan = true; });
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return nextRan; }));

    const auto lines = ErrorLines();
    // Exactly one Error line: written by the main thread, with the scheduling thread's prefix, the
    // call with the context's Info, and the exception text.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].writerThread, QString()); // logged by the main thread
    EXPECT_EQ(lines[0].message, u"#"_s + ThreadName(workerId) +
                                    u".ScheduleForeground(<TContext: Job>, procedure) EPureError: boom"_s);
    // The failure also reaches the handler once, on the main thread, and nextRan shows the
    // following procedure still ran.
    const auto calls = fHandler.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, u"EPureError: boom"_s);
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(releasedOn.load(), PureMainThreadId());
}

TEST_F(CoopScheduling, FailingBackgroundProcedureIsLoggedAndShownOnTheMainThread) {
    struct Case {
        bool fromMainThread;
        std::function<void()> procedure;
        QString text;
    };
    // The cases cover scheduling from the main thread and from a worker, and a non-standard
    // exception whose text names its type.
    const Case cases[] = {
        {true, [] { throw EPureError(u"Server gone"_s); }, u"EPureError: Server gone"_s},
        {false, [] { throw EPureError(u"Server gone"_s); }, u"EPureError: Server gone"_s},
        {false, [] { throw 42; }, u"Non-standard exception: int"_s},
    };
    std::size_t expectedCalls = 0;
    for (const Case& c : cases) {
        // Stays the main thread's id when scheduling from main, so ThreadPrefix gives an empty
        // prefix for that case.
        std::uint32_t callerId = PureMainThreadId();
        if (c.fromMainThread) {
            ScheduleBackground(PureNew<TContext>(), c.procedure);
        } else {
            std::thread caller([&] {
                callerId = PureCurrentThreadId();
                ScheduleBackground(PureNew<TContext>(), c.procedure);
            });
            caller.join();
        }
        ++expectedCalls;
        // Each case adds exactly one handler call, so waiting for the running count ties the
        // checks to this case.
        ASSERT_TRUE(WaitUntil([&] { return fHandler.Calls().size() == expectedCalls; }))
            << c.text.toStdString();
        const auto call = fHandler.Calls().back();
        EXPECT_EQ(call.text, c.text);
        EXPECT_TRUE(call.onMainThread);

        const auto lines = ErrorLines();
        ASSERT_EQ(lines.size(), expectedCalls);
        // The writer is a background thread other than the caller, while the message prefix names
        // the caller.
        EXPECT_NE(lines.back().writerThread, QString()); // logged by the background thread
        EXPECT_NE(lines.back().writerThread, ThreadName(callerId));
        EXPECT_EQ(lines.back().message,
                  ThreadPrefix(callerId) + u"ScheduleBackground(<TContext: Job>, procedure) "_s + c.text);
    }
    EXPECT_TRUE(
        ErrorLines()[0].message.startsWith(u"ScheduleBackground("_s)); // no prefix for the main thread
}

TEST_F(CoopScheduling, BackgroundWorkKeepsItsContextAndReleasesItOnItsOwnThread) {
    std::atomic<std::uint32_t> releasedOn{0};
    std::atomic<std::uint32_t> workerId{0};
    std::atomic<bool> callerLetGo{false};
    std::atomic<bool> aliveDuringWork{false};
    auto context = PureNew<TContext>(&releasedOn);
    ScheduleBackground(context, [&] {
        workerId = PureCurrentThreadId();
        // Holds the worker until the caller has dropped its reference; releasedOn still 0
        // afterwards proves the scheduled work keeps the context alive.
        WaitFor(callerLetGo);
        aliveDuringWork = releasedOn.load() == 0;
    });
    context.reset();
    callerLetGo = true;
    ASSERT_TRUE(WaitUntil([&] { return releasedOn.load() != 0; }));
    EXPECT_TRUE(aliveDuringWork.load());
    // The context is released on the worker that ran the procedure, not on the main thread.
    EXPECT_EQ(releasedOn.load(), workerId.load());
    EXPECT_NE(releasedOn.load(), PureMainThreadId());
}

TEST_F(CoopScheduling, ExecuteForegroundRunsOnTheMainThreadAndWaits) {
    int value = 0; // written on the main thread, read by the worker after the hand-over
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> seenByWorker{0};
    std::atomic<std::uint32_t> workerId{0};
    QString rethrown;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        workerId = PureCurrentThreadId();
        ExecuteForeground([&] {
            ranOnMain = PureIsMainThread();
            value = 42;
        });
        // ExecuteForeground returned only after the procedure ran, so the write of 42 on the main
        // thread is visible here.
        seenByWorker = value;
        try {
            // The exception thrown on the main thread comes back to the worker as the same type
            // with its message.
            ExecuteForeground([] { throw EPureError(u"Disk full"_s); });
        } catch (const EPureError& error) {
            rethrown = error.Message();
        }
        done = true;
    });
    // The main thread must keep handling events while the worker waits inside ExecuteForeground,
    // so it waits first and joins only afterwards.
    const bool finished = WaitUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_EQ(seenByWorker.load(), 42);
    EXPECT_EQ(rethrown, u"Disk full"_s);

    // On the main thread the procedure runs at once, and a failure comes back the same way.
    bool ranDirectly = false;
    ExecuteForeground([&] { ranDirectly = true; });
    EXPECT_TRUE(ranDirectly);
    // On the main thread a failure propagates straight to the caller.
    EXPECT_THROW(ExecuteForeground([] { throw 7; }), int);

    // Both failures are logged, the first by the worker and the second by the main thread; neither
    // reaches the handler, because each was rethrown to its caller.
    const auto lines = ErrorLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].writerThread, ThreadName(workerId));
    EXPECT_EQ(lines[0].message,
              u"#"_s + ThreadName(workerId) + u".ExecuteForeground(procedure) EPureError: Disk full"_s);
    EXPECT_EQ(lines[1].writerThread, QString());
    EXPECT_EQ(lines[1].message, u"ExecuteForeground(procedure) Non-standard exception: int"_s);
    EXPECT_TRUE(fHandler.Calls().empty());
}

// A closure task shows its name, or its identity identifier when the name is empty; a callback
// wrapping a task shows the task's name. A null closure or null task fails an assertion.
TEST(TPureClosureTask, ShowsItsNameOrItsIdentityIdentifier) {
    auto named = PureNew<TPureClosureTask>(u"RemovePreviousFrame"_s, [] {});
    EXPECT_EQ(named->Info(), u"RemovePreviousFrame"_s);
    EXPECT_EQ(named->Name(), u"RemovePreviousFrame"_s);
    auto unnamed = PureNew<TPureClosureTask>(QString(), [] {});
    EXPECT_EQ(unnamed->Info(), unnamed->IdentityIdentifier());
    EXPECT_EQ(PureNew<TPureAsyncExecutorCallback>(named)->Info(), u"RemovePreviousFrame"_s);

    EXPECT_THROW((void)PureNew<TPureClosureTask>(u"x"_s, nullptr), EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TPureAsyncExecutorCallback>(nullptr), EPureAssertionFailed);
}

namespace {

// Each test gets a new executor named "Test" and its own handler; fRan records the order in which
// tasks run.
class Executor : public testing::Test {
protected:
    // A task that notes its name in fRan when it runs.
    YPureTask Task(const QString& name) {
        return PureNew<TPureClosureTask>(name, [this, name] { fRan << name; });
    }

    YPureAsyncExecutor fExecutor = PureNew<TPureAsyncExecutor>(u"Test"_s);
    QStringList fRan;
    RecordingHandler fHandler;
};

} // namespace

// Enqueue does not run a task at once: tasks wait behind the event already queued and run in
// enqueue order. Info lists the count and the names, then "()" once the queue is empty.
TEST_F(Executor, RunsTasksOneByOneAfterTheEventsAlreadyQueued) {
    QMetaObject::invokeMethod(
        qApp, [&] { fRan << u"event"_s; }, Qt::QueuedConnection);
    fExecutor->Enqueue(Task(u"A"_s));
    fExecutor->Enqueue(Task(u"B"_s));
    EXPECT_TRUE(fRan.isEmpty());
    EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=(2: A, B)>"_s);
    ASSERT_TRUE(WaitUntil([&] { return fRan.size() == 3; }));
    EXPECT_EQ(fRan, (QStringList{u"event"_s, u"A"_s, u"B"_s}));
    EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=()>"_s);
}

TEST_F(Executor, WithdrawnTaskDoesNotRunAndItsEventIsStillConsumed) {
    // Both ways of withdrawing are tried: Unsubscribe on the handle, and releasing the last
    // handle. The withdrawn entry stays listed as nil until its event is consumed.
    for (const bool byRelease : {false, true}) {
        fRan.clear();
        YPureCallbackHandle handle = fExecutor->Enqueue(Task(u"Withdrawn"_s))->Handle();
        fExecutor->Enqueue(Task(u"Kept"_s)); // creator dropped: the task stays
        if (byRelease)
            handle.reset();
        else
            handle->Unsubscribe();
        EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=(2: nil, Kept)>"_s);
        ASSERT_TRUE(WaitUntil([&] { return !fRan.isEmpty(); }));
        // Extra event processing checks that the withdrawn task does not run late.
        ProcessEventsFor(10ms);
        EXPECT_EQ(fRan, QStringList{u"Kept"_s});
        EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=()>"_s);
    }
    EXPECT_TRUE(fHandler.Calls().empty());
}

TEST_F(Executor, ReleasingAHandleAfterItsTaskRanDoesNothing) {
    YPureCallbackHandle handle = fExecutor->Enqueue(Task(u"A"_s))->Handle();
    ASSERT_TRUE(WaitUntil([&] { return fRan.size() == 1; }));
    fExecutor->Enqueue(Task(u"B"_s));
    handle.reset();
    // Releasing the handle of a task that already ran leaves the queue untouched, so B is still
    // listed and runs.
    EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=(1: B)>"_s);
    ASSERT_TRUE(WaitUntil([&] { return fRan.size() == 2; }));
    EXPECT_EQ(fRan, (QStringList{u"A"_s, u"B"_s}));
}

TEST_F(Executor, DequeueAllWithdrawsEveryPendingTask) {
    for (const QString& name : {u"A"_s, u"B"_s, u"C"_s})
        fExecutor->Enqueue(Task(name));
    // Every entry stays listed as nil; a task enqueued later still runs after them, and the queue
    // then empties.
    fExecutor->DequeueAll();
    EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=(3: nil, nil, nil)>"_s);
    fExecutor->Enqueue(Task(u"Later"_s));
    ASSERT_TRUE(WaitUntil([&] { return !fRan.isEmpty(); }));
    EXPECT_EQ(fRan, QStringList{u"Later"_s});
    EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=()>"_s);
    EXPECT_TRUE(fHandler.Calls().empty());
}

TEST_F(Executor, FailingTaskGoesToTheHandlerAndTheNextTaskRuns) {
    fExecutor->Enqueue(PureNew<TPureClosureTask>(u"Failing"_s, [] { throw EPureError(u"no frame"_s); }));
    fExecutor->Enqueue(Task(u"Next"_s));
    ASSERT_TRUE(WaitUntil([&] { return !fRan.isEmpty(); }));
    const auto calls = fHandler.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, u"EPureError: no frame"_s);
    // The failing task is no longer in the queue when the handler reads the executor's Info; only
    // Next remains.
    EXPECT_EQ(calls[0].sender, u"<TPureAsyncExecutor: Name=Test, Queue=(1: Next)>"_s);
}

TEST_F(Executor, InfoShowsTheFirstTenEntries) {
    for (int i = 0; i < 12; ++i)
        fExecutor->Enqueue(Task(QString::number(i)));
    // With 12 tasks the count shows 12, but only the first ten names appear, followed by "...".
    EXPECT_EQ(fExecutor->Info(),
              u"<TPureAsyncExecutor: Name=Test, Queue=(12: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, ...)>"_s);
    fExecutor->DequeueAll();
    // Waiting until the queue is empty lets the pending events be consumed before the fixture
    // ends.
    WaitUntil([&] { return fExecutor->Info().endsWith(u"Queue=()>"_s); });
}

TEST_F(Executor, BelongsToItsThread) {
    QString failure;
    std::thread foreign([&] {
        try {
            // Enqueue from another thread fails an assertion and leaves the queue unchanged.
            fExecutor->Enqueue(Task(u"Foreign"_s));
        } catch (const EPureAssertionFailed& error) {
            failure = error.Message();
        }
    });
    foreign.join();
    EXPECT_TRUE(failure.startsWith(u"Assertion failure: "_s)) << failure.toStdString();
    EXPECT_EQ(fExecutor->Info(), u"<TPureAsyncExecutor: Name=Test, Queue=()>"_s);
}

TEST_F(Executor, MayEndWhileItsTasksArePendingOrRunning) {
    // Released with a task pending: the task is dropped with it.
    fExecutor->Enqueue(Task(u"Pending"_s));
    fExecutor.reset();
    ProcessEventsFor(20ms);
    EXPECT_TRUE(fRan.isEmpty());

    // A task that drops the last reference to its own executor and then fails: the executor
    // still names itself to the handler, and its remaining events find nobody.
    auto executor = PureNew<TPureAsyncExecutor>(u"Short"_s);
    // The heap holder is a second reference; the task deletes it, so the last reference goes while
    // that task is running.
    auto* holder = new YPureAsyncExecutor(executor);
    executor->Enqueue(PureNew<TPureClosureTask>(u"Last"_s, [&, holder] {
        delete holder;
        fRan << u"Last"_s;
        throw EPureError(u"after the end"_s);
    }));
    executor->Enqueue(Task(u"Never"_s));
    executor.reset();
    ASSERT_TRUE(WaitUntil([&] { return !fRan.isEmpty(); }));
    ProcessEventsFor(20ms);
    EXPECT_EQ(fRan, QStringList{u"Last"_s});
    const auto calls = fHandler.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The handler still receives the executor's Info, with Never listed, and Never itself does not
    // run.
    EXPECT_EQ(calls[0].sender, u"<TPureAsyncExecutor: Name=Short, Queue=(1: Never)>"_s);
}

TEST_F(Executor, EnqueueClosureRunsOnTheGlobalExecutor) {
    EXPECT_EQ(GlobalAsyncExecutor().Info(), u"<TPureAsyncExecutor: Name=Global, Queue=()>"_s);
    EnqueueClosure(u"RemovePreviousFrame"_s, [&] { fRan << u"RemovePreviousFrame"_s; });
    // EnqueueClosure wraps the closure in a named task on the global executor; releasing the
    // handle withdraws it, as for any executor.
    YPureCallbackHandle withdrawn = EnqueueClosure(u"Withdrawn"_s, [&] { fRan << u"Withdrawn"_s; })->Handle();
    EXPECT_EQ(GlobalAsyncExecutor().Info(),
              u"<TPureAsyncExecutor: Name=Global, Queue=(2: RemovePreviousFrame, Withdrawn)>"_s);
    withdrawn.reset();
    ASSERT_TRUE(WaitUntil([&] { return GlobalAsyncExecutor().Info().endsWith(u"Queue=()>"_s); }));
    EXPECT_EQ(fRan, QStringList{u"RemovePreviousFrame"_s});
}
