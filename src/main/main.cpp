// The wizard: the application object, the program's options and the window.
#include "DialogsEnvironment.h"
#include "EPureException.h"
#include "KapiStaging.h"
#include "PlatformShell.h"
#include "PlatformTranslation.h"
#include "ProgramOptions.h"
#include "ProgramSignals.h"
#include "Pure.h"
#include "PureApplication.h"
#include "TTandrel.h"
#include "TWizardCoordinator.h"
#include "TWizardForm.h"
#include "Wizard.h"
#include "WizardPictures.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <QApplication>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kProgramName = u"tandrel"_s;
const QString kUsage = u"Použití: tandrel [--kelvo-url URL] [--ca-file PEM] [--debug]\n"
                       u"  --kelvo-url URL   adresa zahájení relace serveru Kelvo (https://...)\n"
                       u"  --ca-file PEM     další důvěryhodné certifikáty (soubor PEM)\n"
                       u"  --debug           ladicí režim od spuštění: protokol Tandrel.log v datové složce\n"
                       u"  --help            tato nápověda\n"
                       u"  --version         verze programu\n"_s;
const QString kNoDisplay =
    u"Okno průvodce nelze zobrazit: není k dispozici grafické prostředí (proměnná DISPLAY ani "
    u"WAYLAND_DISPLAY). Bez okna stáhne instalaci program tandrel-cli."_s;

struct TOptions {
    QString kelvoUrl;
    QString caFile;
    bool debug = false;
    bool help = false;
    bool version = false;
};

// "--name value" or "--name=value", as the command line takes them.
TOptions ParseOptions(const QStringList& arguments) {
    TOptions options;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        const qsizetype equals = argument.startsWith(u"--") ? argument.indexOf(u'=') : -1;
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (name == u"--debug" || name == u"--help" || name == u"--version") {
            if (equals >= 0)
                throw EUsageError(UsageUnexpectedValue, name);
            (name == u"--debug" ? options.debug : name == u"--help" ? options.help : options.version) = true;
            continue;
        }
        if (name != u"--kelvo-url" && name != u"--ca-file") {
            if (!argument.startsWith(u'-'))
                throw EUsageError(UsageExtraArgument, argument);
            throw EUsageError(UsageUnknownOption, name);
        }
        QString value;
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (index + 1 < arguments.size() && !arguments[index + 1].startsWith(u"--"))
            value = arguments[++index];
        if (value.isEmpty())
            throw EUsageError(UsageMissingValue, name);
        (name == u"--kelvo-url" ? options.kelvoUrl : options.caFile) = value;
    }
    return options;
}

// An error nobody handled is shown, and the program goes on: the user may still finish the
// download. One that happens while such a message is shown goes to standard error.
void ShowUnexpectedError(const std::exception_ptr& error) {
    static bool showing = false;
    const QString text = ExceptionText(error);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(kProgramName), qUtf8Printable(text));
    if (showing)
        return;
    showing = true;
    try {
        SharedMessageDialog().Execute(TextToHtml(text), mtError, {mbOK});
    } catch (...) {
    }
    showing = false;
}

// The application whose event handlers may raise: the error reaches the program's handler
// instead of ending the program.
class TTandrelApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            HandleApplicationError(std::current_exception());
            return false;
        }
    }
};

// What can be answered without a window: --help, --version, and a session without a display,
// in which Qt's platform plugin would end the program with an abort before any of our code runs.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[]) {
    bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (argument == "--help") {
            std::fputs(qUtf8Printable(kUsage), stdout);
            return 0;
        }
        if (argument == "--version") {
            const QCoreApplication application(argc, argv);
            std::printf("%s %s\n", qUtf8Printable(kProgramName),
                        qUtf8Printable(TheTandrel().Version()->ToStringWithFormat(u"%d.%d.%d.%d")));
            return 0;
        }
        if (argument == "-platform")
            platformGiven = true;
    }
    if (!platformGiven && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(kProgramName), qUtf8Printable(kNoDisplay));
        return 1;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> exitCode = AnswerWithoutWindow(argc, argv))
        return *exitCode;
    TTandrelApplication application(argc, argv);
    // From the start: a signal that arrives while the program starts up closes the window as
    // soon as it is shown, instead of killing the process before it can clean up.
    InstallSignalHandlers();
    TOptions options;
    TConnectionSettings connection;
    try {
        // Qt took its own options (-platform and the like) out of the arguments already.
        options = ParseOptions(QCoreApplication::arguments().mid(1));
        connection = ConnectionSettingsOf(options.kelvoUrl, options.caFile);
    } catch (const EUsageError& error) {
        std::fprintf(stderr, "%s: %s\n%s", qUtf8Printable(kProgramName), qUtf8Printable(error.Message()),
                     qUtf8Printable(kUsage));
        return 2;
    }

    const TTandrel& tandrel = TheTandrel();
    // The taskbar shows the download's progress on the button of this desktop entry.
    QGuiApplication::setDesktopFileName(TTandrel::DesktopFileName());
    QApplication::setWindowIcon(ProgramIcon());
    InstallQtTranslation(application, tandrel.Language() == clCZ
                                          ? QLocale(QLocale::Czech, QLocale::Czechia)
                                          : QLocale(QLocale::Slovak, QLocale::Slovakia));
    SetUrlOpener([](const QUrl& url) { OpenWithShell(url.toString(QUrl::FullyEncoded)); });
    SetApplicationErrorHandler(
        [](const std::exception_ptr& error, const TPureObject*) { ShowUnexpectedError(error); });
    connection.tlsFolder = tandrel.OpenSslFolderPath();
    // What earlier runs that were killed left in the temporary folder.
    RemoveStaleStagingFolders();

    TWizardForm window(TWizardCoordinator::Factory(connection, options.debug));
    SetApplicationMainWindow(&window);
    bool interrupted = false;
    // Ctrl+C and SIGTERM close the window as its close box does: work in progress is cancelled
    // and given its grace; a second signal ends the program at once.
    TInterruptNotifier interruptNotifier([&] {
        interrupted = true;
        window.close();
    });
    // The program ends when the window has closed for good, after the grace of work in progress.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &TWizardForm::Closed, &application,
                     [&] { QCoreApplication::exit(interrupted ? 130 : 0); });
    window.show();
    const int exitCode = QCoreApplication::exec();

    // Downloaded files that were never saved go now, even while a worker still holds them.
    RemoveAllStagingFolders();
    if (window.ClosedDuringWork()) {
        // A service call cannot be stopped in flight: the process ends without tearing down what
        // its worker may still use.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
