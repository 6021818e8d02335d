/*
 * Runs tinyproxy on loopback for tests, with a configuration and log written into a temporary
 * folder. The constructor tries up to five free ports. For each one, TryStart writes a new
 * configuration, stops any process from an earlier attempt, and starts tinyproxy through
 * SpawnListening, which is given the port and a 5000 ms limit. Log returns the proxy's log file,
 * which is how a failure to start gets explained. Stop ends the process and clears fProcess.
 */
#include "TTestProxy.h"

#include "../SpawnedProgram.h"
#include "TTestRawServer.h"

#include <stdexcept>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TTestProxy::TTestProxy(const TOptions& options) {
    // The constructor throws without trying any port when the temporary folder is invalid or no
    // executable can be found.
    if (!fFolder.isValid() || Executable().isEmpty())
        throw std::runtime_error("Test proxy: tinyproxy is not installed or no temporary folder");
    // The free port is found by binding and releasing it, so another program may take it in
    // between: then tinyproxy exits and the next port is tried.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (TryStart(options, UnusedLoopbackPort()))
            return;
    // After five failed ports the error carries the log, which normally says why tinyproxy exited.
    throw std::runtime_error("Test proxy: tinyproxy did not start: " + Log().toStdString());
}

TTestProxy::~TTestProxy() {
    Stop();
}

QString TTestProxy::Executable() {
    // /usr/bin is checked first. With a list of folders given, findExecutable searches only
    // /usr/sbin and /usr/local/bin and ignores PATH.
    if (QFileInfo(QStringLiteral("/usr/bin/tinyproxy")).isExecutable())
        return QStringLiteral("/usr/bin/tinyproxy");
    return QStandardPaths::findExecutable(QStringLiteral("tinyproxy"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/bin")});
}

QString TTestProxy::Log() const {
    QFile file(fFolder.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool TTestProxy::TryStart(const TOptions& options, int port) {
    QString config = QStringLiteral("Port %1\n"
                                    "Listen 127.0.0.1\n"
                                    "Allow 127.0.0.1\n"
                                    "Timeout 30\n"
                                    "MaxClients 20\n"
                                    "LogFile \"%2\"\n"
                                    "LogLevel Info\n")
                         .arg(port)
                         .arg(fFolder.filePath(QStringLiteral("tinyproxy.log")));
    // Basic authentication is configured only when a login is given.
    if (options.login)
        config += QStringLiteral("BasicAuth %1 %2\n").arg(options.login->userName, options.login->password);
    // Each listed port gets its own ConnectPort line.
    for (int connectPort : options.connectPorts)
        config += QStringLiteral("ConnectPort %1\n").arg(connectPort);
    const QString configPath = fFolder.filePath(QStringLiteral("tinyproxy.conf"));
    QFile configFile(configPath);
    // Truncate replaces the configuration left by an earlier attempt.
    if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || configFile.write(config.toUtf8()) < 0)
        throw std::runtime_error("Test proxy: cannot write the configuration");
    configFile.close();

    // A process from an earlier attempt is stopped before the next one starts.
    Stop();
    fProcess = SpawnListening(Executable(), {QStringLiteral("-d"), QStringLiteral("-c"), configPath}, port,
                              std::chrono::milliseconds(5000));
    // fPort changes only when the start succeeds, so a failed attempt leaves the previous port in
    // place.
    if (fProcess > 0)
        fPort = port;
    return fProcess > 0;
}

void TTestProxy::Stop() {
    // Resetting to zero means the next TryStart or the destructor sees that no process is running.
    StopProgram(fProcess);
    fProcess = 0;
}
