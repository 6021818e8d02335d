/*
 * Runs a test's child program through posix_spawnp, with standard input taken from a memory file
 * filled with the set bytes and standard output and error written to memory files that the object
 * keeps open. Start must come first. WaitForFinished polls waitpid without blocking, stores the
 * status and clears the pid, and NormalExit and ExitCode read that status. WaitForOutput polls the
 * size of the output, calling WaitForFinished(0) between polls. Output and Errors reread their
 * whole file with pread on each call, so reading never moves a file position that the child also
 * writes through.
 */
#include "TChildProcess.h"

#include "SpawnedProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFile>

namespace {

// The sleep between polls in both waits; one millisecond keeps the waits responsive without
// spinning.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TChildProcess::~TChildProcess() {
    if (fPid > 0) {
        ::kill(fPid, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this blocking wait returns soon; it retries only when
        // interrupted, and it reaps the child so that no zombie is left behind.
        while (::waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (const int file : {fOutput, fErrors}) {
        if (file >= 0)
            ::close(file);
    }
}

bool TChildProcess::Start(const QString& program, const QStringList& arguments) {
    // fOutput stays open after the child ends, so a second Start on the same object is refused
    // even once the first child has finished.
    if (fPid > 0 || fOutput >= 0) {
        fError = QStringLiteral("already started");
        return false;
    }
    QByteArrayList argumentTexts{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argumentTexts << argument.toLocal8Bit();
    QByteArrayList environmentTexts;
    // The environment is read here, at the start, and not when the object was made.
    for (const QString& variable :
         fEnvironment.value_or(QProcessEnvironment::systemEnvironment()).toStringList())
        environmentTexts << variable.toLocal8Bit();
    // argv and envp point into the byte arrays above, which stay alive until posix_spawnp has
    // returned.
    std::vector<char*> argv = ExecPointers(argumentTexts);
    std::vector<char*> envp = ExecPointers(environmentTexts);

    // The input in a memory file read from its start; the output in memory files that stay
    // readable after the child ended.
    const int input = ::memfd_create("stdin", MFD_CLOEXEC);
    // MFD_CLOEXEC keeps these descriptors out of other exec'd programs; the dup2 actions below
    // give the child copies on 0, 1 and 2, which do not carry close-on-exec.
    fOutput = ::memfd_create("stdout", MFD_CLOEXEC);
    fErrors = ::memfd_create("stderr", MFD_CLOEXEC);
    bool ready = input >= 0 && fOutput >= 0 && fErrors >= 0;
    // Loops because write may take only part of the bytes; a step of 0 or -1 clears ready and ends
    // the loop before the bad count matters.
    for (qsizetype written = 0; ready && written < fInput.size();) {
        const ssize_t step = ::write(input, fInput.constData() + written, size_t(fInput.size() - written));
        ready = step > 0;
        written += step;
    }
    // Rewinds to the start, since writing 5 bytes leaves the offset at 5 and the child would
    // otherwise read end of file at once; errno still holds the reason from the call that failed.
    if (!ready || ::lseek(input, 0, SEEK_SET) != 0) {
        fError = QString::fromLocal8Bit(std::strerror(errno));
        if (input >= 0)
            ::close(input);
        return false;
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    // Declared before the branch so that its bytes stay valid until the spawn; when a file is set,
    // fOutput is still created but stays empty.
    const QByteArray outputFile = QFile::encodeName(fOutputFile);
    if (fOutputFile.isEmpty())
        ::posix_spawn_file_actions_adddup2(&actions, fOutput, STDOUT_FILENO);
    else
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.constData(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::posix_spawn_file_actions_adddup2(&actions, fErrors, STDERR_FILENO);
    // Like outputFile, kept alive until the spawn; addchdir_np is a GNU extension.
    const QByteArray folder = QFile::encodeName(fWorkingFolder);
    if (!fWorkingFolder.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // The child starts with no signal blocked or ignored, whatever threads of this process did,
    // so that the signals a test sends reach it as they would from a shell.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // An empty mask unblocks every signal in the child; the full set below resets every signal's
    // action to its default.
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&attributes, &signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // fPid receives the child's id only when the spawn succeeds.
    const int spawned = ::posix_spawnp(&fPid, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    if (spawned != 0) {
        // Cleared so that Pid, Signal and the destructor treat the object as never started.
        fPid = 0;
        fError = QString::fromLocal8Bit(std::strerror(spawned));
        return false;
    }
    return true;
}

// With timeoutMs 0 there is one waitpid and, if the child still runs, an immediate false.
bool TChildProcess::WaitForFinished(int timeoutMs) {
    QElapsedTimer waiting;
    waiting.start();
    while (fPid > 0) {
        int status = 0;
        const pid_t ended = ::waitpid(fPid, &status, WNOHANG);
        if (ended == fPid) {
            fStatus = status;
            fPid = 0;
        } else if (ended < 0 && errno != EINTR) {
            fPid = 0; // not our child any more: nothing left to wait for
        } else if (waiting.elapsed() >= timeoutMs) {
            return false;
        } else {
            Pause();
        }
    }
    // Is false when waitpid failed with anything other than EINTR, since no status was stored
    // then; later calls return the same at once.
    return fStatus.has_value();
}

bool TChildProcess::WaitForOutput(qsizetype size, int timeoutMs) {
    QElapsedTimer waiting;
    waiting.start();
    // The size must be exceeded: with size 10, the wait succeeds once 11 bytes have arrived.
    while (Output().size() <= size) {
        // Once the child has ended no more output can come, so the output as it stands decides the
        // result.
        if (WaitForFinished(0))
            return Output().size() > size;
        if (waiting.elapsed() >= timeoutMs)
            return false;
        Pause();
    }
    return true;
}

void TChildProcess::Signal(int signal) const {
    if (fPid > 0)
        ::kill(fPid, signal);
}

bool TChildProcess::NormalExit() const noexcept {
    // A child killed by a signal, or one not yet ended, gives false, and ExitCode then gives -1.
    return fStatus && WIFEXITED(*fStatus);
}

int TChildProcess::ExitCode() const noexcept {
    return NormalExit() ? WEXITSTATUS(*fStatus) : -1;
}

QByteArray TChildProcess::Contents(int file) {
    QByteArray contents;
    if (file < 0)
        return contents;
    char buffer[65536];
    // Each pread starts at the number of bytes gathered so far, so the loop continues where it
    // stopped and ends at end of file; an error other than EINTR returns what was read up to that
    // point.
    for (ssize_t read = 0; (read = ::pread(file, buffer, sizeof(buffer), off_t(contents.size()))) != 0;) {
        if (read < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        contents.append(buffer, read);
    }
    return contents;
}
