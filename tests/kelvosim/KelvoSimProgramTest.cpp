/*
 * Runs the simulator program as a child process and checks it from outside. The first test reads
 * its standard output line by line until the ready line, checks the printed addresses and values,
 * makes one start-session request, then sends SIGTERM and expects a clean exit with only a stop
 * line after the ready text. The second test starts it with bad options, and with a port held by
 * TBusyPort, and checks each exit code and message.
 */
#include "../support/TChildProcess.h"
#include "KelvoSimTestClient.h"
#include "KelvoSimTestFolder.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;

namespace {

// The program's path comes from the KELVO_SIM_PROGRAM macro.
const QString kProgram = QString::fromUtf8(KELVO_SIM_PROGRAM);

TEST(KelvoSimProgram, PrintsItsAddressesServesAndStopsOnSigterm) {
    TKelvoSimTestFolder folder;
    TChildProcess program;
    ASSERT_TRUE(program.Start(kProgram, {u"--cert-dir"_s, QString::fromStdString(folder.Path().string())}))
        << program.Error().toStdString();

    // Whole lines as they come, each wait up to ten seconds for more; what follows the last line
    // read is what the program writes as it stops.
    QStringList lines;
    // read counts the bytes of output already split into lines, so each pass handles only new
    // complete lines.
    qsizetype read = 0;
    while (!lines.contains(u"Ready; stop with Ctrl+C."_s)) {
        const QByteArray output = program.Output();
        // end is one past the last newline, or zero when there is none; for output "ab\ncd" it is
        // 3, so only "ab" is taken and "cd" waits for its newline.
        const qsizetype end = output.lastIndexOf('\n') + 1;
        if (end > read) {
            // The length leaves out the final newline, so split yields no empty trailing element.
            for (const QByteArray& line : output.mid(read, end - read - 1).split('\n'))
                lines << QString::fromUtf8(line).trimmed();
            read = end;
        } else if (!program.WaitForOutput(output.size(), 10000)) {
            FAIL() << "no ready line; so far: " << lines.join(u'\n').toStdString();
        }
    }
    // Returns the text after "label: " on the first matching line, or an empty string when no line
    // has the label.
    const auto value = [&](const QString& label) {
        for (const auto& line : lines) {
            if (line.startsWith(label + u": "_s))
                return line.mid(label.size() + 2);
        }
        return QString();
    };
    const QString origin = value(u"Kelvo simulator"_s);
    EXPECT_TRUE(QRegularExpression(u"^https://127\\.0\\.0\\.1:\\d+$"_s).match(origin).hasMatch())
        << origin.toStdString();
    EXPECT_EQ(value(u"Start session CZ"_s), origin + u"/installgate/iginfo/StartSession"_s);
    EXPECT_EQ(value(u"Start session SK"_s), origin + u"/sk/installgate/iginfo/StartSession"_s);
    EXPECT_EQ(value(u"API address"_s), origin + u"/kelvo/api/v2"_s);
    EXPECT_EQ(value(u"Scenario"_s), u"built-in demo"_s);
    EXPECT_EQ(value(u"CA file"_s).toStdString(), (folder.Path() / "ca.pem").string());
    EXPECT_EQ(value(u"Certificates"_s), u"generated"_s);
    EXPECT_EQ(value(u"User"_s), u"horak.ucetni (Stavitelství Horák a syn s.r.o.)"_s);

    // The client uses the CA file the program printed, so the request goes to the server that was
    // just started.
    const TKelvoSimTestClient client(value(u"CA file"_s).toStdString());
    const auto start = client.Post(value(u"Start session SK"_s).toStdString(), StartSessionBody("SK"));
    EXPECT_EQ(start.status, 200) << start.error;

    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForFinished(10000));
    EXPECT_TRUE(program.NormalExit());
    EXPECT_EQ(program.ExitCode(), 0);
    // Output before read was already consumed as lines, so only what the program wrote while
    // stopping is compared.
    EXPECT_EQ(QString::fromUtf8(program.Output().mid(read)).trimmed(), u"Stopped."_s);
    // The request log and the stop notice are read from the error stream, not from standard
    // output.
    const QString log = QString::fromUtf8(program.Errors());
    EXPECT_THAT(log.toStdString(), HasSubstr("POST /sk/installgate/iginfo/StartSession -> 200"));
    EXPECT_THAT(log.toStdString(), HasSubstr("stopping on SIGTERM"));
}

// A listening socket that would share its port with anyone asking for SO_REUSEPORT; a plain
// socket rather than a server, so that no threads run when the test starts the program.
class TBusyPort final {
public:
    // Binding to port zero on loopback lets the system pick a free port, which getsockname then
    // reads back into address.
    TBusyPort()
        : fSocket(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int on = 1;
        ::setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        ::setsockopt(fSocket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // Any failure of bind, listen or getsockname throws, so a test never runs with an unknown
        // port.
        if (::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fSocket, 1) != 0 ||
            ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("Cannot occupy a port");
        // The port arrives in network byte order and is converted before being stored.
        fPort = ntohs(address.sin_port);
    }
    ~TBusyPort() { ::close(fSocket); }
    // Copying is deleted so that only one object closes the socket.
    TBusyPort(const TBusyPort&) = delete;
    TBusyPort& operator=(const TBusyPort&) = delete;

    [[nodiscard]] int Port() const noexcept { return fPort; }

private:
    int fSocket;
    int fPort = 0;
};

// Help exits with 0, option errors with 2, and the failure to listen on the held port with 1.
TEST(KelvoSimProgram, RefusesBadOptionsWithAMessage) {
    TKelvoSimTestFolder folder;
    // The held port is passed to the program in the last case, where it is expected to fail to
    // listen.
    const TBusyPort busy;
    const QString busyPort = QString::number(busy.Port());
    struct TCase {
        QStringList arguments;
        int exitCode;
        std::string message;
    };
    const std::vector<TCase> cases = {
        {{u"--help"_s}, 0, "Usage: kelvo-sim"},
        {{u"--port"_s, u"70000"_s}, 2, "--port needs a number from 0 to 65535"},
        {{u"--port"_s}, 2, "--port needs a value"},
        {{u"--verbose"_s}, 2, "unknown option \"--verbose\""},
        {{u"--scenario"_s, u"/nonexistent/scenario.json"_s}, 2, "cannot open \"/nonexistent/scenario.json\""},
        {{u"--port"_s, busyPort, u"--cert-dir"_s, QString::fromStdString(folder.Path().string())},
         1,
         "Cannot listen on 127.0.0.1:" + busyPort.toStdString()},
    };
    for (const auto& [arguments, exitCode, message] : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        TChildProcess program;
        // An ASSERT inside the loop stops the whole test, so later cases are not run after a start
        // or finish failure.
        ASSERT_TRUE(program.Start(kProgram, arguments)) << program.Error().toStdString();
        ASSERT_TRUE(program.WaitForFinished(10000));
        EXPECT_EQ(program.ExitCode(), exitCode);
        // The message may be written to either stream, so both are joined before searching.
        EXPECT_THAT(QByteArray(program.Output() + program.Errors()).toStdString(), HasSubstr(message));
    }
}

} // namespace
