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
#include <optional>

#include <QList>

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
// its start (also when it answers a range request), a 206 reply continues it where the bytes on
// disk end. A body longer than announced (by the link, else by Content-Length) is refused at
// its first byte too many; every refusal leaves its reason here.
class TKapiFileSink : public TWapiBodySink {
public:
    enum TFailure { sfNone, sfWrite, sfLength, sfRange };

    // linkSize: the size the link states, if any.
    explicit TKapiFileSink(std::optional<qint64> linkSize)
        : fLinkSize(linkSize) {}

    bool Begin(int statusCode, const TWapiHeaderLookup& header) final;
    bool Write(QByteArrayView bytes) final;

    [[nodiscard]] TFailure Failure() const noexcept { return fFailure; }
    [[nodiscard]] int ErrorNumber() const noexcept { return fErrorNumber; }
    // Bytes on disk, and where the bytes of the current reply began.
    [[nodiscard]] qint64 Size() const noexcept { return fSize; }
    [[nodiscard]] qint64 Base() const noexcept { return fBase; }
    [[nodiscard]] std::optional<qint64> Expected() const noexcept { return fExpected; }
    // The length the server's reply would have given, when that was the fault.
    [[nodiscard]] std::optional<qint64> AnnouncedByServer() const noexcept { return fAnnouncedByServer; }
    // Whether the rest of the file may be asked for with a range, and with which If-Range.
    [[nodiscard]] bool Resumable() const noexcept {
        return fRangesAccepted && !fValidator.isEmpty() && fSize > 0;
    }
    [[nodiscard]] const QString& Validator() const noexcept { return fValidator; }
    void ClearFailure() noexcept {
        fFailure = sfNone;
        fErrorNumber = 0;
    }

protected:
    // Empties the file; 0, else the error number.
    [[nodiscard]] virtual int Restart() = 0;
    // Adds all the bytes at the file's end; 0, else the error number.
    [[nodiscard]] virtual int Append(QByteArrayView bytes) = 0;

private:
    bool BeginPart(const QString& contentRange);
    bool Fail(TFailure failure, int errorNumber);

    const std::optional<qint64> fLinkSize;
    std::optional<qint64> fExpected;
    std::optional<qint64> fAnnouncedByServer;
    qint64 fSize = 0;
    qint64 fBase = 0;
    QString fValidator;
    bool fRangesAccepted = false;
    TFailure fFailure = sfNone;
    int fErrorNumber = 0;
};

// A transfer that broke off after it began: the connection failed or stalled, or fewer bytes
// came than announced.
[[nodiscard]] bool IsBrokenTransfer(TWapiOutcomeType type);

// Whether a reply that came to its end brought the whole file, as long as announced.
[[nodiscard]] bool IsWholeFile(const TKapiFileSink& sink);

// Whether a file is asked for again after a reply that did not bring it whole: only when the
// transfer broke off (replyEnded: the reply came to its end, but short; else type tells how the
// call ended), the server takes ranges of it, and fewer than kMaxResumes resumes were made.
[[nodiscard]] bool MayResume(const TKapiFileSink& sink, bool replyEnded, TWapiOutcomeType type, int resumes);

// The file's first request asking for the bytes after those on disk, of the same file only
// (If-Range): a file that changed meanwhile comes whole again. The first request stays as it is.
[[nodiscard]] YWapiRequest ResumeRequest(const YWapiRequest& first, const TKapiFileSink& sink);
