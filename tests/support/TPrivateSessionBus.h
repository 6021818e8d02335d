#pragma once

#include "SpawnedProgram.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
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
        // Started with posix_spawn, not QProcess: QProcess runs code of its own in a child that
        // shares this thread's memory until the exec, which ThreadSanitizer takes for this
        // thread's own steps and then loses the order of what the thread hands over.
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe for dbus-daemon";
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        QByteArray program("dbus-daemon");
        QByteArray configArgument = "--config-file=" + QFile::encodeName(config);
        QByteArray noFork("--nofork");
        QByteArray noPidFile("--nopidfile");
        QByteArray printAddress("--print-address=1");
        char* arguments[] = {program.data(),   configArgument.data(), noFork.data(),
                             noPidFile.data(), printAddress.data(),   nullptr};
        const int spawned =
            ::posix_spawnp(&fDaemon, program.constData(), &actions, nullptr, arguments, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (spawned != 0) {
            ::close(output[0]);
            fDaemon = 0;
            ADD_FAILURE() << "dbus-daemon cannot be started: " << std::strerror(spawned);
            return;
        }
        // The address is the first line the daemon writes once it listens.
        QByteArray line;
        while (!line.endsWith('\n')) {
            pollfd ready{output[0], POLLIN, 0};
            char byte = 0;
            if (::poll(&ready, 1, 10000) <= 0 || ::read(output[0], &byte, 1) != 1)
                break;
            line.append(byte);
        }
        ::close(output[0]);
        fAddress = QString::fromUtf8(line).trimmed();
        if (fAddress.isEmpty())
            ADD_FAILURE() << "dbus-daemon gave no address";
    }
    ~TPrivateSessionBus() { StopProgram(fDaemon); }
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    [[nodiscard]] const QString& Address() const noexcept { return fAddress; }

private:
    QTemporaryDir fFolder;
    pid_t fDaemon = 0;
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
