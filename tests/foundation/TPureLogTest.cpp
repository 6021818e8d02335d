/*
 * Tests the log file writer and the log object that feeds it. The LogFile fixture gives each test
 * a fresh temporary folder and helpers to read or prefill the file, and At builds a local time so
 * the expected clock text is known. The tests check the exact line format, separators and
 * blank-line gaps, trimming of old content on open, owner-only file permissions, level filtering,
 * the warning from the default hash, and whole lines from several threads at once.
 */
#include "TPureLog.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "PureApplication.h"
#include "PureLogs.h"
#include "TPureLogFileWriter.h"

#include <ctime>
#include <thread>
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An empty class whose default Hash logs a warning with this class name as the sender.
class TKapiProduct : public TPureObject {};

// A log file in a fresh folder, and what was written to it.
class LogFile : public testing::Test {
protected:
    // Each test's folder is new, so the file does not exist until a writer or WriteContent makes
    // it.
    QString Path() const { return fFolder.filePath(u"Tandrel.log"_s); }
    QByteArray Content() const {
        QFile file(Path());
        // A file that cannot be opened, such as one not yet created, reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteContent(const QByteArray& bytes) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A local time of day, so that the expected clock text is known.
    static TPureDateTime At(int hour, int minute, int second, int millisecond) {
        std::tm calendar{};
        calendar.tm_year = 2026 - 1900;
        calendar.tm_mon = 11;
        calendar.tm_mday = 16;
        calendar.tm_hour = hour;
        calendar.tm_min = minute;
        calendar.tm_sec = second;
        calendar.tm_isdst = -1;
        // mktime resolves only whole seconds, so the milliseconds are added to the resulting time
        // point.
        return std::chrono::system_clock::from_time_t(std::mktime(&calendar)) +
               std::chrono::milliseconds(millisecond);
    }

    // QTemporaryDir deletes the folder and the log when the fixture is destroyed.
    QTemporaryDir fFolder;
};

// Lines written with the main thread's id carry no thread marker; any other id adds a "#" word
// before the sender.
const std::uint32_t kMain = PureMainThreadId();

} // namespace

TEST_F(LogFile, LinesHaveTheExactFormat) {
    // The second argument bounds the old content kept when the file is opened: 0 empties it, 100
    // keeps at most 100 bytes.
    auto writer = PureNew<TPureLogFileWriter>(Path(), 0);
    writer->Write(At(14, 3, 7, 512), llWarning, kMain, u"Pure"_s, u"TKapiProduct"_s, 0,
                  u"Base hash method is not optimal."_s);
    // The same line from another thread id gains a "#" word before the sender; the word itself is
    // checked only by the expected text.
    writer->Write(At(14, 3, 7, 530), llWarning, 0x02B4C5D8, u"Pure"_s, u"TKapiProduct"_s, 0,
                  u"Base hash method is not optimal."_s);
    // With no sender, the module is shown before the colon. The text is UTF-8, and every line ends
    // with CRLF.
    writer->Write(At(14, 3, 7, 600), llInfo, kMain, u"Kapi"_s, QString(), 2, u"Příliš žluťoučký kůň"_s);
    // With neither module nor sender, only the text follows the bar.
    writer->Write(At(14, 3, 7, 700), llTrace, kMain, QString(), QString(), 0, u"bare"_s);
    EXPECT_EQ(Content(), "W 14:03:07.512 | TKapiProduct: Base hash method is not optimal.\r\n"
                         "W 14:03:07.530 | #GankaPlepi TKapiProduct: Base hash method is not optimal.\r\n"
                         "I 14:03:07.600 | Kapi:     Příliš žluťoučký kůň\r\n"
                         "T 14:03:07.700 | bare\r\n");
}

TEST_F(LogFile, GapsAndSeparatorsSetRunsApart) {
    auto writer = PureNew<TPureLogFileWriter>(Path(), 0);
    writer->Separate(At(9, 0, 0, 0), llInfo, kMain, u"Kapi"_s);
    // Two separators in a row produce a single separator line.
    writer->Separate(At(9, 0, 0, 1), llInfo, kMain, u"Kapi"_s); // consecutive requests: one separator
    writer->Write(At(9, 0, 0, 100), llInfo, kMain, u"Kapi"_s, QString(), 0, u"one"_s);
    writer->Write(At(9, 0, 0, 900), llInfo, kMain, u"Kapi"_s, QString(), 0, u"two"_s);
    // 0.8 s after "one" adds no blank lines; 1.5 s after "two" puts five blank lines before
    // "three".
    writer->Write(At(9, 0, 2, 400), llInfo, kMain, u"Kapi"_s, QString(), 0, u"three"_s);
    writer->Separate(At(10, 2, 3, 404), llInfo, kMain, u"Kapi"_s);
    const QByteArray hyphens(140, '-');
    // A separator line holds "#", the time, 140 hyphens, the date, and then the time since the
    // previous separator. The first separator has none, so hyphens fill that place; the second
    // shows 10:02:03.404 − 09:00:00.000 = 01:02:03.404.
    const QByteArray expected =
        "# 09:00:00.000 | " + hyphens + " 16.12.2026 " + QByteArray(10, '-') + QByteArray(13, '-') + "\r\n" +
        "I 09:00:00.100 | Kapi: one\r\n"
        "I 09:00:00.900 | Kapi: two\r\n" +
        QByteArray("\r\n").repeated(5) + "I 09:00:02.400 | Kapi: three\r\n" + QByteArray("\r\n").repeated(5) +
        "# 10:02:03.404 | " + hyphens + " 16.12.2026 " + QByteArray(10, '-') + " 01:02:03.404\r\n";
    EXPECT_EQ(Content(), expected);
}

TEST_F(LogFile, FirstLineIntoANonEmptyFileFollowsTenBlankLines) {
    WriteContent("old line\r\n");
    {
        // The inner block releases the writer before the file is read.
        auto writer = PureNew<TPureLogFileWriter>(Path(), 1000);
        writer->Write(At(8, 0, 0, 0), llError, kMain, u"App"_s, QString(), 0, u"new"_s);
    }
    // The old content is kept within the 1000-byte limit, and the first new line comes after ten
    // CRLF blank lines.
    EXPECT_EQ(Content(), "old line\r\n" + QByteArray("\r\n").repeated(10) + "E 08:00:00.000 | App: new\r\n");
    // Reopening with limit 0 empties the file, so no blank lines come before the line.
    auto emptied = PureNew<TPureLogFileWriter>(Path(), 0);
    emptied->Write(At(8, 0, 0, 0), llError, kMain, u"App"_s, QString(), 0, u"new"_s);
    EXPECT_EQ(Content(), "E 08:00:00.000 | App: new\r\n");
}

TEST_F(LogFile, OpeningKeepsTheHistoryFromALineStart) {
    QByteArray lines;
    // Lines are added until 10000 bytes, then the text is cut there, possibly in the middle of a
    // line.
    for (int i = 0; lines.size() < 10000; ++i)
        lines += "line number " + QByteArray::number(i) + "\r\n";
    lines.truncate(10000);
    WriteContent(lines);
    // Creating and releasing the writer at once shows that opening alone trims the file.
    PureNew<TPureLogFileWriter>(Path(), 100).reset();
    const QByteArray kept = Content();
    // At most 100 bytes stay, taken from the end of the old content and starting at the beginning
    // of a line.
    EXPECT_LE(kept.size(), 100);
    EXPECT_GT(kept.size(), 50);
    EXPECT_TRUE(lines.endsWith(kept));
    EXPECT_TRUE(kept.startsWith("line number ")) << kept.toStdString();

    // 5000 bytes with no line break give no line start within the last 100 bytes, so nothing is
    // kept.
    WriteContent(QByteArray(5000, 'x')); // no line break after the cut: everything goes
    PureNew<TPureLogFileWriter>(Path(), 100).reset();
    EXPECT_EQ(Content(), QByteArray());
}

TEST_F(LogFile, IsCreatedForItsOwnerOnly) {
    PureNew<TPureLogFileWriter>(Path(), 0).reset();
    // A newly created file gives no read access to group or others and no write access to group.
    EXPECT_EQ(QFile::permissions(Path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
    // A file that others could read is made owner-only when it is opened again.
    ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther | QFile::WriteOther));
    // Opening an existing file removes the read and write rights granted to group and others.
    PureNew<TPureLogFileWriter>(Path(), 1000).reset();
    EXPECT_EQ(QFile::permissions(Path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // A writer whose folder does not exist raises EPureFileError; the folder is not created.
    EXPECT_THROW((void)PureNew<TPureLogFileWriter>(fFolder.filePath(u"missing/Tandrel.log"_s), 0),
                 EPureFileError);
}

TEST_F(LogFile, LogLevelsFilterLines) {
    // The default level passes Error, Warning, Notice and Info. After SetLevel(llDebug) Debug
    // passes too, but Trace is still dropped.
    auto log = PureNew<TPureLog>(u"Kapi"_s);
    // With no writer set, the message is dropped.
    log->Info(u"dropped: no writer"_s);
    log->SetWriter(PureNew<TPureLogFileWriter>(Path(), 0));
    log->Debug(u"dropped: above the level"_s);
    // The messages take printf-style arguments: "e %d" with 1 becomes "e 1".
    log->Error(u"e %d"_s, 1);
    log->Warning(u"w"_s);
    log->Notice(u"n"_s);
    log->Info(u"i"_s);
    log->SetLevel(llDebug);
    log->Debug(u"d"_s);
    log->Trace(u"dropped: trace"_s);
    const QString text = QString::fromUtf8(Content());
    EXPECT_FALSE(text.contains(u"dropped"_s)) << text.toStdString();
    // Captures the level letter and the text of each module line; MultilineOption makes ^ and $
    // match at each line.
    const QRegularExpression line(u"^([EWNIDT]) \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\| Kapi: (.*)$"_s,
                                  QRegularExpression::MultilineOption);
    QStringList seen;
    for (auto match = line.globalMatch(text); match.hasNext();)
        seen << match.next().captured(2).trimmed();
    EXPECT_EQ(seen, (QStringList{u"e 1"_s, u"w"_s, u"n"_s, u"i"_s, u"d"_s}));
    // Info() with no arguments returns the log's description rather than writing a message.
    EXPECT_TRUE(
        log->Info().startsWith(u"<TPureLog: Module=Kapi, Level=Debug, Writer=<TPureLogFileWriter: File="_s));
}

TEST_F(LogFile, NullSenderInAnUnnamedModuleHasNoPrefix) {
    auto log = PureNew<TPureLog>(QString());
    log->SetWriter(PureNew<TPureLogFileWriter>(Path(), 0));
    // A null sender in a module with an empty name leaves nothing between the bar and the text.
    log->Info(static_cast<const TPureObject*>(nullptr), u"plain"_s);
    EXPECT_TRUE(Content().endsWith(" | plain\r\n")) << Content().toStdString();
}

TEST_F(LogFile, DefaultHashWarnsOnTheFoundationLog) {
    // PureLog is the shared log; its writer is removed again afterwards so later tests do not
    // write into this fixture's file.
    PureLog().SetWriter(PureNew<TPureLogFileWriter>(Path(), 0));
    // The default Hash returns 0 and writes exactly one warning that names the object's class.
    EXPECT_EQ(PureNew<TKapiProduct>()->Hash(), 0);
    PureLog().SetWriter(nullptr);
    EXPECT_TRUE(
        QRegularExpression(
            u"^W \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\| TKapiProduct: Base hash method is not optimal\\.\r\n$"_s)
            .match(QString::fromUtf8(Content()))
            .hasMatch())
        << Content().toStdString();
}

// Four threads write 500 lines each, 2000 in all, and request a separator at i = 0, 100, … 400;
// every line must come out whole.
TEST_F(LogFile, ManyThreadsWriteWholeLines) {
    auto log = PureNew<TPureLog>(u"Coop"_s);
    log->SetWriter(PureNew<TPureLogFileWriter>(Path(), 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 500; ++i) {
                log->Info(u"thread %d line %d"_s, t, i);
                if (i % 100 == 0)
                    log->Separate(llInfo);
            }
        });
    for (auto& thread : threads)
        thread.join();
    int lines = 0;
    const QRegularExpression line(
        u"^I \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\| #[A-Za-z]+ Coop: thread \\d line \\d+$"_s);
    for (const QByteArray& raw : Content().split('\n')) {
        // The content is split on LF, so a trailing CR is dropped before the line is matched.
        const QString text = QString::fromUtf8(raw).chopped(raw.endsWith('\r') ? 1 : 0);
        // Blank gap lines and separator lines are skipped; every other line must match the full
        // pattern from a non-main thread.
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
        ++lines;
    }
    EXPECT_EQ(lines, 2000);
}
