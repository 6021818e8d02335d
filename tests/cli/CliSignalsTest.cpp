#include "CliSignals.h"

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

// In a child process each: the handlers are process-wide and a second signal may end the process.

TEST(CliSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            InstallCliSignalHandlers();
            std::raise(SIGINT);
            std::raise(SIGTERM);
            ::_exit(0);
        },
        testing::ExitedWithCode(130), "");
}

TEST(CliSignalsDeathTest, WhileACleanupIsGuardedFurtherSignalsAreIgnored) {
    EXPECT_EXIT(
        {
            InstallCliSignalHandlers();
            GuardCliCleanup();
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            // The first signal is still there for the event loop to act on.
            char byte = 0;
            ::_exit(::read(CliInterruptFd(), &byte, 1) == 1 && byte == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
