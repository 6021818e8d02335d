#pragma once

#include <optional>
#include <sys/types.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program a test runs and then examines, started with posix_spawn like the programs of
// SpawnedProgram.h and for the same reason. Standard input comes from the given bytes; standard output and
// error go to memory files that can be read while the child runs and after it ended. A child
// still running when the object goes is killed and reaped.
class TChildProcess final {
public:
    TChildProcess() = default;
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // For the next Start. Without them the child gets this process's environment as it is at the
    // start, this process's working folder and empty input, and its output is kept.
    void SetEnvironment(const QProcessEnvironment& environment) { fEnvironment = environment; }
    void SetWorkingFolder(const QString& folder) { fWorkingFolder = folder; }
    void SetInput(const QByteArray& input) { fInput = input; }
    void SetOutputFile(const QString& path) { fOutputFile = path; } // standard output into the file

    // Starts the program (searched on PATH when the name has no slash); false, with the reason
    // in Error(), when it cannot be started.
    [[nodiscard]] bool Start(const QString& program, const QStringList& arguments);
    // Waits up to the time for the child to end (0: only looks); true once it has ended.
    bool WaitForFinished(int timeoutMs);
    // Waits up to the time for the standard output to grow past the size; false when the time
    // passes or the child ends first.
    bool WaitForOutput(qsizetype size, int timeoutMs);
    // Sends the signal to a child still running.
    void Signal(int signal) const;

    // The running child's id; 0 before the start and once it ended.
    [[nodiscard]] pid_t Pid() const noexcept { return fPid; }
    // Whether it ended by exit rather than by a signal, and its exit code then (else -1).
    [[nodiscard]] bool NormalExit() const noexcept;
    [[nodiscard]] int ExitCode() const noexcept;
    // What it wrote to standard output and error so far.
    [[nodiscard]] QByteArray Output() const { return Contents(fOutput); }
    [[nodiscard]] QByteArray Errors() const { return Contents(fErrors); }
    [[nodiscard]] QString Error() const { return fError; }

private:
    static QByteArray Contents(int file);

    std::optional<QProcessEnvironment> fEnvironment;
    QString fWorkingFolder;
    QByteArray fInput;
    QString fOutputFile;
    pid_t fPid = 0;
    std::optional<int> fStatus; // waitpid's status once the child ended
    int fOutput = -1;
    int fErrors = -1;
    QString fError;
};
