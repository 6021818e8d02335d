#include "Coop.h"

#include "EPureException.h"
#include "PureApplication.h"
#include "PureAssert.h"
#include "PureGlobals.h"
#include "TPureClosureTask.h"
#include "TPureLog.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>

namespace {

std::atomic<TPureLog*> gCoopLog;
std::atomic<TPureAsyncExecutor*> gGlobalAsyncExecutor;

[[nodiscard]] bool ForegroundLoopExists() {
    return QCoreApplication::instance() != nullptr;
}

// The main thread's queue of pending procedures. Each entry is announced by one queued call to
// the application object, which runs the oldest entry; so entries run in the order they were
// queued, interleaved with the other events of the main thread.
class TForegroundQueue final {
public:
    static TForegroundQueue& Instance() {
        // Never destroyed: detached background threads may still queue while the program ends.
        static auto* const queue = new TForegroundQueue;
        return *queue;
    }

    void Post(TPureProcedure entry) {
        // The announcement carries nothing and is posted under the lock, which the main thread
        // takes before it runs the entry: all that crosses threads is ordered by this lock, also
        // for race detectors that cannot see into the event loop's own locking.
        std::lock_guard lock(fMutex);
        fPending.push_back(std::move(entry));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { Instance().RunNext(); }, Qt::QueuedConnection);
    }

private:
    // Entries never throw (they report their own failures): nothing may leave an event handler.
    void RunNext() {
        TPureProcedure entry;
        {
            std::lock_guard lock(fMutex);
            if (fPending.empty())
                return;
            entry = std::move(fPending.front());
            fPending.pop_front();
        }
        entry();
    }

    std::mutex fMutex;
    std::deque<TPureProcedure> fPending;
};

// A short-lived thread that runs one procedure, reports its failure and frees itself.
class TBackgroundThread final {
public:
    TBackgroundThread(std::uint32_t callerThreadId, YPureObject capturedContext, TPureProcedure procedure)
        : fCallerThreadId(callerThreadId)
        , fCapturedContext(std::move(capturedContext))
        , fProcedure(std::move(procedure)) {
        PURE_ASSERT(fProcedure);
    }

    // Nobody waits for the thread or holds it; it owns itself until its procedure is done.
    static void Start(std::unique_ptr<TBackgroundThread> thread) {
        std::thread([thread = std::move(thread)] { thread->Execute(); }).detach();
    }

private:
    void Execute() {
        std::exception_ptr failure;
        try {
            fProcedure();
        } catch (...) {
            failure = std::current_exception();
        }
        // Reported outside the catch block, so that this thread can give its last reference to
        // the thrown object away instead of sharing the object with the main thread.
        if (failure)
            ReportFailure(std::move(failure));
        // Whatever the work kept alive is released here, on this thread, not by the caller.
        fProcedure = nullptr;
        fCapturedContext.reset();
    }

    void ReportFailure(std::exception_ptr error) {
        CoopLog().Error(u"%sScheduleBackground(%o, procedure) %s", ThreadPrefix(fCallerThreadId),
                        fCapturedContext, ExceptionText(error));
        // A failure must not stay on this thread: the user sees it through the main thread.
        if (ForegroundLoopExists())
            TForegroundQueue::Instance().Post([error = std::move(error)] { HandleApplicationError(error); });
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(ExceptionText(error)));
    }

    const std::uint32_t fCallerThreadId;
    YPureObject fCapturedContext;
    TPureProcedure fProcedure;
};

// One procedure run on the main thread for a waiting caller.
struct THandOver {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::exception_ptr error;
};

void RunOnMainThreadAndWait(const TPureProcedure& procedure) {
    PURE_ASSERT(ForegroundLoopExists());
    auto handOver = std::make_shared<THandOver>();
    // The caller waits below, so the procedure may be taken by reference.
    TForegroundQueue::Instance().Post([handOver, &procedure] {
        std::exception_ptr error;
        try {
            procedure();
        } catch (...) {
            error = std::current_exception();
        }
        // The caller gets the only reference to what was thrown.
        std::lock_guard lock(handOver->mutex);
        handOver->error = std::move(error);
        handOver->finished = true;
        handOver->finishedChanged.notify_one();
    });
    std::exception_ptr error;
    {
        std::unique_lock lock(handOver->mutex);
        handOver->finishedChanged.wait(lock, [&] { return handOver->finished; });
        error = std::move(handOver->error);
    }
    if (error)
        std::rethrow_exception(std::move(error));
}

} // namespace

TPureLog& CoopLog() {
    return PureGlobal(gCoopLog, [] { return PureNew<TPureLog>(QStringLiteral("Coop")); });
}

QString ThreadPrefix(std::uint32_t threadId) {
    if (threadId == PureMainThreadId())
        return {};
    return FormatWithObjects(u"#%s.", IdentifierOf(threadId));
}

void ScheduleBackground(YPureObject capturedContext, TPureProcedure procedure) {
    if (!procedure)
        return;
    TBackgroundThread::Start(std::make_unique<TBackgroundThread>(
        PureCurrentThreadId(), std::move(capturedContext), std::move(procedure)));
}

void ScheduleForeground(YPureObject capturedContext, TPureProcedure procedure) {
    if (!procedure)
        return;
    PURE_ASSERT(ForegroundLoopExists());
    // Queued even on the main thread: the procedure never runs inside the call that scheduled
    // it, only once the current event has been handled.
    TForegroundQueue::Instance().Post([callerThreadId = PureCurrentThreadId(),
                                       context = std::move(capturedContext),
                                       procedure = std::move(procedure)]() mutable {
        try {
            procedure();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            CoopLog().Error(u"%sScheduleForeground(%o, procedure) %s", ThreadPrefix(callerThreadId), context,
                            ExceptionText(error));
            HandleApplicationError(error);
        }
        procedure = nullptr;
        context.reset();
    });
}

void ExecuteForeground(const TPureProcedure& procedure) {
    if (!procedure)
        return;
    try {
        if (PureIsMainThread())
            procedure();
        else
            RunOnMainThreadAndWait(procedure);
    } catch (...) {
        CoopLog().Error(u"%sExecuteForeground(procedure) %s", ThreadPrefix(PureCurrentThreadId()),
                        ExceptionText(std::current_exception()));
        throw;
    }
}

TPureAsyncExecutor& GlobalAsyncExecutor() {
    return PureGlobal(gGlobalAsyncExecutor, [] {
        // Its tasks run on the thread that creates it, which must be the main thread.
        PURE_ASSERT(PureIsMainThread());
        return PureNew<TPureAsyncExecutor>(QStringLiteral("Global"));
    });
}

YPureCallbackHandleCreator EnqueueClosure(QString name, TPureProcedure closure) {
    return GlobalAsyncExecutor().Enqueue(PureNew<TPureClosureTask>(std::move(name), std::move(closure)));
}
