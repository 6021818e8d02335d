/*
 * Tests how the command line obtains passwords: by reading one line from a file descriptor, by
 * prompting on a real pseudo-terminal with echo switched off, and by choosing among standard
 * input, the environment, stored credentials and an interactive prompt. The prompt tests run
 * PromptHiddenLine on a second thread through std::async and drive it from the master side of a
 * pty. They check the slave's ECHO flag before, during and after the prompt. The resolution tests
 * supply every source as a lambda or value in TCliPasswordSources, so no real terminal or
 * environment is read.
 */
#include "CliPassword.h"

#include "../support/QtPrinters.h"
#include "TCliOptions.h"

#include <fcntl.h>
#include <future>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Owns both ends of a pipe and closes those still open when destroyed.
struct TPipe {
    int fds[2] = {-1, -1};
    TPipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~TPipe() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void Write(const QByteArray& bytes) const {
        EXPECT_EQ(::write(fds[1], bytes.constData(), bytes.size()), bytes.size());
    }
    // Closing the write end is what lets a reader see end of file. Setting it to -1 keeps the
    // destructor from closing it again.
    void CloseWriteEnd() {
        ::close(fds[1]);
        fds[1] = -1;
    }
};

// A pseudo-terminal: the program's side is a real terminal with termios settings, the test
// types on the other side and sees what the program writes.
struct TTerminal {
    int master = -1;
    int slave = -1;
    TTerminal() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~TTerminal() {
        ::close(master);
        ::close(slave);
    }
    // Reads the slave's local modes, which the code under test changes while it prompts.
    [[nodiscard]] bool Echoes() const {
        termios settings{};
        EXPECT_EQ(::tcgetattr(slave, &settings), 0);
        return settings.c_lflag & ECHO;
    }
    // What the program wrote, waiting until text appears.
    QByteArray ReadUntil(const QByteArray& text) const {
        QByteArray seen;
        while (!seen.contains(text)) {
            char buffer[256];
            const ssize_t count = ::read(master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            seen.append(buffer, count);
        }
        return seen;
    }
    // Bytes written to the master arrive on the slave as typed input, under its line discipline:
    // \n ends a line, and \x04 at the start of a line ends input.
    void Type(const QByteArray& keys) const {
        EXPECT_EQ(::write(master, keys.constData(), keys.size()), keys.size());
    }
};

// Runs the action and returns its EUsageError message, or a marker text when it succeeds.
QString UsageErrorOf(const std::function<void()>& action) {
    try {
        action();
        return u"(no error)"_s;
    } catch (const EUsageError& error) {
        return error.Message();
    }
}

} // namespace

// Only the bytes up to and including the first line break are consumed, so a second call reads the
// next line. CRLF is stripped and the UTF-8 is decoded. Reading from an input with nothing left is
// a usage error.
TEST(CliPassword, FirstLineOfStandardInputLeavesTheRest) {
    TPipe input;
    input.Write("Pässwort 1\r\nnext line\n");
    input.CloseWriteEnd();
    EXPECT_EQ(ReadFirstLine(input.fds[0]), u"Pässwort 1"_s);
    EXPECT_EQ(ReadFirstLine(input.fds[0]), u"next line"_s);
    EXPECT_EQ(UsageErrorOf([&] { (void)ReadFirstLine(input.fds[0]); }),
              u"Volba --password-stdin: standardní vstup je prázdný."_s);

    TPipe lastLine; // no line break at the end, and an empty line is an empty password
    lastLine.Write("\n");
    lastLine.CloseWriteEnd();
    // A lone line break gives an empty password, not an error.
    EXPECT_EQ(ReadFirstLine(lastLine.fds[0]), QString());
}

// The prompt is written to the output descriptor, and echo is off while the prompt waits.
// Afterwards echo is on again. The only thing echoed is the line break, which the terminal's
// output processing turns into \r\n.
TEST(CliPassword, PromptReadsWithoutEchoAndRestoresTheTerminal) {
    TTerminal terminal;
    TPipe interrupt;
    ASSERT_TRUE(terminal.Echoes());
    // The prompt runs on another thread because it blocks reading the slave until this thread
    // types a line. The read end of the interrupt pipe is passed as the descriptor that can break
    // the wait.
    auto password = std::async(std::launch::async, [&] {
        return PromptHiddenLine(terminal.slave, terminal.slave, u"Heslo pro horak: "_s, interrupt.fds[0],
                                u"-"_s);
    });
    // Echo must already be off once the prompt is visible, so nothing typed after this point is
    // echoed.
    EXPECT_TRUE(terminal.ReadUntil("Heslo pro horak: ").endsWith("Heslo pro horak: "));
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type("Tajne-Heslo 9\n");
    EXPECT_EQ(password.get(), u"Tajne-Heslo 9"_s);
    EXPECT_TRUE(terminal.Echoes());
    // Only the line break came back, never the password.
    EXPECT_EQ(terminal.ReadUntil("\n"), QByteArray("\r\n"));
}

TEST(CliPassword, InterruptedPromptRestoresTheTerminal) {
    TTerminal terminal;
    TPipe interrupt;
    auto password = std::async(std::launch::async, [&] {
        return PromptHiddenLine(terminal.slave, terminal.slave, u"Heslo: "_s, interrupt.fds[0], u"-"_s);
    });
    terminal.ReadUntil("Heslo: ");
    terminal.Type("Taj"); // half typed when Ctrl+C comes
    // A byte on the interrupt descriptor makes the prompt give up with ECliInterrupted even in the
    // middle of a line, and echo is back on when the exception reaches this thread.
    interrupt.Write("x");
    EXPECT_THROW((void)password.get(), ECliInterrupted);
    EXPECT_TRUE(terminal.Echoes());

    // The end of input (Ctrl+D) is a missing password, with the terminal restored as well.
    auto ended = std::async(std::launch::async, [&] {
        // Here no interrupt pipe is passed (-1), and the last argument is the message the usage
        // error carries when input ends before a line.
        return PromptHiddenLine(terminal.slave, terminal.slave, u"Heslo: "_s, -1, u"Chybí heslo"_s);
    });
    terminal.ReadUntil("Heslo: ");
    terminal.Type("\x04");
    EXPECT_EQ(UsageErrorOf([&] { (void)ended.get(); }), u"Chybí heslo"_s);
    EXPECT_TRUE(terminal.Echoes());
}

// The server password comes first from standard input when --password-stdin is set, then from the
// environment variable, then from stored credentials of the same user, and last from the prompt,
// whose text names the user. Without --user, the user id comes from the stored credentials.
TEST(CliPassword, SourcesAreTriedInOrder) {
    const auto stored = PureNew<TKapiAuthorization>(u"horak"_s, u"ulozene"_s);
    QStringList prompts;
    TCliPasswordSources all;
    all.readStdin = [] { return u"ze-vstupu"_s; };
    all.environment = u"z-prostredi"_s;
    all.prompt = [&](const QString& prompt, const QString&) {
        prompts.append(prompt);
        return u"zadane"_s;
    };
    // Everything but the environment value, so stored credentials or the prompt come next.
    TCliPasswordSources promptOnly = all;
    promptOnly.environment.reset();
    // No source at all: no standard input requested, no variable set and no terminal to prompt on.
    TCliPasswordSources none;

    // Builds options with only the user and the stdin switch, and joins the result as
    // user/password so one string shows both.
    const auto resolve = [&](std::optional<QString> user, bool fromStdin, const YKapiAuthorization& saved,
                             const TCliPasswordSources& sources) -> QString {
        TCliOptions options;
        options.userId = std::move(user);
        options.passwordStdin = fromStdin;
        const YKapiAuthorization result = ResolveKapiAuthorization(options, saved, sources);
        return result->UserId() + u'/' + result->Password();
    };
    EXPECT_EQ(resolve({}, true, stored, all), u"horak/ze-vstupu"_s);
    EXPECT_EQ(resolve({}, false, stored, all), u"horak/z-prostredi"_s);
    EXPECT_EQ(resolve({}, false, stored, promptOnly), u"horak/ulozene"_s);
    // The stored password belongs to the stored user only.
    EXPECT_EQ(resolve(u"kralova"_s, false, stored, promptOnly), u"kralova/zadane"_s);
    EXPECT_EQ(prompts, QStringList{u"Heslo pro kralova: "_s});
    // Nothing is stored, but --user and the environment variable together are enough.
    EXPECT_EQ(resolve(u"kralova"_s, false, nullptr, all), u"kralova/z-prostredi"_s);

    EXPECT_EQ(
        UsageErrorOf([&] { (void)resolve({}, false, nullptr, all); }),
        u"Chybí ID uživatele: zadejte --user ID, nebo uložte přihlašovací údaje volbou --save-credentials."_s);
    EXPECT_EQ(UsageErrorOf([&] { (void)resolve(u"kralova"_s, false, stored, none); }),
              u"Chybí heslo: použijte --password-stdin nebo proměnnou TANDREL_PASSWORD, nebo spusťte program "
              u"na terminálu."_s);
}

// Without --proxy-user, the stored proxy login is returned as the same object, and nothing is
// returned when nothing is stored. The server password in the environment is never used for the
// proxy.
TEST(CliPassword, ProxyLoginComesWithItsOwnPassword) {
    const auto stored = PureNew<TProxyAuthorization>(u"jan"_s, u"proxy-ulozene"_s);
    TCliOptions options;
    TCliPasswordSources sources;
    sources.environment = u"server-heslo"_s;
    EXPECT_EQ(ResolveProxyAuthorization(options, stored, sources), stored);
    EXPECT_FALSE(ResolveProxyAuthorization(options, nullptr, sources));

    // Once --proxy-user is given, the stored login is not used, and the password can come only
    // from the proxy variable or a prompt.
    options.proxyUser = u"eva"_s;
    EXPECT_EQ(UsageErrorOf([&] { (void)ResolveProxyAuthorization(options, stored, sources); }),
              u"Chybí heslo k proxy serveru: použijte proměnnou TANDREL_PROXY_PASSWORD, nebo spusťte program "
              u"na terminálu."_s);
    sources.proxyEnvironment = u"proxy-heslo"_s;
    const YProxyAuthorization given = ResolveProxyAuthorization(options, stored, sources);
    EXPECT_EQ(given->UserName(), u"eva"_s);
    EXPECT_EQ(given->Password(), u"proxy-heslo"_s);
}
