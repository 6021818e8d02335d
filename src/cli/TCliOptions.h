#pragma once

#include "Kapi.h"
#include "ProgramOptions.h"
#include "TProxyRouting.h"

#include <optional>

#include <QString>
#include <QStringList>

enum TCliCommand { ccNone, ccProducts, ccDownload, ccHelp, ccVersion };

// What the command line asks for. Passwords never come from here: other users can read the
// arguments of a running process.
struct TCliOptions {
    TCliCommand command = ccNone;
    QString licenseNumber;             // download
    QString targetFolder;              // download: --to, as given
    std::optional<QString> userId;     // --user; else the stored credentials
    bool passwordStdin = false;        // --password-stdin
    bool saveCredentials = false;      // --save-credentials
    std::optional<TKapiKelvo> edition; // --edition; else the program's default
    YProxyRouting proxyRouting;        // --proxy; null: the stored routing
    std::optional<QString> proxyUser;  // --proxy-user
    QString kelvoUrl;                  // --kelvo-url; empty: the edition's own address
    QString caFile;                    // --ca-file
    bool debug = false;                // --debug
    bool json = false;                 // --json
    bool checksums = false;            // --checksums: download also writes SHA256SUMS
};

// Reads the arguments after the program name. Options may stand before and after the command,
// as "--name value" or "--name=value"; "--" ends the options. --help and --version win over
// everything else. Raises EUsageError.
[[nodiscard]] TCliOptions ParseCliOptions(const QStringList& arguments);

// "system", "direct" or "HOST:PORT" (host and port validated as the connection settings do).
// Raises EUsageError.
[[nodiscard]] YProxyRouting ParseProxyRouting(const QString& text);
