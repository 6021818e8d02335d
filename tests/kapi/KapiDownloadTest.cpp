#include "KapiDownload.h"

#include "../support/QtPrinters.h"
#include "TWapiConfig.h"
#include "TWapiHeaders.h"

#include <cerrno>
#include <map>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file sink that keeps the file's bytes in memory, and fails its writes with failWith when
// that is set.
class TMemoryFileSink final : public TKapiFileSink {
public:
    explicit TMemoryFileSink(std::optional<qint64> linkSize)
        : TKapiFileSink(linkSize) {}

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
        {"a weak ETag gives way to the date",
         1000,
         {{u"Content-Length"_s, u"1000"_s},
          {u"ETag"_s, u"W/\"v1\""_s},
          {u"Last-Modified"_s, u"Tue, 01 Apr 2025 10:00:00 GMT"_s},
          {u"Accept-Ranges"_s, u"bytes"_s}},
         TKapiFileSink::sfNone,
         1000,
         u"Tue, 01 Apr 2025 10:00:00 GMT"_s,
         true},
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

// The reply to a resume after 300 of 1000 bytes: only a part that continues exactly the bytes
// on disk, of a file of the same length, is appended; a whole file (200) starts it again.
TEST(KapiDownload, AReplyToAResumeIsAppendedOnlyWhereItContinuesTheBytesOnDisk) {
    const struct {
        const char* name;
        int status;
        THeaders headers;
        TKapiFileSink::TFailure failure;
        std::optional<qint64> announcedByServer;
        qint64 base; // where the reply's bytes go
    } cases[] = {
        {"the rest", 206, {{u"Content-Range"_s, u"bytes 300-999/1000"_s}}, TKapiFileSink::sfNone, {}, 300},
        {"the rest, spaced and of unknown total",
         206,
         {{u"Content-Range"_s, u"  bytes  300-999/*  "_s}},
         TKapiFileSink::sfNone,
         {},
         300},
        {"a part from the start",
         206,
         {{u"Content-Range"_s, u"bytes 0-999/1000"_s}},
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part after a gap",
         206,
         {{u"Content-Range"_s, u"bytes 400-999/1000"_s}},
         TKapiFileSink::sfRange,
         {},
         0},
        {"a part of a longer file",
         206,
         {{u"Content-Range"_s, u"bytes 300-1999/2000"_s}},
         TKapiFileSink::sfLength,
         2000,
         0},
        {"a part without Content-Range", 206, {}, TKapiFileSink::sfRange, {}, 0},
        {"a part in another unit",
         206,
         {{u"Content-Range"_s, u"items 300-999/1000"_s}},
         TKapiFileSink::sfRange,
         {},
         0},
        {"the whole file again", 200, kWholeFile, TKapiFileSink::sfNone, {}, 0},
        {"a whole file of another length",
         200,
         {{u"Content-Length"_s, u"800"_s}},
         TKapiFileSink::sfLength,
         800,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryFileSink sink(1000);
        ASSERT_TRUE(sink.Begin(200, Lookup(kWholeFile)));
        ASSERT_TRUE(sink.Write(Bytes(300, 'a')));

        sink.ClearFailure();
        const bool accepted = sink.Begin(c.status, Lookup(c.headers));
        EXPECT_EQ(sink.Failure(), c.failure);
        EXPECT_EQ(accepted, c.failure == TKapiFileSink::sfNone);
        EXPECT_EQ(sink.AnnouncedByServer(), c.announcedByServer);
        if (!accepted) {
            // A whole file empties the file before its length is known to be wrong.
            EXPECT_EQ(sink.bytes, c.status == 206 ? Bytes(300, 'a') : QByteArray());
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
    ASSERT_TRUE(sink.Begin(206, Lookup({{u"Content-Range"_s, u"bytes 300-999/1000"_s}})));
    ASSERT_TRUE(sink.Write(Bytes(250, 'b')));
    EXPECT_EQ(ResumeRequest(first, sink)->Headers()->Value(u"Range"_s), u"bytes=550-"_s);
}

// A file is asked for again only after a break of its transfer, where the server takes ranges,
// and at most three times.
TEST(KapiDownload, OnlyABrokenTransferIsResumedAndAtMostThreeTimes) {
    enum TSinkState { ssResumable, ssNoRanges, ssNoBytes, ssRefusedPart };
    const struct {
        const char* name;
        TSinkState state;
        bool replyEnded;
        TWapiOutcomeType type;
        int resumes;
        bool resumed;
    } cases[] = {
        {"connection lost", ssResumable, false, otSocketError, 0, true},
        {"transfer stalled", ssResumable, false, otTimeoutError, 0, true},
        {"fewer bytes than Content-Length", ssResumable, false, otContentLengthMismatch, 0, true},
        {"a reply that ended short", ssResumable, true, otSuccessHttpResponse, 0, true},
        {"third resume", ssResumable, false, otSocketError, 2, true},
        {"after three resumes", ssResumable, false, otSocketError, 3, false},
        {"an HTTP error", ssResumable, false, otHttpError, 0, false},
        {"a TLS error", ssResumable, false, otSslError, 0, false},
        {"a part the sink refused", ssRefusedPart, false, otGeneralError, 0, false},
        {"a server without ranges", ssNoRanges, false, otSocketError, 0, false},
        {"nothing on disk yet", ssNoBytes, false, otSocketError, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryFileSink sink(1000);
        ASSERT_TRUE(
            sink.Begin(200, Lookup(c.state == ssNoRanges ? THeaders{{u"ETag"_s, u"\"v1\""_s}} : kWholeFile)));
        if (c.state != ssNoBytes) {
            ASSERT_TRUE(sink.Write(Bytes(300, 'a')));
        }
        if (c.state == ssRefusedPart) {
            ASSERT_FALSE(sink.Begin(206, Lookup({{u"Content-Range"_s, u"bytes 0-999/1000"_s}})));
        }
        EXPECT_EQ(MayResume(sink, c.replyEnded, c.type, c.resumes), c.resumed);
    }
}

TEST(KapiDownload, ThePausesBeforeTheResumesDouble) {
    const std::chrono::milliseconds first = TConnectionSettings().firstResumePause;
    EXPECT_EQ(ResumePause(first, 1), std::chrono::seconds(1));
    EXPECT_EQ(ResumePause(first, 2), std::chrono::seconds(2));
    EXPECT_EQ(ResumePause(first, kMaxResumes), std::chrono::seconds(4));
    EXPECT_EQ(ResumePause(std::chrono::milliseconds(10), 3), std::chrono::milliseconds(40));
}
