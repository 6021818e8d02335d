/*
 * Writes log lines to a file that only its owner may read, after cutting the file from its start
 * down to at most the history size while keeping whole lines. Write builds the line text from the
 * thread, the sender or module, and the indentation. Under the lock, Append prefixes the level
 * letter and the local clock time and ends the line with CRLF. A pause of a second or more gets
 * five extra line breaks, and the first line into a non-empty file gets ten. Separate writes one
 * dashed rule with the date and the time since the last section start; repeated calls with no line
 * between write it once.
 */
#include "TPureLogFileWriter.h"

#include "EPureException.h"
#include "PureApplication.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QFile>

namespace {

// CRLF line ends; TrimHistory treats both bytes as line breaks.
const QByteArray kLineBreak = QByteArrayLiteral("\r\n");

struct TLocalTime {
    std::tm calendar;
    int milliseconds;
};

// Splits a time into local calendar fields and milliseconds; localtime_r is the reentrant form of
// localtime.
TLocalTime LocalTime(TPureDateTime time) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const std::time_t seconds = std::time_t(sinceEpoch.count() / 1000);
    TLocalTime local{};
    localtime_r(&seconds, &local.calendar);
    local.milliseconds = int(sinceEpoch.count() % 1000);
    return local;
}

QString TwoDigits(int value) {
    // Pads with zeros to width 2: 7 gives "07".
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

QString ClockText(int hours, int minutes, int seconds, int milliseconds) {
    return TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(seconds) + u'.' +
           QStringLiteral("%1").arg(milliseconds, 3, 10, QChar(u'0'));
}

// Loops because write may take only part of the data; EINTR retries, while any other error or a
// write of zero bytes gives up.
bool WriteAll(int file, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(file, data, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

TPureLogFileWriter::TPureLogFileWriter(QString filePath, qint64 historySize)
    : fLogFilePath(std::move(filePath)) {
    // The log may hold user ids and server replies: only its owner may read it.
    fLogFile = ::open(QFile::encodeName(fLogFilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fLogFile < 0)
        throw EPureFileError(u"Cannot open file \"%s\". %s", fLogFilePath, std::strerror(errno));
    // A file left by an older run or made by someone else may be readable by others: it is made
    // owner-only before it grows.
    if (::fchmod(fLogFile, 0600) != 0) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(fLogFile);
        fLogFile = -1;
        throw EPureFileError(u"Cannot protect file \"%s\". %s", fLogFilePath, std::strerror(error));
    }
    // Trimming moves bytes and shortens the file, so the seek to the end has to come after it.
    TrimHistory(historySize);
    ::lseek(fLogFile, 0, SEEK_END);
}

TPureLogFileWriter::~TPureLogFileWriter() {
    if (fLogFile >= 0)
        ::close(fLogFile);
}

void TPureLogFileWriter::TrimHistory(qint64 historySize) {
    const qint64 size = ::lseek(fLogFile, 0, SEEK_END);
    if (size <= historySize)
        return;
    // Find the first line break at or after the cut, then skip all line breaks after it.
    qint64 position = size - std::max<qint64>(historySize, 0);
    char block[1024];
    bool found = false;
    while (position < size && !found) {
        // Reads in 1 KiB blocks until a line break shows up.
        const ssize_t count = ::pread(fLogFile, block, sizeof block, position);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            if (block[i] == '\r' || block[i] == '\n') {
                position += i;
                found = true;
                break;
            }
        }
        if (!found)
            position += count;
    }
    // With no break after the cut, the tail is a partial line, so everything goes.
    if (!found)
        position = size;
    while (position < size) {
        char byte;
        if (::pread(fLogFile, &byte, 1, position) != 1 || (byte != '\r' && byte != '\n'))
            break;
        ++position;
    }
    // Cutting the log is best effort: a log that cannot be cut keeps its length. std::ignore,
    // since the fortified C library's warn_unused_result is not silenced by a cast to void.
    if (position >= size) {
        std::ignore = ::ftruncate(fLogFile, 0);
        return;
    }
    // The copy buffer is sized to the kept tail, capped at 1 MiB.
    std::vector<char> buffer(std::size_t(std::min<qint64>(size - position, 1048576)));
    qint64 from = position;
    qint64 to = 0;
    // Moves the kept tail to the front block by block; from stays ahead of to, so no read sees
    // bytes already overwritten.
    while (from < size) {
        const ssize_t count = ::pread(fLogFile, buffer.data(), buffer.size(), from);
        if (count <= 0 || ::pwrite(fLogFile, buffer.data(), std::size_t(count), to) != count)
            break;
        from += count;
        to += count;
    }
    // Truncates to the kept length even if copying stopped early.
    std::ignore = ::ftruncate(fLogFile, size - position);
}

void TPureLogFileWriter::Append(QChar levelLetter, const QString& text, TPureDateTime time) {
    QByteArray piece;
    // fLastAppendTime is empty only before this writer's first line.
    if (fLastAppendTime) {
        if (time - *fLastAppendTime >= std::chrono::seconds(1))
            piece += kLineBreak.repeated(5);
    } else if (::lseek(fLogFile, 0, SEEK_END) > 0) {
        piece += kLineBreak.repeated(10);
    }
    const TLocalTime local = LocalTime(time);
    const QString line =
        levelLetter + u' ' +
        ClockText(local.calendar.tm_hour, local.calendar.tm_min, local.calendar.tm_sec, local.milliseconds) +
        u" | " + text;
    piece += line.toUtf8() + kLineBreak;
    // A line the file does not take is lost: the log must never stop the program.
    (void)WriteAll(fLogFile, piece.constData(), piece.size());
    fLastAppendTime = time;
}

void TPureLogFileWriter::Write(TPureDateTime time, TPureLogLevel level, std::uint32_t threadId,
                               const QString& module, const QString& sender, int indentation,
                               const QString& message) {
    QString text;
    // Lines from threads other than the main thread are tagged with the thread's identifier.
    if (threadId != PureMainThreadId())
        text += u'#' + IdentifierOf(threadId) + u' ';
    if (!sender.isEmpty())
        text += sender + u": ";
    else if (!module.isEmpty())
        text += module + u": ";
    // Two spaces per indentation step, and none for a negative value: indentation 3 gives six
    // spaces.
    text += QString(qsizetype(2) * std::max(indentation, 0), u' ') + message;

    // The text is built before locking; only Append and the section state need the lock.
    TPureSectionLock lock(fCriticalSection);
    Append(LevelName(level).at(0), text, time);
    // A line written after a separator lets the next Separate call write again.
    fSeparated = false;
    // The first line starts the section timer when no separator has started one yet.
    if (!fSectionStartTime)
        fSectionStartTime = time;
}

void TPureLogFileWriter::Separate(TPureDateTime time, TPureLogLevel, std::uint32_t, const QString&) {
    TPureSectionLock lock(fCriticalSection);
    if (fSeparated)
        return;
    const TLocalTime local = LocalTime(time);
    // 140 dashes, then the date as day.month.year; tm_mon counts from 0 and tm_year from 1900.
    QString text = QString(140, u'-') + u' ' + TwoDigits(local.calendar.tm_mday) + u'.' +
                   TwoDigits(local.calendar.tm_mon + 1) + u'.' +
                   QStringLiteral("%1").arg(local.calendar.tm_year + 1900, 4, 10, QChar(u'0')) + u' ' +
                   QString(10, u'-');
    if (fSectionStartTime) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(time - *fSectionStartTime).count();
        // A negative elapsed time becomes 0; hours wrap at 24, so 3725042 ms prints 01:02:05.042.
        const qint64 ms = std::max<qint64>(elapsed, 0);
        text += u' ' +
                ClockText(int(ms / 3600000 % 24), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
    } else {
        // 13 dashes match the space plus the 12-character clock text when no section has started.
        text += QString(13, u'-');
    }
    Append(u'#', text, time);
    fSeparated = true;
    // The next section's elapsed time counts from this separator.
    fSectionStartTime = time;
}

QString TPureLogFileWriter::InfoDetails() const {
    return FormatWithObjects(u"File=%s", fLogFilePath);
}
