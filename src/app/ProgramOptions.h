#pragma once

#include "EPureException.h"
#include "TConnectionSettings.h"

#include <QString>

// What both programs, the wizard and the command line, take from their command lines alike.

// A command line the program cannot run: the message says what is wrong, the usage text follows.
class EUsageError : public EPureException {
public:
    using EPureException::EPureException;
};

// Usage errors both programs report; %s: the option or argument concerned.
extern const QString UsageUnknownOption;
extern const QString UsageMissingValue;
extern const QString UsageUnexpectedValue;
extern const QString UsageExtraArgument;
extern const QString UsageBadKelvoUrl;
extern const QString UsageUnreadableCaFile;

// The connection settings of a program run from --kelvo-url (the start address of both
// editions) and --ca-file (CA certificates trusted besides the system's); the program adds its
// data folder as the TLS folder once it knows it. Raises EUsageError for a file that cannot be
// read or an address that is no absolute https URL.
[[nodiscard]] TConnectionSettings ConnectionSettingsOf(const QString& kelvoUrl, const QString& caFile);
