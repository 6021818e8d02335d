#pragma once

#include <memory>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A session bus of the test's own, so that nothing reaches the desktop of whoever runs the
// tests: a dbus-daemon started for it, ended with it. It has the policy of a session bus but
// starts none of the machine's services (a real file manager), only what a test puts on it.
class TPrivateSessionBus {
public:
    TPrivateSessionBus() {
        const QString config = fFolder.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)") < 0) {
            ADD_FAILURE() << "the bus configuration cannot be written";
            return;
        }
        file.close();
        fDaemon.setProgram(QStringLiteral("dbus-daemon"));
        fDaemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        fDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fDaemon.start();
        if (!fDaemon.waitForStarted(10000)) {
            ADD_FAILURE() << "dbus-daemon cannot be started: " << fDaemon.errorString().toStdString();
            return;
        }
        // The address is the first line the daemon writes once it listens.
        while (!fDaemon.canReadLine() && fDaemon.waitForReadyRead(10000)) {
        }
        fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
        if (fAddress.isEmpty())
            ADD_FAILURE() << "dbus-daemon gave no address";
    }
    ~TPrivateSessionBus() {
        fDaemon.terminate();
        fDaemon.waitForFinished(5000);
    }
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    [[nodiscard]] const QString& Address() const noexcept { return fAddress; }

private:
    QTemporaryDir fFolder;
    QProcess fDaemon;
    QString fAddress;
};

// The test program's session bus: started before the first test and given to the process
// through DBUS_SESSION_BUS_ADDRESS, before anything asks Qt for the session bus.
class TSessionBusEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        fBus = std::make_unique<TPrivateSessionBus>();
        qputenv("DBUS_SESSION_BUS_ADDRESS", fBus->Address().toUtf8());
    }
    void TearDown() override { fBus.reset(); }

    [[nodiscard]] static QString Address() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }

private:
    std::unique_ptr<TPrivateSessionBus> fBus;
};
