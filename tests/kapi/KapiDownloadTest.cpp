#include "KapiDownload.h"

#include "../support/QtPrinters.h"
#include "TWapiConfig.h"
#include "TWapiHeaders.h"

#include <cerrno>
#include <map>

#include <QCryptographicHash>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file sink that keeps the file's bytes in memory, and fails its writes with failWith when
// that is set.
class TMemoryFileSink final : public TKapiFileSink {
public:
    explicit TMemoryFileSink(std::optional<qint64> linkSize, bool checksum = false)
        : TKapiFileSink(linkSize, checksum) {}

    QByteArray bytes;
    int failWith = 0;

protected:
    int Restart() override {
        if (failWith != 0)
            return failWith;
        bytes.clear();
        return 0;
    }
    int Append(QByteArrayView piece) override {
        if (failWith != 0)
            return failWith;
        bytes.append(piece);
        return 0;
    }
};

using THeaders = std::map<QString, QString>;

// The header fields of a reply, looked up as the web call does: any letter case.
TWapiHeaderLookup Lookup(const THeaders& headers) {
    return [headers](QStringView name) {
        for (const auto& [key, value] : headers)
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                return value;
        return QString();
    };
}

std::string Std(const QString& text) {
    return text.toStdString();
}

QByteArray Bytes(qsizetype count, char fill) {
    return QByteArray(count, fill);
}

// The first reply of a 1000-byte file of a server that takes ranges.
const THeaders kWholeFile = {
    {u"Content-Length"_s, u"1000"_s}, {u"ETag"_s, u"\"v1\""_s}, {u"Accept-Ranges"_s, u"bytes"_s}};

} // namespace

// What the first reply of a file (200) tells the sink: the length the file must have, and
// whether and how its rest may be asked for later.
TEST(KapiDownload, AFirstReplySetsTheLengthAndTheValidatorOfTheFile) {
    const struct {
        const char* name;
        std::optional<qint64> linkSize;
        THeaders headers;
        TKapiFileSink::TFailure failure;
        std::optional<qint64> expected;
        QString validator;
        bool resumable; // after its first 300 bytes
    } cases[] = {
        {"length as the link's, strong ETag", 1000, kWholeFile, TKapiFileSink::sfNone, 1000, u"\"v1\""_s,
         true},
        // If-Range may carry a date only where the file has no ETag at all.
        {"a weak ETag leaves no validator, not even the date",
         1000,
         {{u"Content-Length"_s, u"1000"_s},
          {u"ETag"_s, u"W/\"v1\""_s},
          {u"Last-Modified"_s, u"Tue, 01 Apr 2025 10:00:00 GMT"_s},
          {u"Accept-Ranges"_s, u"bytes"_s}},
         TKapiFileSink::sfNone,
         1000,
         {},
         false},
        {"without an ETag an old date serves",
         1000,
         {{u"Content-Length"_s, u"1000"_s},
          {u"Last-Modified"_s, u"Tue, 01 Apr 2025 10:00:00 GMT"_s},
          {u"Date"_s, u"Tue, 01 Apr 2025 10:01:00 GMT"_s},
          {u"Accept-Ranges"_s, u"bytes"_s}},
         TKapiFileSink::sfNone,
         1000,
         u"Tue, 01 Apr 2025 10:00:00 GMT"_s,
         true},
        {"a date less than a minute before the reply is weak",
         1000,
         {{u"Content-Length"_s, u"1000"_s},
          {u"Last-Modified"_s, u"Tue, 01 Apr 2025 10:00:00 GMT"_s},
          {u"Date"_s, u"Tue, 01 Apr 2025 10:00:59 GMT"_s},
          {u"Accept-Ranges"_s, u"bytes"_s}},
         TKapiFileSink::sfNone,
         1000,
         {},
         false},
        {"a weak ETag alone is no validator",
         1000,
         {{u"Content-Length"_s, u"1000"_s}, {u"ETag"_s, u"W/\"v1\""_s}, {u"Accept-Ranges"_s, u"bytes"_s}},
         TKapiFileSink::sfNone,
         1000,
         {},
         false},
        {"no ranges offered",
         1000,
         {{u"Content-Length"_s, u"1000"_s}, {u"ETag"_s, u"\"v1\""_s}},
         TKapiFileSink::sfNone,
         1000,
         u"\"v1\""_s,
         false},
        {"ranges offered as \"none\"",
         1000,
         {{u"Content-Length"_s, u"1000"_s}, {u"ETag"_s, u"\"v1\""_s}, {u"Accept-Ranges"_s, u"none"_s}},
         TKapiFileSink::sfNone,
         1000,
         u"\"v1\""_s,
         false},
        {"Content-Length other than the link's", 1200, kWholeFile, TKapiFileSink::sfLength, 1200, u""_s,
         false},
        {"a compressed body's length is not the file's",
         1200,
         {{u"Content-Length"_s, u"1000"_s}, {u"Content-Encoding"_s, u"gzip"_s}},
         TKapiFileSink::sfNone,
         1200,
         {},
         false},
        {"without a link size Content-Length counts", std::nullopt, kWholeFile, TKapiFileSink::sfNone, 1000,
         u"\"v1\""_s, true},
        {"without either nothing is announced",
         std::nullopt,
         {},
         TKapiFileSink::sfNone,
         std::nullopt,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryFileSink sink(c.linkSize);
        EXPECT_EQ(sink.Begin(200, Lookup(c.headers)), c.failure == TKapiFileSink::sfNone);
        EXPECT_EQ(sink.Failure(), c.failure);
        EXPECT_EQ(sink.Expected(), c.expected);
        if (c.failure == TKapiFileSink::sfLength) {
            EXPECT_EQ(sink.AnnouncedByServer(), 1000);
            continue;
        }
        EXPECT_EQ(sink.Validator(), c.validator);
        EXPECT_FALSE(sink.Resumable()) << "no byte on disk yet";
        ASSERT_TRUE(sink.Write(Bytes(300, 'a')));
        EXPECT_EQ(sink.Resumable(), c.resumable);
        EXPECT_EQ(sink.Size(), 300);
        EXPECT_EQ(sink.Base(), 0);
    }
}

// A body is cut off at the first byte past the length it must have, and is whole only at that
// length.
TEST(KapiDownload, ABodyMustHaveTheAnnouncedLength) {
    TMemoryFileSink sink(1000);
    ASSERT_TRUE(sink.Begin(200, Lookup({})));
    ASSERT_TRUE(sink.Write(Bytes(600, 'a')));
    EXPECT_FALSE(IsWholeFile(sink)) << "a short body";
    ASSERT_TRUE(sink.Write(Bytes(400, 'b')));
    EXPECT_TRUE(IsWholeFile(sink));
    EXPECT_FALSE(sink.Write(Bytes(1, 'c')));
    EXPECT_EQ(sink.Failure(), TKapiFileSink::sfLength);
    EXPECT_EQ(sink.AnnouncedByServer(), 1001);
    EXPECT_EQ(sink.Size(), 1000);
    EXPECT_EQ(sink.bytes.size(), 1000) << "the byte too many is not written";
    EXPECT_FALSE(IsWholeFile(sink));

    // Without any announced length every body is whole.
    TMemoryFileSink unknown(std::nullopt);
    ASSERT_TRUE(unknown.Begin(200, Lookup({})));
    ASSERT_TRUE(unknown.Write(Bytes(5000, 'a')));
    EXPECT_TRUE(IsWholeFile(unknown));
}

TEST(KapiDownload, AFailedWriteLeavesItsErrorNumber) {
    for (const bool atBegin : {true, false}) {
        SCOPED_TRACE(atBegin ? "emptying the file" : "writing bytes");
        TMemoryFileSink sink(1000);
        sink.failWith = atBegin ? ENOSPC : 0;
        if (sink.Begin(200, Lookup(kWholeFile))) {
            sink.failWith = ENOSPC;
            EXPECT_FALSE(sink.Write(Bytes(10, 'a')));
        }
        EXPECT_EQ(sink.Failure(), TKapiFileSink::sfWrite);
        EXPECT_EQ(sink.ErrorNumber(), ENOSPC);
        sink.ClearFailure();
        EXPECT_EQ(sink.Failure(), TKapiFileSink::sfNone);
        EXPECT_EQ(sink.ErrorNumber(), 0);
    }
}

// The reply to a resume after 300 of 1000 bytes: only the rest of the very version on disk
// (same validator, Content-Range and Content-Length exactly the rest of the known total) is
// appended; every other part is refused before a byte of it is written, and a whole file (200)
// starts the file again.
TEST(KapiDownload, AReplyToAResumeIsAppendedOnlyWhereItContinuesTheSameVersion) {
    const QString date = u"Tue, 01 Apr 2025 10:00:00 GMT"_s;
    const THeaders dated = {
        {u"Content-Length"_s, u"1000"_s}, {u"Last-Modified"_s, date}, {u"Accept-Ranges"_s, u"bytes"_s}};
    const THeaders rest = {{u"Content-Range"_s, u"bytes 300-999/1000"_s}, {u"ETag"_s, u"\"v1\""_s}};
    const auto with = [](THeaders headers, const QString& name, const QString& value) {
        if (value.isEmpty())
            headers.erase(name);
        else
            headers[name] = value;
        return headers;
    };
    const struct {
        const char* name;
        THeaders first; // the reply that brought the first 300 bytes
        int status;
        THeaders headers;
        TKapiFileSink::TFailure failure;
        std::optional<qint64> announcedByServer;
        qint64 base; // where the reply's bytes go
    } cases[] = {
        {"the rest", kWholeFile, 206, rest, TKapiFileSink::sfNone, {}, 300},
        {"the rest, spaced",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"  bytes  300-999/1000  "_s),
         TKapiFileSink::sfNone,
         {},
         300},
        {"the rest with its Content-Length",
         kWholeFile,
         206,
         with(rest, u"Content-Length"_s, u"700"_s),
         TKapiFileSink::sfNone,
         {},
         300},
        {"the rest of the same date",
         dated,
         206,
         THeaders{{u"Content-Range"_s, u"bytes 300-999/1000"_s}, {u"Last-Modified"_s, date}},
         TKapiFileSink::sfNone,
         {},
         300},
        // A server that ignores If-Range sends the rest of another version.
        {"another ETag", kWholeFile, 206, with(rest, u"ETag"_s, u"\"v2\""_s), TKapiFileSink::sfRange, {}, 0},
        {"a weak form of the ETag",
         kWholeFile,
         206,
         with(rest, u"ETag"_s, u"W/\"v1\""_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"no ETag", kWholeFile, 206, with(rest, u"ETag"_s, {}), TKapiFileSink::sfRange, {}, 0},
        {"a newer date",
         dated,
         206,
         THeaders{{u"Content-Range"_s, u"bytes 300-999/1000"_s},
                  {u"Last-Modified"_s, u"Wed, 02 Apr 2025 10:00:00 GMT"_s}},
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part from the start",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"bytes 0-999/1000"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part after a gap",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"bytes 4396-999/1000"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part that ends early",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"bytes 300-899/1000"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part of a longer file",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"bytes 300-1999/2000"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part of unknown total",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"bytes 300-999/*"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a Content-Length other than the range's",
         kWholeFile,
         206,
         with(rest, u"Content-Length"_s, u"600"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part without Content-Range",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, {}),
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part in another unit",
         kWholeFile,
         206,
         with(rest, u"Content-Range"_s, u"items 300-999/1000"_s),
         TKapiFileSink::sfRange,
         {},
         0},
        {"the whole file again", kWholeFile, 200, kWholeFile, TKapiFileSink::sfNone, {}, 0},
        {"a whole file of another length",
         kWholeFile,
         200,
         {{u"Content-Length"_s, u"800"_s}},
         TKapiFileSink::sfLength,
         800,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryFileSink sink(1000);
        ASSERT_TRUE(sink.Begin(200, Lookup(c.first)));
        ASSERT_TRUE(sink.Write(Bytes(300, 'a')));
        ASSERT_TRUE(sink.Resumable());

        sink.ClearFailure();
        sink.SetRangeAsked(true);
        const bool accepted = sink.Begin(c.status, Lookup(c.headers));
        EXPECT_EQ(sink.Failure(), c.failure);
        EXPECT_EQ(accepted, c.failure == TKapiFileSink::sfNone);
        EXPECT_EQ(sink.AnnouncedByServer(), c.announcedByServer);
        EXPECT_THAT(Std(sink.Reply()), testing::StartsWith(c.status == 206 ? "HTTP 206" : "HTTP 200"));
        if (!accepted) {
            // Nothing of a refused reply reaches the file, nor does it drop the bytes on disk.
            EXPECT_EQ(sink.bytes, Bytes(300, 'a'));
            EXPECT_EQ(sink.Size(), 300);
            continue;
        }
        EXPECT_EQ(sink.Base(), c.base);
        EXPECT_EQ(sink.Expected(), 1000);
        ASSERT_TRUE(sink.Write(Bytes(1000 - c.base, 'b')));
        EXPECT_TRUE(IsWholeFile(sink));
        EXPECT_EQ(sink.bytes, QByteArray(Bytes(c.base, 'a') + Bytes(1000 - c.base, 'b')));
        EXPECT_FALSE(sink.Write(Bytes(1, 'c'))) << "no byte past the file's length";
    }
}

// A 206 answers only a range that was asked for: to the first request of a file (which asks for
// no range) it is refused, and the link's size holds from the start.
TEST(KapiDownload, APartIsRefusedWhereNoRangeWasAskedFor) {
    TMemoryFileSink sink(1000);
    EXPECT_EQ(sink.Expected(), 1000);
    EXPECT_FALSE(
        sink.Begin(206, Lookup({{u"Content-Range"_s, u"bytes 0-1999/2000"_s}, {u"ETag"_s, u"\"v1\""_s}})));
    EXPECT_EQ(sink.Failure(), TKapiFileSink::sfRange);
    EXPECT_TRUE(sink.bytes.isEmpty());
}

// A resume asks for the bytes after those on disk, and for them only while the file is the one
// whose first bytes are on disk.
TEST(KapiDownload, AResumeAsksForTheRestOfTheSameFile) {
    TMemoryFileSink sink(1000);
    ASSERT_TRUE(sink.Begin(200, Lookup(kWholeFile)));
    ASSERT_TRUE(sink.Write(Bytes(300, 'a')));
    const YWapiRequest first = TWapiRequest::Create(wmGet, u"https://files.example/a.bin"_s,
                                                    PureNew<TWapiConfig>(), u"DownloadFiles"_s);

    const YWapiRequest resume = ResumeRequest(first, sink);
    EXPECT_EQ(resume->Url(), u"https://files.example/a.bin"_s);
    EXPECT_EQ(resume->Headers()->Value(u"Range"_s), u"bytes=300-"_s);
    EXPECT_EQ(resume->Headers()->Value(u"If-Range"_s), u"\"v1\""_s);
    EXPECT_TRUE(first->Headers()->Value(u"Range"_s).isEmpty())
        << "the first request is kept for the next resume";

    // The next resume starts after the bytes the last one added.
    sink.ClearFailure();
    sink.SetRangeAsked(true);
    ASSERT_TRUE(
        sink.Begin(206, Lookup({{u"Content-Range"_s, u"bytes 300-999/1000"_s}, {u"ETag"_s, u"\"v1\""_s}})));
    ASSERT_TRUE(sink.Write(Bytes(250, 'b')));
    EXPECT_EQ(ResumeRequest(first, sink)->Headers()->Value(u"Range"_s), u"bytes=550-"_s);
}

// A file is asked for again only after a break of its transfer where the server takes ranges,
// or from its start after a part of another version; three times at most in all.
TEST(KapiDownload, OnlyABrokenTransferOrARefusedPartIsTriedAgainAndAtMostThreeTimes) {
    enum TSinkState { ssResumable, ssNoRanges, ssNoBytes, ssRefusedPart, ssLength };
    const struct {
        const char* name;
        TSinkState state;
        bool replyEnded;
        TWapiOutcomeType type;
        int resumes;
        TKapiNextAttempt next;
    } cases[] = {
        {"connection lost", ssResumable, false, otSocketError, 0, naResume},
        {"transfer stalled", ssResumable, false, otTimeoutError, 0, naResume},
        {"a body that ended before its end", ssResumable, false, otContentLengthMismatch, 0, naResume},
        {"a reply that ended short", ssResumable, true, otSuccessHttpResponse, 0, naResume},
        {"third resume", ssResumable, false, otSocketError, 2, naResume},
        {"after three resumes", ssResumable, false, otSocketError, 3, naFail},
        {"an HTTP error", ssResumable, false, otHttpError, 0, naFail},
        {"a TLS error", ssResumable, false, otSslError, 0, naFail},
        {"a part of another version", ssRefusedPart, false, otGeneralError, 0, naRestart},
        {"a part of another version as the third", ssRefusedPart, false, otGeneralError, 2, naRestart},
        {"a part of another version after three resumes", ssRefusedPart, false, otGeneralError, 3, naFail},
        {"a file of another length", ssLength, false, otGeneralError, 0, naFail},
        {"a server without ranges", ssNoRanges, false, otSocketError, 0, naFail},
        {"nothing on disk yet", ssNoBytes, false, otSocketError, 0, naFail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryFileSink sink(1000);
        ASSERT_TRUE(
            sink.Begin(200, Lookup(c.state == ssNoRanges ? THeaders{{u"ETag"_s, u"\"v1\""_s}} : kWholeFile)));
        if (c.state != ssNoBytes) {
            ASSERT_TRUE(sink.Write(Bytes(300, 'a')));
        }
        sink.SetRangeAsked(true);
        if (c.state == ssRefusedPart) {
            ASSERT_FALSE(sink.Begin(
                206, Lookup({{u"Content-Range"_s, u"bytes 300-999/1000"_s}, {u"ETag"_s, u"\"v2\""_s}})));
        }
        if (c.state == ssLength) {
            ASSERT_FALSE(sink.Write(Bytes(701, 'b')));
        }
        EXPECT_EQ(NextAttempt(sink, c.replyEnded, c.type, c.resumes), c.next);
    }
}

// Whether a date may stand for a version in If-Range: only when it lies a minute or more before
// the reply (its Date, else the time it arrived).
TEST(KapiDownload, ADateIsAStrongValidatorOnlyAMinuteBeforeTheReply) {
    const QDateTime arrived = QDateTime::fromString(u"2025-04-01T12:00:00Z"_s, Qt::ISODate);
    const struct {
        const char* name;
        QString lastModified;
        QString date;
        bool strong;
    } cases[] = {
        {"an hour before the reply's Date", u"Tue, 01 Apr 2025 10:00:00 GMT"_s,
         u"Tue, 01 Apr 2025 11:00:00 GMT"_s, true},
        {"a minute before", u"Tue, 01 Apr 2025 10:00:00 GMT"_s, u"Tue, 01 Apr 2025 10:01:00 GMT"_s, true},
        {"59 seconds before", u"Tue, 01 Apr 2025 10:00:00 GMT"_s, u"Tue, 01 Apr 2025 10:00:59 GMT"_s, false},
        {"after the reply's Date", u"Tue, 01 Apr 2025 10:00:00 GMT"_s, u"Tue, 01 Apr 2025 09:00:00 GMT"_s,
         false},
        {"without Date: before the arrival", u"Tue, 01 Apr 2025 11:00:00 GMT"_s, {}, true},
        {"without Date: in the arrival's minute", u"Tue, 01 Apr 2025 11:59:30 GMT"_s, {}, false},
        {"not a date", u"yesterday"_s, u"Tue, 01 Apr 2025 11:00:00 GMT"_s, false},
        {"none", {}, u"Tue, 01 Apr 2025 11:00:00 GMT"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsStrongDate(c.lastModified, c.date, arrived), c.strong);
    }
}

// The SHA-256 covers exactly the bytes on disk: a resume continues it, a start from the
// beginning begins it anew; without checksum there is none.
TEST(KapiDownload, TheChecksumFollowsTheBytesOnDisk) {
    const QByteArray whole = Bytes(400, 'a') + Bytes(600, 'b');
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());

    TMemoryFileSink sink(1000, true);
    ASSERT_TRUE(sink.Begin(200, Lookup(kWholeFile)));
    ASSERT_TRUE(sink.Write(Bytes(300, 'x')));
    // The whole file again: the first 300 bytes are gone, and so is their part of the sum.
    sink.ClearFailure();
    ASSERT_TRUE(sink.Begin(200, Lookup(kWholeFile)));
    ASSERT_TRUE(sink.Write(Bytes(400, 'a')));
    // A refused part adds nothing.
    sink.ClearFailure();
    sink.SetRangeAsked(true);
    ASSERT_FALSE(
        sink.Begin(206, Lookup({{u"Content-Range"_s, u"bytes 400-999/1000"_s}, {u"ETag"_s, u"\"v2\""_s}})));
    sink.ClearFailure();
    ASSERT_TRUE(
        sink.Begin(206, Lookup({{u"Content-Range"_s, u"bytes 400-999/1000"_s}, {u"ETag"_s, u"\"v1\""_s}})));
    ASSERT_TRUE(sink.Write(Bytes(600, 'b')));
    ASSERT_TRUE(IsWholeFile(sink));
    EXPECT_EQ(sink.bytes, whole);
    EXPECT_EQ(sink.Sha256(), expected);

    TMemoryFileSink without(1000);
    ASSERT_TRUE(without.Begin(200, Lookup(kWholeFile)));
    ASSERT_TRUE(without.Write(whole));
    EXPECT_TRUE(without.Sha256().isEmpty());
}

TEST(KapiDownload, ThePausesBeforeTheResumesDouble) {
    const std::chrono::milliseconds first = TConnectionSettings().firstResumePause;
    EXPECT_EQ(ResumePause(first, 1), std::chrono::seconds(1));
    EXPECT_EQ(ResumePause(first, 2), std::chrono::seconds(2));
    EXPECT_EQ(ResumePause(first, kMaxResumes), std::chrono::seconds(4));
    EXPECT_EQ(ResumePause(std::chrono::milliseconds(10), 3), std::chrono::milliseconds(40));
}
