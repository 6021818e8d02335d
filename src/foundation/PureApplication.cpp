/*
 * Keeps one process-wide error handler behind a mutex and reports the operating system's ids of
 * the calling thread and the main thread.
 */
#include "PureApplication.h"

#include "EPureException.h"

#include <cstdio>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex gHandlerMutex;
TPureApplicationErrorHandler gHandler;

} // namespace

TPureApplicationErrorHandler SetApplicationErrorHandler(TPureApplicationErrorHandler handler) {
    std::lock_guard lock(gHandlerMutex);
    return std::exchange(gHandler, std::move(handler));
}

void HandleApplicationError(const std::exception_ptr& error, const TPureObject* sender) noexcept {
    TPureApplicationErrorHandler handler;
    {
        std::lock_guard lock(gHandlerMutex);
        // Copied under the lock and called outside it, so a handler may install another one
        // without blocking on the non-recursive mutex.
        handler = gHandler;
    }
    try {
        if (handler) {
            handler(error, sender);
            return;
        }
        std::fprintf(stderr, "%s\n", qUtf8Printable(ExceptionText(error)));
    } catch (...) {
        std::fprintf(stderr, "Error in the application error handler\n");
    }
}

std::uint32_t PureCurrentThreadId() noexcept {
    thread_local const auto id = std::uint32_t(::syscall(SYS_gettid));
    return id;
}

std::uint32_t PureMainThreadId() noexcept {
    // On Linux the main thread's id equals the process id.
    static const auto id = std::uint32_t(::getpid());
    return id;
}
