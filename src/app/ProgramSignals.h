#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

// Ctrl+C (SIGINT) and SIGTERM reach the program through a pipe: the handler only writes one byte,
// and the event loop (or a waiting prompt) reads it, so that cancelling runs as ordinary code on
// the main thread. A second signal, while the first is still being handled, ends the process at
// once with the exit code of an interruption, unless a clean-up is guarded: then further signals
// are ignored, since ending the process would leave part of the files in the target folder.

// Installs the handlers once; later calls do nothing. Raises EPureException when the pipe
// cannot be made.
void InstallSignalHandlers();
// From now on, signals after the first are ignored (the first still interrupts): the run has
// come to where an interruption or a failure removes what it wrote, which is short.
void GuardCleanupFromSignals() noexcept;
// The pipe's read end, readable once a signal has arrived; -1 before the installation.
[[nodiscard]] int InterruptFd() noexcept;

// Calls the action on the main thread's event loop when a signal arrives.
class TInterruptNotifier final : public QObject {
public:
    explicit TInterruptNotifier(std::function<void()> action, QObject* parent = nullptr);

private:
    void Notified();

    QSocketNotifier* fNotifier = nullptr;
    std::function<void()> fAction;
    bool fNotified = false;
};
