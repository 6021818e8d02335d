#include "CliFormat.h"
#include "CliRun.h"
#include "EPureException.h"
#include "TWapiWebCall.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    // The TLS libraries start while the program sets itself up; the first web call would wait
    // for them otherwise. Joined before the process ends.
    std::jthread tlsStart;
    try {
        tlsStart = std::jthread(&TWapiWebCall::StartTlsLibraries);
    } catch (const std::system_error&) {
        // No thread to spare: the first call starts them.
    }
    QCoreApplication application(argc, argv);
    int exitCode = ecFailure;
    try {
        exitCode = RunTandrelCli(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tandrel-cli: %s\n", qUtf8Printable(ExceptionText(error)));
    }
#ifdef __SANITIZE_ADDRESS__
    // The leak check runs at a normal exit.
    return exitCode;
#else
    // Whatever the run leaves is written by now (output flushed here, files committed, the log
    // written line by line); tearing down the session's connections, Qt and the libraries would
    // only keep a waiting script waiting.
    if (tlsStart.joinable())
        tlsStart.join();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
#endif
}
