// The real program: its options, debug mode from the start and the end by a signal.
#include "../kelvosim/KelvoSimTestFolder.h"
#include "../support/QtPrinters.h"
#include "../support/TPrivateSessionBus.h"
#include "TKelvoSimulator.h"

#include <algorithm>
#include <csignal>
#include <functional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testing::HasSubstr;

namespace {

const QString kProgram = QString::fromUtf8(TANDREL_PROGRAM);

class WizardProgram : public testing::Test {
protected:
    // Joins the relative part onto the test folder with std::filesystem's operator/, so Path(".")
    // is the folder itself. Every environment variable and log or staging path the tests compare
    // goes through here.
    [[nodiscard]] QString Path(const char* relative) const {
        return QString::fromStdString((fFolder.Path() / relative).string());
    }

    // Gives the child the caller's environment with its data home and temporary directory moved
    // into the test folder, so the log and any staging folders land where the test reads them. It
    // uses ASSERT_TRUE, so it must return void, and a failed start ends only this helper. It
    // starts the program without waiting for it, and each caller decides how long to wait.
    void Launch(QProcess& process, const QStringList& arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets Qt create its windows with no display at all.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_DATA_HOME"_s, Path("data"));
        environment.insert(u"TMPDIR"_s, Path("."));
        // Nothing of the desktop: no session bus, no opener.
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        // With PATH pointing at a directory that does not exist, any lookup of a helper program by
        // bare name fails inside the child.
        environment.insert(u"PATH"_s, u"/nonexistent"_s);
        process.setProcessEnvironment(environment);
        process.start(kProgram, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // gtest builds a new fixture for each test, so each test gets its own folder for data,
    // temporary files and certificates.
    TKelvoSimTestFolder fFolder;
};

} // namespace

TEST_F(WizardProgram, NamesAnOptionItDoesNotKnow) {
    // Each case pairs a command line with a substring of standard error. Some expected messages
    // end in "\n", so the match also proves the line ends there. The address and certificate
    // messages have no "\n", which leaves room for text after them.
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{u"--user"_s, u"dvorak"_s}, "tandrel: Neznámá volba --user.\n"},
        {{u"--kelvo-url"_s}, "tandrel: Volba --kelvo-url vyžaduje hodnotu.\n"},
        {{u"--kelvo-url=http://127.0.0.1/"_s}, "tandrel: Neplatná adresa serveru Kelvo „http://127.0.0.1/“"},
        {{u"--ca-file"_s, u"/nonexistent.pem"_s},
         "tandrel: Soubor s certifikáty „/nonexistent.pem“ nelze přečíst."},
        {{u"--debug=1"_s}, "tandrel: Volba --debug nemá hodnotu.\n"},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the command line of the case that produced it.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        Launch(process, c.arguments);
        // waitForFinished returns false after 30 s, so a program that hangs on a bad option fails
        // here instead of blocking the run.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 2);
        // Decoded as UTF-8 because the expected messages contain non-ASCII letters and quotation
        // marks.
        const std::string error = QString::fromUtf8(process.readAllStandardError()).toStdString();
        EXPECT_THAT(error, HasSubstr(c.message));
        // Each error must also be followed by the usage text, not only the message for the bad
        // option.
        EXPECT_THAT(error, HasSubstr("Použití: tandrel"));
    }
}

// Over SSH or in a text console there is no display: Qt's platform plugin would abort the
// program before it can say anything.
TEST_F(WizardProgram, AnswersWithoutADisplayInsteadOfAborting) {
    // An empty expected string is a substring of any text, so "" leaves that stream unchecked.
    // Help and version must answer on standard output with exit code 0. With no arguments the
    // program tries to open its window and must report that on standard error with exit code 1.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* output;
        const char* error;
    } cases[] = {
        {{u"--help"_s}, 0, "Použití: tandrel", ""},
        {{u"--kelvo-url"_s, u"https://127.0.0.1/"_s, u"--version"_s}, 0, "tandrel 1.", ""},
        {{}, 1, "", "tandrel: Okno průvodce nelze zobrazit: není k dispozici grafické prostředí"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With none of these three set, Qt has no platform to connect to, as in a text console.
        for (const QString& name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
            environment.remove(name);
        // Unlike Launch, only the data home is moved; TMPDIR and PATH stay as the test runner has
        // them.
        environment.insert(u"XDG_DATA_HOME"_s, Path("data"));
        process.setProcessEnvironment(environment);
        process.start(kProgram, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        // NormalExit shows the program returned by itself rather than ending on an abort or crash
        // signal.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_THAT(QString::fromUtf8(process.readAllStandardOutput()).toStdString(), HasSubstr(c.output));
        EXPECT_THAT(QString::fromUtf8(process.readAllStandardError()).toStdString(), HasSubstr(c.error));
    }
}

// Starts the simulator, points the program in debug mode at the simulator's CZ start-session URL
// and its CA file, and waits for the activation line in the log. It then sends SIGTERM and expects
// the program to leave within a second, with normal exit status and exit code 130.
TEST_F(WizardProgram, StartsInDebugModeWhenAskedAndEndsCleanlyOnASignal) {
    // The simulator keeps its certificates under the test folder, and CaFilePath below names the
    // file the program is told to accept.
    TKelvoSimulator simulator(TKelvoScenario::Demo(), fFolder.Path() / "certs");
    simulator.SetLogSink({});
    simulator.Start();
    QProcess process;
    Launch(process, {u"--debug"_s, u"--kelvo-url"_s,
                     QString::fromStdString(simulator.StartSessionUrl(TKelvoSimEdition::CZ)), u"--ca-file"_s,
                     QString::fromStdString(simulator.CaFilePath().string())});
    // This sits under the data home that Launch set; the test expects the debug log of that
    // edition and version at this path.
    const QString log = Path("data/Velmora/Tandrel/CZ/1.01/Tandrel.log");
    QElapsedTimer clock;
    clock.start();
    // Reopens the file on every call and yields an empty string while it does not exist yet.
    auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    // The file may exist a moment before its first line is written.
    while (logText().find("Activate ") == std::string::npos && clock.elapsed() < 30000 &&
           process.state() == QProcess::Running)
        QThread::msleep(20);
    // On failure the program's standard error is printed beside the log, to show why activation
    // never happened.
    EXPECT_THAT(logText(), HasSubstr("Activate 1.01.000.0630 CZ "))
        << process.readAllStandardError().toStdString();

    // The window shows the login page, where closing does not wait.
    clock.restart();
    // processId gives the child's pid, and the signal is sent straight to it; a non-zero return
    // means the signal was not delivered.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    // The clock restarted just before the signal, so under 1000 ms means the program waited on
    // nothing before leaving.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The program must turn the signal into an ordinary exit with this exact code. If it were
    // killed by the signal, exitStatus would be CrashExit.
    EXPECT_EQ(process.exitCode(), 130);
}

namespace {

// A virtual X display of the test's own, where the real program runs as on a desktop and
// xdotool types like a user.
class TVirtualDisplay final {
public:
    // Starts Xvfb and reads the display number from the first line of its standard output. If
    // anything fails, fDisplay stays empty, so callers must check Display() before using it.
    TVirtualDisplay() {
        fServer.setProgram(u"Xvfb"_s);
        // The server picks a free display and writes its number to standard output.
        fServer.setArguments(
            {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s});
        fServer.start();
        // If the server never started, the constructor returns with no display; the destructor
        // still calls terminate.
        if (!fServer.waitForStarted(10000))
            return;
        // The loop has an empty body. It waits until a whole line is buffered, or until 10 s pass
        // with no new data.
        while (!fServer.canReadLine() && fServer.waitForReadyRead(10000)) {
        }
        // readLine gives an empty result when no line came, and that leaves fDisplay empty. For a
        // line "5\n", trimming gives "5", and the display becomes ":5".
        const QString number = QString::fromUtf8(fServer.readLine()).trimmed();
        if (!number.isEmpty())
            fDisplay = u':' + number;
    }
    // Ends the server with the object, and waits up to 5 s so the next test does not meet a dying
    // server.
    ~TVirtualDisplay() {
        fServer.terminate();
        fServer.waitForFinished(5000);
    }

    // ":N", empty when the server did not start.
    [[nodiscard]] const QString& Display() const noexcept { return fDisplay; }

    // Runs xdotool with the arguments on this display; true when it succeeded.
    [[nodiscard]] bool Xdotool(const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, fDisplay);
        tool.setProcessEnvironment(environment);
        tool.start(u"xdotool"_s, arguments);
        // Succeeds only if the tool finished within 30 s, was not killed by a signal and exited
        // with 0.
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    // Both tools are looked up on PATH. Tests that need them skip instead of failing when either
    // is absent.
    [[nodiscard]] static bool Available() {
        return !QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() &&
               !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty();
    }

private:
    QProcess fServer;
    QString fDisplay;
};

// What the log file says so far.
QString LogText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Polls every 20 ms until done holds or the time is up. It then calls done once more, so a
// condition met right at the deadline still counts. done may run many times, so it must be cheap
// and safe to repeat.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QThread::msleep(20);
    return done();
}

} // namespace

TEST_F(WizardProgram, ClosingDuringADownloadEndsAfterTheGraceAndLeavesNothingBehind) {
    if (!TVirtualDisplay::Available())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them)";
    // One company and one login. The product has one 50,000,000-byte file served at 500,000 bytes
    // per second, which gives 100 s of download, far longer than the test. So the download is
    // still running when Escape is pressed.
    TKelvoSimulator simulator(TKelvoScenario::FromText(R"({
      "companies": [{
        "company": {"Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206"},
        "logins": [{"userId": "dvorak", "password": "Smrk-a-Buk-9"}],
        "products": [{
          "product": {"Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                      "LicenseNumber": "VS-100", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
          "files": [{"name": "Setup.exe", "size": 50000000, "bytesPerSecond": 500000}]
        }]
      }]
    })"),
                              fFolder.Path() / "certs");
    simulator.SetLogSink({});
    simulator.Start();
    // Declared after the simulator, so it is destroyed first and the display goes before the
    // server.
    const TVirtualDisplay display;
    ASSERT_FALSE(display.Display().isEmpty()) << "Xvfb did not start";

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The xcb platform makes Qt draw on the virtual X display, where xdotool can reach its
    // windows.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DISPLAY"_s, display.Display());
    environment.insert(u"XDG_DATA_HOME"_s, Path("data"));
    environment.insert(u"TMPDIR"_s, Path("."));
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    process.setProcessEnvironment(environment);
    process.start(kProgram, {u"--debug"_s, u"--kelvo-url"_s,
                             QString::fromStdString(simulator.StartSessionUrl(TKelvoSimEdition::CZ)),
                             u"--ca-file"_s, QString::fromStdString(simulator.CaFilePath().string())});
    ASSERT_TRUE(process.waitForStarted());
    const QString log = Path("data/Velmora/Tandrel/CZ/1.01/Tandrel.log");

    // Sign in, take the product: the keys a user would press.
    // Found by its title a moment before it is mapped, the window cannot take the focus yet.
    ASSERT_TRUE(WaitFor(
        [&] {
            // Retried by WaitFor every 20 ms for up to 30 s. Each try waits for a window whose
            // title matches and then for the focus to reach it.
            return display.Xdotool(
                {u"search"_s, u"--sync"_s, u"--name"_s, u"^Ondrava"_s, u"windowfocus"_s, u"--sync"_s});
        },
        30000));
    // A 20 ms delay between keystrokes. Tab then moves to the second field, where the password is
    // typed.
    ASSERT_TRUE(display.Xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"dvorak"_s}));
    ASSERT_TRUE(display.Xdotool({u"key"_s, u"Tab"_s}));
    ASSERT_TRUE(display.Xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"Smrk-a-Buk-9"_s}));
    ASSERT_TRUE(display.Xdotool({u"key"_s, u"Return"_s}));
    // The program writes "Products=" to its log after sign-in, and the keys for the product page
    // wait until then.
    ASSERT_TRUE(WaitFor([&] { return LogText(log).contains(u"Products="_s); }, 30000))
        << LogText(log).toStdString();
    QThread::msleep(300);
    // Down then Return picks the single product and starts its download.
    ASSERT_TRUE(display.Xdotool({u"key"_s, u"Down"_s, u"Return"_s}));
    // Looks in the folder TMPDIR points to, hidden folders included, for the download's staging
    // folders.
    const auto stagingFolders = [&] {
        return QDir(Path(".")).entryList({u"tandrel-staging-*"_s}, QDir::Dirs | QDir::Hidden);
    };
    // A staging folder appearing is the sign that the download has begun.
    ASSERT_TRUE(WaitFor([&] { return !stagingFolders().isEmpty(); }, 30000)) << LogText(log).toStdString();
    QThread::msleep(500);

    // Esc asks first; Yes ("Ano", Alt+A) closes: the window goes at once, the process about the
    // grace later.
    ASSERT_TRUE(display.Xdotool({u"key"_s, u"Escape"_s}));
    // The question dialog is found by its exact title and must take the focus before Yes can be
    // pressed.
    ASSERT_TRUE(WaitFor(
        [&] {
            return display.Xdotool(
                {u"search"_s, u"--sync"_s, u"--name"_s, u"^Dotaz$"_s, u"windowfocus"_s, u"--sync"_s});
        },
        30000));
    // While the question is open, the program must still be running, with the download kept.
    EXPECT_EQ(process.state(), QProcess::Running) << "the question keeps the download";
    QElapsedTimer clock;
    clock.start();
    // The clock starts just before Yes. The program must then take at least 1400 ms and under 4000
    // ms to end, which brackets its grace.
    ASSERT_TRUE(display.Xdotool({u"key"_s, u"alt+a"_s}));
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // An empty list after exit proves the staging folder was removed before the process ended.
    EXPECT_EQ(stagingFolders(), QStringList()) << "nothing of the download is left";
}

namespace {

// A reader of the accessibility bus (AT-SPI), as a screen reader reads it.
class TAtSpiReader final {
public:
    // A D-Bus service name and an object path; together they name one accessible object on the
    // bus.
    struct TNode {
        QString service;
        QString path;
    };

    // Opens a private connection under a fixed name. Qt hands back the existing connection for a
    // name already in use, so two readers would share one connection.
    explicit TAtSpiReader(const QString& address)
        : fBus(QDBusConnection::connectToBus(address, u"tandrel-test-a11y"_s)) {}
    ~TAtSpiReader() { QDBusConnection::disconnectFromBus(u"tandrel-test-a11y"_s); }

    [[nodiscard]] bool Connected() const { return fBus.isConnected(); }
    // Whether the node's service answers (the registry comes up after the bus does).
    [[nodiscard]] bool Answers(const TNode& node) const {
        // Any reply counts, even one with no children, because only an error shows that the
        // service is not there yet.
        return Call(node, u"org.a11y.atspi.Accessible"_s, u"GetChildren"_s, {}).type() ==
               QDBusMessage::ReplyMessage;
    }

    // Reads the reply as an array of (service, object path) structures, one per child. An error
    // reply or a reply without arguments gives an empty list.
    [[nodiscard]] QList<TNode> Children(const TNode& node) const {
        const QDBusMessage reply = Call(node, u"org.a11y.atspi.Accessible"_s, u"GetChildren"_s, {});
        QList<TNode> children;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const auto argument = reply.arguments().at(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString service;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> service >> path;
            argument.endStructure();
            children.append({service, path.path()});
        }
        argument.endArray();
        return children;
    }
    // Reads an Accessible property through the standard Properties interface. It unwraps the
    // variant to text and gives an empty string on any error.
    [[nodiscard]] QString Property(const TNode& node, const QString& name) const {
        const QDBusMessage reply = Call(node, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                        {u"org.a11y.atspi.Accessible"_s, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }
    // Takes the first reply argument as text, or an empty string when the reply has none.
    [[nodiscard]] QString RoleName(const TNode& node) const {
        const QDBusMessage reply = Call(node, u"org.a11y.atspi.Accessible"_s, u"GetRoleName"_s, {});
        return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
    }
    // Sent without waiting: an action that opens a modal dialog answers only when it closes.
    bool DoAction(const TNode& node, int index) const {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path,
                                                              u"org.a11y.atspi.Action"_s, u"DoAction"_s);
        message.setArguments({index});
        return fBus.send(message);
    }

    // The nodes under the node, as "role: name (description)" lines and by their text.
    void Walk(const TNode& node, QStringList& lines, QList<std::pair<QString, TNode>>& named,
              int depth = 0) const {
        // Stops at depth 25 or after 500 lines, so a very deep or looping tree cannot make the
        // walk run on without end.
        if (depth > 25 || lines.size() > 500)
            return;
        // For role "link", name "X" and an empty description, the line is "link: X ()".
        const QString line = RoleName(node) + u": "_s + Property(node, u"Name"_s) + u" ("_s +
                             Property(node, u"Description"_s) + u')';
        lines.append(line);
        // Keeps each line with its node, so a test can find a node by its text and then act on it.
        named.append({line, node});
        for (const TNode& child : Children(node))
            Walk(child, lines, named, depth + 1);
    }

private:
    // Each call blocks for up to 5 s. A service that does not answer yields an error message, and
    // the callers treat that as empty.
    [[nodiscard]] QDBusMessage Call(const TNode& node, const QString& interface, const QString& method,
                                    const QVariantList& arguments) const {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return fBus.call(message, QDBus::Block, 5000);
    }

    QDBusConnection fBus;
};

} // namespace

// Once end to end, as a screen reader on a desktop: the real program on an X display with the
// accessibility bridge switched on, on a session bus of its own with the accessibility bus of
// at-spi2-core. The page's texts and the link are in the tree, and the link's action opens the
// connection settings.
TEST_F(WizardProgram, AScreenReaderReadsTheWizardThroughTheAccessibilityBus) {
    const QString launcher = u"/usr/libexec/at-spi-bus-launcher"_s;
    if (!TVirtualDisplay::Available() || !QFile::exists(launcher))
        GTEST_SKIP() << "Xvfb or at-spi2-core is not installed (scripts/deps.sh installs them)";
    const TVirtualDisplay display;
    ASSERT_FALSE(display.Display().isEmpty()) << "Xvfb did not start";
    const TPrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.Address());
    environment.insert(u"DISPLAY"_s, display.Display());
    // The accessibility bus's socket goes to a folder of the test's own.
    ASSERT_TRUE(QDir().mkpath(Path("runtime")));
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(u"XDG_RUNTIME_DIR"_s, Path("runtime"));

    QProcess a11yBus;
    a11yBus.setProcessEnvironment(environment);
    a11yBus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The launcher registers org.a11y.Bus on the private session bus, and the loop below polls it
    // for the address.
    a11yBus.start(launcher, {u"--launch-immediately"_s});
    ASSERT_TRUE(a11yBus.waitForStarted());
    // The scope guard stops the launcher at the end of the test, also when an ASSERT returns
    // early.
    const auto stopBus = qScopeGuard([&] {
        a11yBus.terminate();
        a11yBus.waitForFinished(5000);
    });

    // Where the accessibility bus is, as a screen reader asks for it.
    QString address;
    {
        // A named connection used only to ask for the address. It is disconnected by that name
        // once the address is known.
        QDBusConnection session = QDBusConnection::connectToBus(bus.Address(), u"tandrel-test-session"_s);
        ASSERT_TRUE(WaitFor(
            [&] {
                // Polls GetAddress until a reply carries a non-empty address. Early tries fail
                // while the launcher is still registering.
                const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
                    u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    address = reply.arguments().at(0).toString();
                return !address.isEmpty();
            },
            10000));
        QDBusConnection::disconnectFromBus(u"tandrel-test-session"_s);
    }
    TAtSpiReader reader(address);
    ASSERT_TRUE(reader.Connected()) << address.toStdString();
    // A program that starts before the registry answers is never listed: Qt's bridge announces
    // the application once, at its start.
    const TAtSpiReader::TNode root{u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/accessible/root"_s};
    ASSERT_TRUE(WaitFor([&] { return reader.Answers(root); }, 10000))
        << "the AT-SPI registry does not answer";

    QProcess program;
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Forces Qt's accessibility bridge on, so the program announces itself on the accessibility
    // bus.
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    environment.insert(u"XDG_DATA_HOME"_s, Path("data"));
    environment.insert(u"TMPDIR"_s, Path("."));
    program.setProcessEnvironment(environment);
    // With no arguments the program opens its wizard window on the virtual display.
    program.start(kProgram, {});
    ASSERT_TRUE(program.waitForStarted());
    // Declared after stopBus, so this guard runs first and the program ends before the
    // accessibility bus does.
    const auto stopProgram = qScopeGuard([&] {
        program.terminate(); // SIGTERM: the program ends without asking
        program.waitForFinished(10000);
    });

    // The program among the desktop's applications, its login page in the tree.
    TAtSpiReader::TNode application;
    QStringList lines;
    QList<std::pair<QString, TAtSpiReader::TNode>> named;
    // Rebuilds lines and named from scratch on each call. It scans the registry's applications for
    // a matching name, and the last match wins. application keeps its value between calls, so a
    // later read still walks it.
    const auto readTree = [&] {
        lines.clear();
        named.clear();
        for (const auto& candidate : reader.Children(root))
            if (const QString name = reader.Property(candidate, u"Name"_s);
                name.contains(u"tandrel"_s, Qt::CaseInsensitive) || name.contains(u"Ondrava"_s))
                application = candidate;
        if (!application.service.isEmpty())
            reader.Walk(application, lines, named);
        return lines.join(u'\n');
    };
    // The tree fills in only after the window exists, so it is read again until the link's text
    // shows up.
    ASSERT_TRUE(WaitFor([&] { return readTree().contains(u"Nastavení připojení"_s); }, 30000))
        << lines.join(u'\n').toStdString();
    const QString tree = lines.join(u'\n');
    EXPECT_THAT(tree.toStdString(), HasSubstr("link: Nastavení připojení"));
    EXPECT_THAT(tree.toStdString(), HasSubstr("label: Tento průvodce vám pomůže se stažením"));
    EXPECT_THAT(tree.toStdString(), HasSubstr("text: ID uživatele"));
    EXPECT_THAT(tree.toStdString(), HasSubstr("push button: Další >"));

    // The link's own action opens the connection settings.
    const auto link = std::find_if(named.begin(), named.end(),
                                   [](const auto& entry) { return entry.first.startsWith(u"link: "_s); });
    ASSERT_NE(link, named.end());
    // Action index 0 is sent without waiting, because it opens a modal dialog.
    ASSERT_TRUE(reader.DoAction(link->second, 0));
    // The tree is read again until the text of the connection settings appears.
    ASSERT_TRUE(WaitFor([&] { return readTree().contains(u"Převzít nastavení serveru proxy"_s); }, 10000))
        << lines.join(u'\n').toStdString();
    EXPECT_THAT(lines.join(u'\n').toStdString(), HasSubstr("radio button: Převzít nastavení serveru proxy"));
}
