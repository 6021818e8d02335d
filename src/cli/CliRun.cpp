#include "CliRun.h"

#include "CliFormat.h"
#include "CliPassword.h"
#include "CliTexts.h"
#include "KapiStaging.h"
#include "KapiTexts.h"
#include "ProgramSignals.h"
#include "Pure.h"
#include "PureApplication.h"
#include "PureLogs.h"
#include "Saving.h"
#include "SavingFolders.h"
#include "TCliFlow.h"
#include "TPureLog.h"
#include "TTandrel.h"
#include "TandrelDebugLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool kLeakCheckAtExit = true;
#else
constexpr bool kLeakCheckAtExit = false;
#endif

// The first error of a write to standard output (errno), 0 while all went well.
int gOutputError = 0;

void WriteTo(FILE* stream, const QByteArray& bytes) {
    errno = 0;
    const bool written =
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size()) &&
        std::fflush(stream) == 0;
    if (!written && stream == stdout && gOutputError == 0)
        gOutputError = errno ? errno : EIO;
}

TCliOutput ProcessOutput() {
    return {[](const QByteArray& bytes) { WriteTo(stdout, bytes); },
            [](const QByteArray& bytes) { WriteTo(stderr, bytes); },
            ::isatty(STDERR_FILENO) == 1 ? psTerminal : psPlain};
}

// A run whose results did not reach standard output (closed, a full disk, a broken pipe) has
// failed, whatever else went well: a script would otherwise take nothing for the results.
int CheckedExitCode(const TCliOutput& output, int exitCode) {
    if (gOutputError == 0 && std::fflush(stdout) != 0)
        gOutputError = errno ? errno : EIO;
    if (gOutputError == 0 || exitCode != ecSuccess)
        return exitCode;
    output.err((CliProgramName + u": "_s +
                FormatWithObjects(CliOutputNotWritten, std::strerror(gOutputError)) + u'\n')
                   .toUtf8());
    return ecFailure;
}

int UsageError(const TCliOutput& output, const QString& message) {
    output.err((CliProgramName + u": "_s + message + u'\n' + CliShortUsage).toUtf8());
    return ecUsage;
}

int FriendlyError(const TCliOutput& output, const YKapiFriendlyError& error) {
    output.err(FriendlyErrorText(error).toUtf8());
    return ExitCodeFor(error->Identifier());
}

// The settings of the run, without the credentials; usage errors raise.
TCliRunSetup PrepareSettings(const TCliOptions& options) {
    const TTandrel& tandrel = TheTandrel();
    TCliRunSetup setup;
    setup.kelvo = options.edition.value_or(tandrel.DefaultKelvo());
    setup.client = PureNew<TKapiClient>(tandrel.Version(), tandrel.Language());
    setup.configFilePath = tandrel.ConfigFilePath();
    setup.storedConfig = TTandrelConfig::LoadFromFile(setup.configFilePath);

    setup.connection = ConnectionSettingsOf(options.kelvoUrl, options.caFile);
    setup.connection.tlsFolder = tandrel.OpenSslFolderPath();

    if (options.command == ccDownload) {
        // The path exactly as given; SavingFolders.h says where that differs from the wizard.
        const std::optional<QString> targetFolder = AbsoluteTargetFolder(options.targetFolder);
        if (!targetFolder)
            throw EUsageError(CliTargetNotFolder, options.targetFolder);
        setup.targetFolder = *targetFolder;
        setup.targetExisted = QFileInfo(setup.targetFolder).isDir();
    }
    return setup;
}

// The credentials, from wherever they come (possibly a prompt); usage errors and an interrupted
// prompt raise.
void ResolveCredentials(const TCliOptions& options, TCliRunSetup& setup) {
    const TCliPasswordSources sources = TCliPasswordSources::OfProcess(InterruptFd());
    setup.authorization = ResolveKapiAuthorization(options, setup.storedConfig->KapiAuthorization(), sources);
    setup.proxyConfig = PureNew<TProxyConfig>(
        options.proxyRouting ? options.proxyRouting : setup.storedConfig->ProxyRouting(),
        ResolveProxyAuthorization(options, setup.storedConfig->ProxyAuthorization(), sources));
}

QString CommandName(TCliCommand command) {
    return command == ccProducts ? u"products"_s : u"download"_s;
}

} // namespace

int RunTandrelCli(const QStringList& arguments) {
    const TCliOutput output = ProcessOutput();
    TCliOptions options;
    try {
        options = ParseCliOptions(arguments.mid(1));
    } catch (const EUsageError& error) {
        return UsageError(output, error.Message());
    }
    if (options.command == ccHelp) {
        output.out(FormatWithObjects(CliUsage, KelvoName(TheTandrel().DefaultKelvo())).toUtf8());
        return CheckedExitCode(output, ecSuccess);
    }
    if (options.command == ccVersion) {
        output.out(
            (CliProgramName + u' ' + TheTandrel().Version()->ToStringWithFormat(u"%d.%d.%d.%d") + u'\n')
                .toUtf8());
        return CheckedExitCode(output, ecSuccess);
    }

    InstallSignalHandlers();
    if (options.debug) {
        try {
            StartDebugLogging();
        } catch (const std::exception& error) {
            output.err((ExceptionText(error) + u'\n').toUtf8());
        }
        AppLog().Notice(u"tandrel-cli %s: LicenseNumber=\"%s\", Target=\"%s\", User=\"%s\", Kelvo=\"%s\"",
                        CommandName(options.command), options.licenseNumber, options.targetFolder,
                        options.userId.value_or(QString()), options.kelvoUrl);
    }

    TCliRunSetup setup;
    try {
        setup = PrepareSettings(options);
        // Refused before the password is asked for and before signing in, so that nobody waits
        // for a download that cannot be saved.
        if (options.command == ccDownload)
            if (const YKapiFriendlyError error = TargetFolderError(setup.targetFolder))
                return FriendlyError(output, error);
        ResolveCredentials(options, setup);
    } catch (const EUsageError& error) {
        return UsageError(output, error.Message());
    } catch (const ECliInterrupted&) {
        output.err(CliInterrupted.toUtf8() + '\n');
        return ecInterrupted;
    }

    // What earlier runs that were killed left in the temporary folder.
    if (options.command == ccDownload)
        RemoveStaleStagingFolders();
    const auto flow = PureNew<TCliFlow>(options, setup, output);
    TInterruptNotifier interruptNotifier([flow] { flow->Interrupt(); });
    const TPureApplicationErrorHandler previousHandler =
        SetApplicationErrorHandler([flow, output](const std::exception_ptr& error, const TPureObject*) {
            output.err((ExceptionText(error) + u'\n').toUtf8());
            flow->Abort(ecFailure);
        });
    flow->Start([](int exitCode) { QCoreApplication::exit(exitCode); });
    const int exitCode = CheckedExitCode(output, QCoreApplication::exec());
    SetApplicationErrorHandler(previousHandler);
    // Downloaded files that were not saved (failure, interruption) go now, even while a worker
    // still holds them.
    RemoveAllStagingFolders();
    // The run is over: its results are flushed, its files saved or removed, the log written line
    // by line. The process ends here without tearing down the session (its connections, TLS
    // state, Qt): that would only keep a waiting script waiting, and a service call that cannot
    // be stopped in flight may still use it. Sanitizer builds return where no worker runs, for
    // the leak check at exit.
    if (!kLeakCheckAtExit || flow->WorkersRunning()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
