#pragma once

#include "EPureException.h"
#include "TKapiAuthorization.h"
#include "TProxyAuthorization.h"

#include <functional>
#include <optional>

#include <QString>

struct TCliOptions;

// The user interrupted (Ctrl+C) while the program waited for input.
class ECliInterrupted : public EPureException {
public:
    using EPureException::EPureException;
};

// The first line of the file descriptor without its line ending (LF or CR LF), decoded as
// UTF-8. Reads byte by byte, so that nothing after the line is taken from a shared input.
// Raises EUsageError when the input ends before its first byte.
[[nodiscard]] QString ReadFirstLine(int fd);

// Writes the prompt to promptFd and reads one line from the terminal terminalFd with echo off;
// the terminal's settings are restored on every way out. When interruptFd becomes readable
// (the interrupt signal's pipe) the wait ends with ECliInterrupted. The end of input before
// a line raises EUsageError with the text noInput.
[[nodiscard]] QString PromptHiddenLine(int terminalFd, int promptFd, const QString& prompt, int interruptFd,
                                       const QString& noInput);

// Where passwords may come from besides the command line, in the order they are tried.
struct TCliPasswordSources {
    std::function<QString()> readStdin;      // for --password-stdin
    std::optional<QString> environment;      // TANDREL_PASSWORD when set and not empty
    std::optional<QString> proxyEnvironment; // TANDREL_PROXY_PASSWORD likewise
    // Asks on the terminal; noInput is the usage error when the input ends. Empty when not on
    // a terminal.
    std::function<QString(const QString& prompt, const QString& noInput)> prompt;

    // The real sources of this process: standard input (read without echo when it is a
    // terminal), the environment, and the terminal on standard input when there is one
    // (prompting on standard error).
    [[nodiscard]] static TCliPasswordSources OfProcess(int interruptFd);
};

// The server credentials: the user id of --user or else the stored one; the password from
// standard input (--password-stdin), else the environment, else the stored password when it
// belongs to that user id, else a prompt. Raises EUsageError when one of them is missing.
[[nodiscard]] YKapiAuthorization ResolveKapiAuthorization(const TCliOptions& options,
                                                          const YKapiAuthorization& stored,
                                                          const TCliPasswordSources& sources);

// The proxy login: with --proxy-user that name and the password from the environment or a
// prompt; otherwise the stored login (which may be none).
[[nodiscard]] YProxyAuthorization ResolveProxyAuthorization(const TCliOptions& options,
                                                            const YProxyAuthorization& stored,
                                                            const TCliPasswordSources& sources);
