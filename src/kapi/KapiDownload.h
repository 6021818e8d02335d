#pragma once

#include "Kapi.h"
#include "TKapiFileLinkList.h"
#include "TKapiFileList.h"
#include "TKapiTask.h"
#include "TWapiBodySink.h"
#include "TWapiCallFactory.h"
#include "TWapiOutcome.h"
#include "TWapiRequest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>

class TKapiBackgroundSha256;

// The download engine of the session: it brings a list of file links into a staging folder,
// one file after the other, and resumes a file whose transfer broke off. The rules a reply must
// keep to continue the bytes on disk stand here as plain functions and a sink of their own.

// total: the bytes of all files when every link states its size (position then runs once over
// all files), else the bytes of the file in transfer (position starts again with each file).
using TKapiDownloadFilesProgress =
    std::function<void(const QString& fileName, qint64 total, qint64 position)>;
using TKapiDownloadFilesDone = std::function<void(const YKapiFileList& files)>;

// One download as its worker needs it.
struct TKapiDownload {
    YKapiTask task;
    TKapiKelvo kelvo = ggCZ;
    YWapiCallFactory callFactory;
    YKapiFileLinkList links;
    QList<YWapiRequest> requests; // one per link
    bool throttle = false;
    std::chrono::milliseconds firstResumePause{std::chrono::seconds(1)};
    bool checksums = false; // each file's SHA-256 as it streams (TKapiFile::Sha256)
    TKapiDownloadFilesProgress onProgress;
    TKapiDownloadFilesDone onDone;
    TKapiFailed onFailed;
};

// Runs the download on the calling worker thread, as TKapiSession::DownloadFiles describes it:
// exactly one of its done and failed callbacks is scheduled for the main thread, or none once
// the task is cancelled.
void RunDownload(const TKapiDownload& download);

// A broken file transfer is resumed this many times, after pauses of 1, 2 and 4 times the first.
constexpr int kMaxResumes = 3;

// The pause before resume number resume (1 to kMaxResumes), when the first one is first.
[[nodiscard]] std::chrono::milliseconds ResumePause(std::chrono::milliseconds first, int resume);

// The bytes of one file being downloaded, whatever holds them. A 200 reply writes the file from
// its start (also when it answers a range request). A 206 reply continues the bytes on disk only
// when a range was asked for and the part is of the very version those bytes came from: its
// validator equals theirs, and its Content-Range (and Content-Length) give exactly the rest of
// the known total; any other part is refused before a byte of it is written, so that two
// versions are never joined. A body longer than announced (by the link, else by Content-Length)
// is refused at its first byte too many; every refusal leaves its reason here.
class TKapiFileSink : public TWapiBodySink {
public:
    enum TFailure { sfNone, sfWrite, sfLength, sfRange };

    // linkSize: the size the link states, if any. checksum: keep the SHA-256 of the file's bytes
    // as they are written.
    explicit TKapiFileSink(std::optional<qint64> linkSize, bool checksum = false);
    ~TKapiFileSink() override;

    bool Begin(int statusCode, const TWapiHeaderLookup& header) final;
    bool Write(QByteArrayView bytes) final;

    // Whether the next reply answers a request for the bytes after those on disk (ResumeRequest);
    // a 206 to any other request is refused.
    void SetRangeAsked(bool asked) noexcept { fRangeAsked = asked; }
    [[nodiscard]] bool RangeAsked() const noexcept { return fRangeAsked; }

    [[nodiscard]] TFailure Failure() const noexcept { return fFailure; }
    [[nodiscard]] int ErrorNumber() const noexcept { return fErrorNumber; }
    // Bytes on disk, and where the bytes of the current reply began.
    [[nodiscard]] qint64 Size() const noexcept { return fSize; }
    [[nodiscard]] qint64 Base() const noexcept { return fBase; }
    [[nodiscard]] std::optional<qint64> Expected() const noexcept { return fExpected; }
    // The length the server's last reply would have given, when that was the fault.
    [[nodiscard]] std::optional<qint64> AnnouncedByServer() const noexcept { return fAnnouncedByServer; }
    // Whether the rest of the file may be asked for with a range, and with which If-Range.
    [[nodiscard]] bool Resumable() const noexcept {
        return fRangesAccepted && !fValidator.isEmpty() && fSize > 0;
    }
    [[nodiscard]] const QString& Validator() const noexcept { return fValidator; }
    // The status and the header fields of the last reply that decide whether it continues the
    // file ("HTTP 206, Content-Range: bytes 300-999/1000, ETag: \"v1\""); empty until a reply
    // began since ClearFailure.
    [[nodiscard]] const QString& Reply() const noexcept { return fReply; }
    // The SHA-256 of the bytes on disk in lower-case hexadecimal; empty without checksum.
    [[nodiscard]] QString Sha256() const;
    // Before each request: no failure, no reply yet.
    void ClearFailure() noexcept {
        fFailure = sfNone;
        fErrorNumber = 0;
        fReply.clear();
    }

protected:
    // Empties the file; 0, else the error number.
    [[nodiscard]] virtual int Restart() = 0;
    // Adds all the bytes at the file's end; 0, else the error number.
    [[nodiscard]] virtual int Append(QByteArrayView bytes) = 0;

private:
    bool BeginPart(const TWapiHeaderLookup& header);
    bool Fail(TFailure failure, int errorNumber);

    const std::optional<qint64> fLinkSize;
    std::optional<qint64> fExpected;
    std::optional<qint64> fAnnouncedByServer;
    qint64 fSize = 0;
    qint64 fBase = 0;
    QString fValidator;
    bool fValidatorIsETag = false;
    bool fRangesAccepted = false;
    bool fRangeAsked = false;
    QString fReply;
    std::unique_ptr<TKapiBackgroundSha256> fSha256;
    TFailure fFailure = sfNone;
    int fErrorNumber = 0;
};

// Whether a Last-Modified date may stand for the version of a file in If-Range: a date at least
// 60 seconds before the reply's Date (else before receivedAt) cannot have covered two versions.
[[nodiscard]] bool IsStrongDate(const QString& lastModified, const QString& date,
                                const QDateTime& receivedAt);

// A transfer that broke off after it began: the connection failed or stalled, or the body ended
// before its end (fewer bytes than Content-Length, no last chunk).
[[nodiscard]] bool IsBrokenTransfer(TWapiOutcomeType type);

// Whether a reply that came to its end brought the whole file, as long as announced.
[[nodiscard]] bool IsWholeFile(const TKapiFileSink& sink);

// What follows a reply that did not bring the file whole.
enum TKapiNextAttempt {
    naFail,    // the file fails
    naResume,  // the bytes after those on disk are asked for (ResumeRequest)
    naRestart, // the bytes on disk are dropped and the file is asked for again from its start
};

// A file is asked for again only while fewer than kMaxResumes resumes were made. A part the sink
// refused (sfRange) drops the bytes on disk and starts the file again. A transfer that broke off
// (replyEnded: the reply came to its end, but short; else type tells how the call ended) is
// resumed where the server takes ranges of it; anything else fails.
[[nodiscard]] TKapiNextAttempt NextAttempt(const TKapiFileSink& sink, bool replyEnded, TWapiOutcomeType type,
                                           int resumes);

// The file's first request asking for the bytes after those on disk, of the same file only
// (If-Range): a file that changed meanwhile comes whole again. The first request stays as it is.
[[nodiscard]] YWapiRequest ResumeRequest(const YWapiRequest& first, const TKapiFileSink& sink);
