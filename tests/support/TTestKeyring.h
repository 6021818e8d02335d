#pragma once

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

// A real gnome-keyring-daemon (Secret Service only) for the test's own: on the process's session
// bus (give the test program TSessionBusEnvironment), in a home of its own so that its keyring
// file is the test's, unlocked with a password from its standard input. It is gone, and its name
// with it, when the object ends.
class TTestKeyring final {
public:
    // gnome-keyring-daemon on PATH; empty when it is not installed (scripts/deps.sh installs it).
    [[nodiscard]] static QString Executable();

    TTestKeyring();
    ~TTestKeyring();
    TTestKeyring(const TTestKeyring&) = delete;
    TTestKeyring& operator=(const TTestKeyring&) = delete;

    // Locks the default collection, as the desktop does after a time or on the screen lock.
    void Lock() const;

private:
    QTemporaryDir fHome;
    pid_t fDaemon = 0;
};
