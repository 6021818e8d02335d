#pragma once

#include "TPureAsyncExecutor.h"
#include "TPureTask.h"

#include <cstdint>

#include <QString>

class TPureLog;

// Background and foreground scheduling. The main thread is the one that runs the application's
// event loop; its queue of pending procedures is that loop.

// The scheduling's log, module "Coop".
TPureLog& CoopLog();

// Starts the procedure on a new background thread and returns at once. The context is kept
// alive for the duration of the work, named in error lines and released on that thread. A
// failure is logged and then handed to the application's error handler on the main thread.
// A null procedure does nothing.
void ScheduleBackground(YPureObject capturedContext, TPureProcedure procedure);

// Queues the procedure to run later on the main thread and returns at once, from any thread.
// Called on the main thread, the procedure runs after the current event has been handled.
// Procedures run in the order they were queued. A failure is logged and handed to the
// application's error handler; the context is released on the main thread after the run.
// A null procedure does nothing; without an application object this is an assertion failure.
void ScheduleForeground(YPureObject capturedContext, TPureProcedure procedure);

// Runs the procedure on the main thread and returns when it has finished; called on the main
// thread it runs it directly. A failure is logged and thrown again in the calling thread. It
// must not be called while the main thread waits for the calling thread. A null procedure does
// nothing.
void ExecuteForeground(const TPureProcedure& procedure);

// Empty for the main thread, else "#<identifier>." naming the thread in error lines.
[[nodiscard]] QString ThreadPrefix(std::uint32_t threadId);

// The executor "Global" of the main thread, created on first use there.
TPureAsyncExecutor& GlobalAsyncExecutor();

// Enqueues the closure as a task of that name on the global executor.
YPureCallbackHandleCreator EnqueueClosure(QString name, TPureProcedure closure);
