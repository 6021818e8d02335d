#include "CliFormat.h"
#include "CliRun.h"
#include "EPureException.h"
#include "TWapiWebCall.h"

#include <cstdio>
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
    try {
        return RunTandrelCli(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tandrel-cli: %s\n", qUtf8Printable(ExceptionText(error)));
        return ecFailure;
    }
}
