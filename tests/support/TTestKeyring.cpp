/*
 * Runs a private gnome-keyring-daemon for a test and talks to it over D-Bus through GIO. The
 * daemon gets a temporary home and its own XDG folders, and its unlock password comes through a
 * pipe on standard input. Every bus call opens a fresh connection to the address in
 * DBUS_SESSION_BUS_ADDRESS, which is why the constructor requires that variable. The constructor
 * counts the daemon ready only once it owns the Secret Service name and a default collection
 * exists. The destructor stops the process and waits until the name is gone, so the next keyring
 * starts on a clean bus.
 */
#include "TTestKeyring.h"

#include "SpawnedProgram.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One call on the test's session bus, on a connection of its own; null (the error reported) when
// the call fails.
GVariant* CallOnSessionBus(const char* destination, const char* path, const char* interface,
                           const char* method, GVariant* arguments, const GVariantType* replyType) {
    // The message-bus flag makes the connection register with the bus, so it can call other names
    // on it.
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        qgetenv("DBUS_SESSION_BUS_ADDRESS").constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) {
        ADD_FAILURE() << "no session bus: " << error->message;
        g_error_free(error);
        // The argument variant is floating. On success the call consumes it; on this path nothing
        // does, so it is sunk and released here.
        if (arguments != nullptr)
            g_variant_unref(g_variant_ref_sink(arguments));
        return nullptr;
    }
    GVariant* reply =
        g_dbus_connection_call_sync(connection, destination, path, interface, method, arguments, replyType,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    if (reply == nullptr) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    // Closing and releasing the connection after each call leaves no connection behind between
    // polls.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return reply;
}

bool SecretServiceOwned() {
    GVariant* reply = CallOnSessionBus(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"));
    // A failed call leaves FALSE, so a bus error reads as "not owned" and WaitFor simply keeps
    // polling.
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

// The collection the default alias names; "/" while there is none.
QString DefaultCollection() {
    GVariant* reply = CallOnSessionBus("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service", "ReadAlias",
                                       g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"));
    // A failed call is treated like an unset alias, so callers waiting for a collection keep
    // waiting.
    if (reply == nullptr)
        return u"/"_s;
    const gchar* path = nullptr;
    // "&o" borrows the string from the reply, so it is copied into a QString before the reply is
    // released.
    g_variant_get(reply, "(&o)", &path);
    QString result = QString::fromUtf8(path);
    g_variant_unref(reply);
    return result;
}

// Checks every 20 ms for up to 500 rounds, about ten seconds. A final check after the loop still
// counts a condition that came true during the last sleep.
bool WaitFor(const std::function<bool()>& condition) {
    for (int waited = 0; waited < 500; ++waited) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

} // namespace

QString TTestKeyring::Executable() {
    return QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
}

TTestKeyring::TTestKeyring() {
    // The daemon inherits this variable through the copied environment, and that is how it
    // registers on the test's bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        ADD_FAILURE() << "the keyring needs the test's own session bus";
        return;
    }
    const QString home = fHome.path();
    for (const char* folder : {"data", "config", "cache", "runtime"})
        QDir().mkpath(fHome.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(fHome.filePath(u"runtime"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Its own home and XDG folders, so that it neither reads nor writes the real user's keyrings.
    std::vector<QByteArray> environment;
    // HOME and every XDG_ variable are dropped here and replaced below with folders inside fHome;
    // all other variables, the bus address among them, pass through unchanged.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const QByteArray entry(*variable);
        if (!entry.startsWith("HOME=") && !entry.startsWith("XDG_"))
            environment.push_back(entry);
    }
    environment.push_back("HOME=" + QFile::encodeName(home));
    environment.push_back("XDG_DATA_HOME=" + QFile::encodeName(fHome.filePath(u"data"_s)));
    environment.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(fHome.filePath(u"config"_s)));
    environment.push_back("XDG_CACHE_HOME=" + QFile::encodeName(fHome.filePath(u"cache"_s)));
    environment.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(fHome.filePath(u"runtime"_s)));
    // These pointers point into the QByteArrays of environment, which must not change until
    // posix_spawn has returned.
    std::vector<char*> environmentPointers;
    for (QByteArray& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    // The unlock password comes on standard input, up to its end.
    int input[2];
    // O_CLOEXEC keeps both ends out of the child; the dup2 onto standard input makes a copy
    // without that flag, so the daemon still gets the read end.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for gnome-keyring-daemon";
        return;
    }
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, quiet, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
    QByteArray program = QFile::encodeName(Executable());
    QByteArray foreground("--foreground");
    QByteArray unlock("--unlock");
    QByteArray components("--components=secrets");
    char* arguments[] = {program.data(), foreground.data(), unlock.data(), components.data(), nullptr};
    // Plain posix_spawn with no PATH search, because program already holds the full path returned
    // by Executable.
    const int spawned = ::posix_spawn(&fDaemon, program.constData(), &actions, nullptr, arguments,
                                      environmentPointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(quiet);
    if (spawned != 0) {
        ::close(input[1]);
        fDaemon = 0;
        ADD_FAILURE() << "gnome-keyring-daemon cannot be started: " << std::strerror(spawned);
        return;
    }
    // The password is written without its terminating null byte; closing the pipe right after it
    // marks where the password ends.
    const char password[] = "Testovaci-Klicenka-1";
    EXPECT_EQ(::write(input[1], password, sizeof password - 1), ssize_t(sizeof password - 1));
    ::close(input[1]);
    // Ready once it owns its name and has made the login keyring the default collection.
    EXPECT_TRUE(WaitFor(SecretServiceOwned)) << "gnome-keyring-daemon took no name on the bus";
    EXPECT_TRUE(WaitFor([] { return DefaultCollection() != u"/"; }))
        << "the keyring has no default collection";
}

TTestKeyring::~TTestKeyring() {
    // Zero means the constructor returned before a daemon was started, so there is nothing to
    // stop.
    if (fDaemon <= 0)
        return;
    StopProgram(fDaemon);
    // Waiting until the name is released keeps a following keyring from seeing this one.
    EXPECT_TRUE(WaitFor([] { return !SecretServiceOwned(); })) << "the keyring's name stays on the bus";
}

void TTestKeyring::Lock() const {
    const QByteArray collection = DefaultCollection().toUtf8();
    const char* paths[] = {collection.constData()};
    GVariant* reply = CallOnSessionBus("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service", "Lock",
                                       g_variant_new("(@ao)", g_variant_new_objv(paths, 1)), nullptr);
    if (reply != nullptr)
        g_variant_unref(reply);
}
