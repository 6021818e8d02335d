#include "ProgramSignals.h"

#include "EPureException.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignalCount = 0;
volatile std::sig_atomic_t gCleanupGuarded = 0;

extern "C" void OnInterruptSignal(int) {
    const int savedErrno = errno;
    if (gSignalCount > 0) {
        if (gCleanupGuarded)
            return;   // the clean-up under way must finish; the exit code is 130 all the same
        ::_exit(130); // asked twice: the user does not want to wait for a step to wind down
    }
    gSignalCount = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void InstallSignalHandlers() {
    if (gPipe[0] >= 0)
        return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EPureException(u"Cannot create the signal pipe (errno %d)", errno);
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void GuardCleanupFromSignals() noexcept {
    gCleanupGuarded = 1;
}

int InterruptFd() noexcept {
    return gPipe[0];
}

TInterruptNotifier::TInterruptNotifier(std::function<void()> action, QObject* parent)
    : QObject(parent)
    , fAction(std::move(action)) {
    if (InterruptFd() < 0)
        return;
    fNotifier = new QSocketNotifier(InterruptFd(), QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &TInterruptNotifier::Notified);
}

void TInterruptNotifier::Notified() {
    // The byte stays in the pipe: a prompt shown later must see the interruption too.
    fNotifier->setEnabled(false);
    if (!fNotified && fAction) {
        fNotified = true;
        fAction();
    }
}
