/*
 * Gets passwords for the command line from standard input, a hidden terminal prompt or environment
 * variables, and chooses among them together with the stored credentials. OfProcess gathers these
 * sources once per process as values and callables in TCliPasswordSources.
 * ResolveKapiAuthorization and ResolveProxyAuthorization then use the first source that applies.
 * Reads from a terminal switch echo off while they last and end early when the interrupt
 * descriptor becomes readable.
 */
#include "CliPassword.h"

#include "CliTexts.h"
#include "TCliOptions.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString WithoutLineEnd(QByteArray line) {
    // One "\n" and then one "\r" are removed, so "pw\r\n" and "pw\n" both give "pw".
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    QString text = QString::fromUtf8(line);
    // The bytes held the password: do not leave them lying in freed memory longer than needed.
    line.fill('\0');
    return text;
}

void WriteAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped.
        // A signal interruption is retried.
        const ssize_t result = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return; // a prompt that cannot be shown does not stop the reading
        written += result;
    }
}

// Echo off for the life of the object; the previous settings come back in every case.
class TEchoOff final {
public:
    explicit TEchoOff(int fd)
        : fFd(fd) {
        // When the descriptor is no terminal or its settings cannot be read, fActive stays false,
        // echo is left as it is and the destructor restores nothing.
        if (::tcgetattr(fd, &fSaved) != 0)
            return;
        termios quiet = fSaved;
        quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK);
        quiet.c_lflag |= ECHONL; // the Enter still moves to the next line
        // TCSAFLUSH discards input typed before the prompt, so earlier keystrokes do not become
        // part of the password.
        fActive = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~TEchoOff() {
        if (fActive)
            ::tcsetattr(fFd, TCSAFLUSH, &fSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    const int fFd;
    termios fSaved{};
    bool fActive = false;
};

} // namespace

// Reads one byte at a time so that nothing beyond the first line is taken from the descriptor.
// Input that ends without a line break still returns what was read, and only empty input raises.
// Example: "abc" with no newline gives "abc".
QString ReadFirstLine(int fd) {
    QByteArray line;
    char byte = 0;
    for (;;) {
        const ssize_t result = ::read(fd, &byte, 1);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        line.append(byte);
        if (byte == '\n')
            break;
    }
    if (line.isEmpty())
        throw EUsageError(CliEmptyStdin);
    return WithoutLineEnd(std::move(line));
}

QString PromptHiddenLine(int terminalFd, int promptFd, const QString& prompt, int interruptFd,
                         const QString& noInput) {
    TEchoOff echoOff(terminalFd);
    WriteAll(promptFd, prompt.toUtf8());
    QByteArray line;
    for (;;) {
        pollfd fds[2] = {{terminalFd, POLLIN, 0}, {interruptFd, POLLIN, 0}};
        // Waits without a timeout. A negative interruptFd leaves the interrupt descriptor out of
        // the set.
        const int ready = ::poll(fds, interruptFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        // Interruption is checked before the terminal is read, so when both are ready the
        // interruption wins and the partial line is wiped.
        if (interruptFd >= 0 && (fds[1].revents & POLLIN)) {
            line.fill('\0');
            WriteAll(promptFd, "\n"); // the line was never ended
            throw ECliInterrupted(CliInterrupted);
        }
        char buffer[256];
        const ssize_t count = ::read(terminalFd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        line.append(buffer, count);
        std::fill(std::begin(buffer), std::end(buffer), '\0');
        if (line.contains('\n'))
            break;
    }
    if (line.isEmpty()) {
        WriteAll(promptFd, "\n"); // Ctrl+D ends the input without a line break
        throw EUsageError(noInput);
    }
    // A terminal in line mode hands over whole lines; anything after the first is dropped.
    line.truncate(line.indexOf('\n') + 1);
    return WithoutLineEnd(std::move(line));
}

TCliPasswordSources TCliPasswordSources::OfProcess(int interruptFd) {
    TCliPasswordSources sources;
    // Whether standard input is a terminal is checked once, here; both lambdas capture the answer.
    const bool onTerminal = ::isatty(STDIN_FILENO);
    // Typed on a terminal, the password must not show even when it is asked for as standard input.
    sources.readStdin = [onTerminal, interruptFd] {
        return onTerminal ? PromptHiddenLine(STDIN_FILENO, STDERR_FILENO, {}, interruptFd, CliEmptyStdin)
                          : ReadFirstLine(STDIN_FILENO);
    };
    // An empty variable counts as not set.
    if (const QString value = qEnvironmentVariable("TANDREL_PASSWORD"); !value.isEmpty())
        sources.environment = value;
    if (const QString value = qEnvironmentVariable("TANDREL_PROXY_PASSWORD"); !value.isEmpty())
        sources.proxyEnvironment = value;
    // Without a terminal there is no prompt, so a resolver with no other source raises a usage
    // error instead of waiting for input.
    if (onTerminal)
        sources.prompt = [interruptFd](const QString& prompt, const QString& noInput) {
            return PromptHiddenLine(STDIN_FILENO, STDERR_FILENO, prompt, interruptFd, noInput);
        };
    return sources;
}

// The user comes from the option, else from the stored credentials, else a usage error. The
// password comes from standard input when asked, then the environment, then the stored password,
// then a prompt.
YKapiAuthorization ResolveKapiAuthorization(const TCliOptions& options, const YKapiAuthorization& stored,
                                            const TCliPasswordSources& sources) {
    QString userId;
    if (options.userId)
        userId = *options.userId;
    else if (stored)
        userId = stored->UserId();
    else
        throw EUsageError(CliNoUserId);

    if (options.passwordStdin)
        return PureNew<TKapiAuthorization>(userId, sources.readStdin());
    if (sources.environment)
        return PureNew<TKapiAuthorization>(userId, *sources.environment);
    // The stored password is reused only for the stored user. Example: stored user "a" with the
    // option naming "b" falls through to the prompt.
    if (stored && stored->UserId() == userId)
        return PureNew<TKapiAuthorization>(userId, stored->Password());
    if (sources.prompt)
        return PureNew<TKapiAuthorization>(
            userId, sources.prompt(FormatWithObjects(CliPasswordPrompt, userId), CliNoPassword));
    throw EUsageError(CliNoPassword);
}

YProxyAuthorization ResolveProxyAuthorization(const TCliOptions& options, const YProxyAuthorization& stored,
                                              const TCliPasswordSources& sources) {
    // Without a proxy user option the stored proxy credentials, null included, are returned as
    // they are. Standard input is never a source for the proxy password.
    if (!options.proxyUser)
        return stored;
    const QString& userName = *options.proxyUser;
    if (sources.proxyEnvironment)
        return PureNew<TProxyAuthorization>(userName, *sources.proxyEnvironment);
    if (sources.prompt)
        return PureNew<TProxyAuthorization>(
            userName,
            sources.prompt(FormatWithObjects(CliProxyPasswordPrompt, userName), CliNoProxyPassword));
    throw EUsageError(CliNoProxyPassword);
}
