#include "TTestProxy.h"

#include "../SpawnedProgram.h"
#include "TTestRawServer.h"

#include <stdexcept>
#include <thread>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TTestProxy::TTestProxy(const TOptions& options) {
    if (!fFolder.isValid() || Executable().isEmpty())
        throw std::runtime_error("Test proxy: tinyproxy is not installed or no temporary folder");
    // The free port is found by binding and releasing it, so another program may take it in
    // between: then tinyproxy exits and the next port is tried.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (TryStart(options, UnusedLoopbackPort()))
            return;
    throw std::runtime_error("Test proxy: tinyproxy did not start: " + Log().toStdString());
}

TTestProxy::~TTestProxy() {
    Stop();
}

QString TTestProxy::Executable() {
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
    if (options.login)
        config += QStringLiteral("BasicAuth %1 %2\n").arg(options.login->userName, options.login->password);
    for (int connectPort : options.connectPorts)
        config += QStringLiteral("ConnectPort %1\n").arg(connectPort);
    const QString configPath = fFolder.filePath(QStringLiteral("tinyproxy.conf"));
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || configFile.write(config.toUtf8()) < 0)
        throw std::runtime_error("Test proxy: cannot write the configuration");
    configFile.close();

    Stop();
    fProcess = SpawnProgram(Executable(), {QStringLiteral("-d"), QStringLiteral("-c"), configPath});
    const QDeadlineTimer deadline(5000);
    while (fProcess > 0 && !deadline.hasExpired()) {
        if (!ProgramRuns(fProcess)) {
            fProcess = 0;
            return false;
        }
        if (AcceptsConnections(port)) {
            fPort = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void TTestProxy::Stop() {
    StopProgram(fProcess);
    fProcess = 0;
}
