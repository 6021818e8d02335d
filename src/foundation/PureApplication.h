#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include <QString>

class TPureObject;

// The application's top-level error handler: where failures that no caller can handle end
// (a failing background procedure, a broken object life cycle, a failing queued task).
// The wizard installs one that shows the error; tests install one that records.
using TPureApplicationErrorHandler = std::function<void(std::exception_ptr error, const TPureObject* sender)>;

// Installs a handler and returns the previous one; an empty handler restores the default,
// which prints the error text on standard error.
TPureApplicationErrorHandler SetApplicationErrorHandler(TPureApplicationErrorHandler handler);

// Hands an error to the handler. Never throws.
void HandleApplicationError(const std::exception_ptr& error, const TPureObject* sender = nullptr) noexcept;

// The operating system's id of the calling thread, and whether it is the program's main thread
// (the one that started the process).
[[nodiscard]] std::uint32_t PureCurrentThreadId() noexcept;
[[nodiscard]] std::uint32_t PureMainThreadId() noexcept;
[[nodiscard]] inline bool PureIsMainThread() noexcept {
    return PureCurrentThreadId() == PureMainThreadId();
}
