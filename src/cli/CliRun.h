#pragma once

#include <QStringList>

// The whole command line: reads the arguments (the program name first), prepares the
// credentials and settings, runs the flow in the application's event loop and returns the exit
// code. A QCoreApplication must exist.
[[nodiscard]] int RunTandrelCli(const QStringList& arguments);
