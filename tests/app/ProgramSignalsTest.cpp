#include "ProgramSignals.h"

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

// In a child process each: the handlers are process-wide and a second signal may end the process.

TEST(ProgramSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            InstallSignalHandlers();
            std::raise(SIGINT);
            std::raise(SIGTERM);
            ::_exit(0);
        },
        testing::ExitedWithCode(130), "");
}

TEST(ProgramSignalsDeathTest, WhileACleanupIsGuardedFurtherSignalsAreIgnored) {
    EXPECT_EXIT(
        {
            InstallSignalHandlers();
            GuardCleanupFromSignals();
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            // The first signal is still there for the event loop to act on.
            char byte = 0;
            ::_exit(::read(InterruptFd(), &byte, 1) == 1 && byte == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
