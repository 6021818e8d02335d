#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QByteArrayList>
#include <QFile>
#include <QStringList>

// The programs a test starts beside itself (proxies, a bus, a keyring) are started with
// posix_spawn, not QProcess: QProcess runs code of its own in a child that shares the calling
// thread's memory until the exec, which ThreadSanitizer takes for that thread's own steps, and
// its runtime can trip over threads that start meanwhile.

// Pointers to the texts, ended by a null pointer, as exec wants them; valid while the texts are.
inline std::vector<char*> ExecPointers(QByteArrayList& texts) {
    std::vector<char*> pointers;
    for (QByteArray& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program (searched on PATH when the name has no slash) with standard input from
// /dev/null, standard output into output (or /dev/null when it is negative) and standard error
// inherited; 0 when it cannot be started, with the reason in errno.
inline pid_t SpawnProgram(const QString& program, const QStringList& arguments, int output = -1) {
    QByteArrayList texts{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        texts << argument.toLocal8Bit();
    std::vector<char*> argv = ExecPointers(texts);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    else
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        return 0;
    }
    return child;
}

// Whether the program still runs; one that ended is reaped.
inline bool ProgramRuns(pid_t child) {
    int status = 0;
    return child > 0 && ::waitpid(child, &status, WNOHANG) == 0;
}

// Ends the program with the signal and waits for it; one that outlives five seconds is killed.
inline void StopProgram(pid_t child, int signal = SIGTERM) {
    if (child <= 0)
        return;
    ::kill(child, signal);
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 500)
            ::kill(child, SIGKILL);
        ::usleep(10000);
    }
}
