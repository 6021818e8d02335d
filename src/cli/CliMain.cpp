#include "CliFormat.h"
#include "CliRun.h"
#include "EPureException.h"

#include <cstdio>

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    try {
        return RunTandrelCli(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tandrel-cli: %s\n", qUtf8Printable(ExceptionText(error)));
        return ecFailure;
    }
}
