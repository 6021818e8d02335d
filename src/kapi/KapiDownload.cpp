#include "KapiDownload.h"

#include "Coop.h"
#include "KapiErrors.h"
#include "KapiStaging.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TKapiBackgroundSha256.h"
#include "TKapiCallCanceled.h"
#include "TKapiEvaluator.h"
#include "TPureLog.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// The download is a call of the session, and its log lines say so.
const TPureLogSender kSender(u"TKapiSession"_s);

// Each report blocks the transfer until the main thread has shown it.
constexpr qint64 kProgressStep = 100000;
constexpr std::chrono::milliseconds kThrottleDelay{20};
constexpr std::chrono::milliseconds kCancelPoll{10};

// A file of the staging folder, open for reading and writing.
class TStagedFileSink final : public TKapiFileSink {
public:
    TStagedFileSink(int fd, std::optional<qint64> linkSize, bool checksum)
        : TKapiFileSink(linkSize, checksum)
        , fFd(fd) {}

protected:
    int Restart() override {
        // Truncating a file, even an empty one, makes ext4 write all of it out when it is
        // closed (its guard for files rewritten in place), in the middle of the download: only
        // a file that has bytes is cut back.
        const off_t end = ::lseek(fFd, 0, SEEK_END);
        if (end < 0 || (end > 0 && ::ftruncate(fFd, 0) != 0) || ::lseek(fFd, 0, SEEK_SET) != 0)
            return errno;
        return 0;
    }

    int Append(QByteArrayView bytes) override {
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fFd, data, size_t(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += written;
            left -= written;
        }
        return 0;
    }

private:
    const int fFd;
};

// Waits the pause unless the task is cancelled meanwhile; false when it was.
bool PauseUnlessCanceled(const TKapiTask& task, std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + pause;
    while (!task.Canceled()) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kCancelPoll));
    }
    return false;
}

YPureStringList LengthDetails(const YKapiFileLink& link, std::optional<qint64> announced, qint64 received) {
    auto lines = PureNew<TPureStringList>();
    lines->Add(FormatWithObjects(u"File: \"%s\"", link->FileName()));
    lines->Add(announced ? FormatWithObjects(u"Announced size: %d bytes", *announced)
                         : u"Announced size: unknown"_s);
    lines->Add(FormatWithObjects(u"Received size: %d bytes", received));
    return lines;
}

// The length a reply announces for its body, where that is the length of the file's bytes.
std::optional<qint64> ContentLength(const TWapiHeaderLookup& header) {
    bool isNumber = false;
    const qint64 length = header(u"Content-Length").trimmed().toLongLong(&isNumber);
    if (!isNumber || length < 0 || !header(u"Content-Encoding").trimmed().isEmpty())
        return std::nullopt;
    return length;
}

// An HTTP date in the form senders must use ("Wed, 01 Jan 2025 00:00:00 GMT"); invalid when it
// is none.
QDateTime HttpDate(const QString& text) {
    QDateTime date = QLocale::c().toDateTime(text.trimmed(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    date.setTimeZone(QTimeZone::utc());
    return date;
}

QString ReplyText(int statusCode, const TWapiHeaderLookup& header) {
    QString text = FormatWithObjects(u"HTTP %d", statusCode);
    for (const QStringView name : {u"Content-Range", u"Content-Length", u"ETag", u"Last-Modified", u"Date",
                                   u"Accept-Ranges", u"Content-Encoding", u"Transfer-Encoding"})
        if (const QString value = header(name); !value.isEmpty())
            text += FormatWithObjects(u", %s: %s", name, value);
    return text;
}

// The part of the file a request asks for.
QString AskedText(const YWapiRequest& request) {
    const QString range = request->Headers()->Value(u"Range"_s);
    return range.isEmpty() ? u"the whole file"_s
                           : FormatWithObjects(u"Range: %s, If-Range: %s", range,
                                               request->Headers()->Value(u"If-Range"_s));
}

// What the last request asked for and what came back, and how many resumes were made.
void AddAttemptDetails(TPureStringList& lines, const YWapiRequest& request, const TKapiFileSink& sink,
                       int resumes) {
    lines.Add(u"Asked: "_s + AskedText(request));
    lines.Add(u"Reply: "_s + (sink.Reply().isEmpty() ? u"none"_s : sink.Reply()));
    lines.Add(resumes >= kMaxResumes ? FormatWithObjects(u"Resumes: %d of %d, all used", resumes, kMaxResumes)
                                     : FormatWithObjects(u"Resumes: %d of %d", resumes, kMaxResumes));
}

enum TFileResult { frDone, frFailed, frCanceled };

// The progress reports of one file on their way to the main thread: every report, in order,
// but handed over in batches at most every kReportInterval. Waking the main thread for each
// of the 2700 reports of 256 MiB took a tenth of a core from the transfer. Used on the
// download's thread only.
class TReportBatch final {
public:
    // onProgress is the download's own, which outlives the batch: the worker must not hold the
    // last copy of a caller's callback.
    TReportBatch(YKapiTask task, const TKapiDownloadFilesProgress& onProgress, QString fileName)
        : fTask(std::move(task))
        , fOnProgress(onProgress)
        , fFileName(std::move(fileName)) {}
    TReportBatch(const TReportBatch&) = delete;
    TReportBatch& operator=(const TReportBatch&) = delete;

    void Add(qint64 size, qint64 position) { fPending.emplace_back(size, position); }

    // Hands the pending reports over when the last hand-over is long enough ago, the first at once.
    void FlushWhenDue() {
        if (!fPending.empty() && (!fSince.isValid() || fSince.elapsed() >= kReportInterval.count()))
            Flush();
    }

    // Hands the pending reports over now: before a result, which must come after them.
    void Flush() {
        fSince.start();
        if (fPending.empty())
            return;
        ScheduleForeground(fTask, [task = fTask, onProgress = fOnProgress, name = fFileName,
                                   reports = std::exchange(fPending, {})] {
            for (const auto& [size, position] : reports) {
                // A Cancel drops the reports still queued, without a log line each.
                if (task->Canceled() || !task->CallbackEnabled(onProgress))
                    return;
                onProgress(name, size, position);
            }
        });
    }

private:
    static constexpr std::chrono::milliseconds kReportInterval{20};
    const YKapiTask fTask;
    const TKapiDownloadFilesProgress& fOnProgress;
    const QString fFileName;
    std::vector<std::pair<qint64, qint64>> fPending;
    QElapsedTimer fSince;
};

// Downloads one file into the staging folder, resuming a broken transfer where the server
// allows it. done is what the files before it brought; shown the progress reported so far.
TFileResult DownloadFile(const TKapiDownload& download, int index, const YKapiStagingFolder& staging,
                         qint64 done, qint64& shown, YKapiFile& file) {
    const YKapiTask& task = download.task;
    const YKapiFileLink link = download.links->Item(index);
    const Opt<std::int64_t> total = download.links->TotalSize();
    const QString path = staging->Path() + FormatWithObjects(u"%.4d", index);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        ReportFailure(download.onFailed,
                      StagingWriteError(
                          staging->Path(), error,
                          FormatWithObjects(u"Cannot create file \"%s\". %s", path, qt_error_string(error))),
                      task);
        return frFailed;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    const std::optional<qint64> linkSize = link->Size().HasValue() && link->Size().Value() >= 0
                                               ? std::optional<qint64>(link->Size().Value())
                                               : std::nullopt;
    TStagedFileSink sink(fd, linkSize, download.checksums);

    qint64 last = 0;
    TReportBatch reports(task, download.onProgress, link->FileName());
    const auto onProgress = [&](TWapiDataFlow flow, bool& cancel, qint64 replyTotal, qint64 soFar) {
        if (flow == dfReceiving) {
            const qint64 base = sink.Base();
            const qint64 fileTotal = replyTotal > 0 ? base + replyTotal : 0;
            const qint64 size = total.HasValue() ? qint64(total.Value()) : fileTotal;
            const qint64 position = done + base + soFar;
            // Without a callback there is nobody to report to.
            if (download.onProgress &&
                (soFar == 0 || base + soFar == fileTotal || position > last + kProgressStep)) {
                // A file that starts again from its beginning does not take the bar back.
                const qint64 reported = std::max(position, shown);
                // Queued in order without waiting: a hand-over that waited for the main thread
                // every 100 000 bytes halved the transfer's speed. RunDownload waits for the
                // queue at the end of each file, so that a Cancel given in a report is seen
                // before the next file is asked for.
                reports.Add(size, reported);
                if (download.throttle)
                    std::this_thread::sleep_for(kThrottleDelay);
                shown = reported;
                last = position;
            }
            reports.FlushWhenDue();
        }
        cancel = task->Canceled();
    };

    const YWapiRequest& first = download.requests.at(index);
    YWapiRequest request = first;
    bool rangeRefused = false; // a reply to a range was not the rest of the same file
    for (int resumes = 0;;) {
        sink.ClearFailure();
        const YWapiOutcome outcome = request->NewCall(download.callFactory)->Execute(onProgress, &sink);
        reports.Flush(); // whatever follows, a result or a resume, comes after the reports
        // Each try after the first, a resume or a start from byte 0, shows what the server answered.
        if (resumes > 0)
            KapiLog().Info(kSender, u"%s: Reply to resume %d of \"%s\" (%s): %s", task->Id(), resumes,
                           link->FileName(), AskedText(request),
                           sink.Reply().isEmpty() ? u"none"_s : sink.Reply());
        if (sink.Failure() == TKapiFileSink::sfWrite) {
            ReportFailure(download.onFailed,
                          StagingWriteError(staging->Path(), sink.ErrorNumber(),
                                            FormatWithObjects(u"Cannot write file \"%s\". %s", path,
                                                              qt_error_string(sink.ErrorNumber()))),
                          task);
            return frFailed;
        }
        const YPureObject result = outcome->Evaluate(PureNew<TKapiEvaluator>(rkBinaryData, download.kelvo));
        if (result->Hiding<TKapiCallCanceled>())
            return frCanceled; // nothing is kept, and nobody is told
        const bool replyEnded = result->Hiding<TPureData>();
        if (replyEnded && IsWholeFile(sink)) {
            file = PureNew<TKapiFile>(link->FileName(), path, sink.Size(), staging, sink.Sha256());
            return frDone;
        }
        rangeRefused = rangeRefused || sink.Failure() == TKapiFileSink::sfRange;
        const TKapiNextAttempt next = sink.Failure() == TKapiFileSink::sfLength
                                          ? naFail
                                          : NextAttempt(sink, replyEnded, outcome->Type(), resumes);
        if (next == naFail) {
            YKapiFriendlyError error;
            const bool broken = replyEnded || sink.Failure() != TKapiFileSink::sfNone ||
                                (IsBrokenTransfer(outcome->Type()) && !sink.Reply().isEmpty());
            if (broken) {
                const qint64 received = sink.Failure() == TKapiFileSink::sfLength
                                            ? sink.AnnouncedByServer().value_or(sink.Size())
                                            : sink.Size();
                YPureStringList lines =
                    LengthDetails(link, sink.Expected().has_value() ? sink.Expected() : linkSize, received);
                AddAttemptDetails(*lines, request, sink, resumes);
                if (YKapiFriendlyError outcomeError; result->Supporting(outcomeError))
                    lines->AddItemsFrom(*outcomeError->TechDetails());
                error = rangeRefused ? BadRangeReplyError(download.kelvo, lines)
                                     : IncompleteFileError(download.kelvo, lines);
            } else {
                PURE_ASSERT(result->Supporting(error));
                if (resumes > 0)
                    AddAttemptDetails(*error->TechDetails(), request, sink, resumes);
            }
            if (resumes >= kMaxResumes)
                KapiLog().Warning(kSender, u"%s: Download of \"%s\" failed: all %d resumes were used",
                                  task->Id(), link->FileName(), kMaxResumes);
            ReportFailure(download.onFailed, error, task);
            return frFailed;
        }
        ++resumes;
        if (next == naResume) {
            KapiLog().Warning(kSender, u"%s: Download of \"%s\" broke off, resuming at byte %d (%d of %d)",
                              task->Id(), link->FileName(), sink.Size(), resumes, kMaxResumes);
            request = ResumeRequest(first, sink);
        } else {
            KapiLog().Warning(kSender,
                              u"%s: Download of \"%s\": the reply to the range is not the rest of the same "
                              u"file (%s), starting again from byte 0 (%d of %d)",
                              task->Id(), link->FileName(), sink.Reply(), resumes, kMaxResumes);
            request = first;
        }
        sink.SetRangeAsked(next == naResume);
        if (!PauseUnlessCanceled(*task, ResumePause(download.firstResumePause, resumes)))
            return frCanceled;
    }
}

} // namespace

std::chrono::milliseconds ResumePause(std::chrono::milliseconds first, int resume) {
    return first * (1 << (resume - 1));
}

TKapiFileSink::TKapiFileSink(std::optional<qint64> linkSize, bool checksum)
    : fLinkSize(linkSize)
    , fExpected(linkSize)
    , fSha256(checksum ? std::make_unique<TKapiBackgroundSha256>() : nullptr) {}

TKapiFileSink::~TKapiFileSink() = default;

QString TKapiFileSink::Sha256() const {
    return fSha256 ? fSha256->HexDigest() : QString();
}

bool TKapiFileSink::Begin(int statusCode, const TWapiHeaderLookup& header) {
    fAnnouncedByServer.reset();
    fReply = ReplyText(statusCode, header);
    if (statusCode == 206)
        return BeginPart(header);
    // The length is checked before the bytes on disk are dropped: a refused reply changes nothing.
    std::optional<qint64> expected = fLinkSize;
    if (const std::optional<qint64> length = ContentLength(header)) {
        if (fLinkSize && *length != *fLinkSize) {
            fExpected = fLinkSize;
            fAnnouncedByServer = length;
            return Fail(sfLength, 0);
        }
        expected = length;
    }
    if (const int error = Restart(); error != 0)
        return Fail(sfWrite, error);
    fSize = 0;
    fBase = 0;
    fExpected = expected;
    if (fSha256)
        fSha256->Reset();
    // If-Range needs a strong validator: a strong ETag, or where the file has no ETag at all, a
    // date old enough to be one.
    const QString etag = header(u"ETag").trimmed();
    const QString lastModified = header(u"Last-Modified").trimmed();
    fValidatorIsETag = !etag.isEmpty();
    if (fValidatorIsETag)
        fValidator = etag.startsWith(u"W/") ? QString() : etag;
    else
        fValidator = IsStrongDate(lastModified, header(u"Date"), QDateTime::currentDateTimeUtc())
                         ? lastModified
                         : QString();
    fRangesAccepted = header(u"Accept-Ranges").contains(u"bytes", Qt::CaseInsensitive);
    return true;
}

bool TKapiFileSink::Write(QByteArrayView bytes) {
    if (fExpected && fSize + bytes.size() > *fExpected) {
        fAnnouncedByServer = fSize + bytes.size();
        return Fail(sfLength, 0);
    }
    if (const int error = Append(bytes); error != 0)
        return Fail(sfWrite, error);
    if (fSha256)
        fSha256->Add(bytes);
    fSize += bytes.size();
    return true;
}

// "bytes FIRST-LAST/TOTAL": it must be the rest of the file after the bytes on disk, of the very
// version they came from; anything else is refused before its first byte.
bool TKapiFileSink::BeginPart(const TWapiHeaderLookup& header) {
    static const QRegularExpression pattern(uR"(^\s*bytes\s+(\d{1,18})-(\d{1,18})/(\d{1,18})\s*$)"_s);
    if (!fRangeAsked || fValidator.isEmpty())
        return Fail(sfRange, 0);
    const QRegularExpressionMatch match = pattern.match(header(u"Content-Range"));
    if (!match.hasMatch())
        return Fail(sfRange, 0);
    const qint64 first = match.captured(1).toLongLong();
    const qint64 last = match.captured(2).toLongLong();
    const qint64 total = match.captured(3).toLongLong();
    if (first != fSize || last != total - 1 || last < first || (fExpected && total != *fExpected))
        return Fail(sfRange, 0);
    if (const std::optional<qint64> length = ContentLength(header); length && *length != last - first + 1)
        return Fail(sfRange, 0);
    if (header(fValidatorIsETag ? u"ETag" : u"Last-Modified").trimmed() != fValidator)
        return Fail(sfRange, 0);
    fExpected = total;
    fBase = fSize;
    return true;
}

bool TKapiFileSink::Fail(TFailure failure, int errorNumber) {
    fFailure = failure;
    fErrorNumber = errorNumber;
    return false;
}

bool IsStrongDate(const QString& lastModified, const QString& date, const QDateTime& receivedAt) {
    const QDateTime modified = HttpDate(lastModified);
    if (!modified.isValid())
        return false;
    const QDateTime sent = HttpDate(date);
    return modified.secsTo(sent.isValid() ? sent : receivedAt) >= 60;
}

bool IsBrokenTransfer(TWapiOutcomeType type) {
    return type == otSocketError || type == otTimeoutError || type == otContentLengthMismatch;
}

bool IsWholeFile(const TKapiFileSink& sink) {
    return sink.Failure() == TKapiFileSink::sfNone && (!sink.Expected() || sink.Size() == *sink.Expected());
}

TKapiNextAttempt NextAttempt(const TKapiFileSink& sink, bool replyEnded, TWapiOutcomeType type, int resumes) {
    if (resumes >= kMaxResumes)
        return naFail;
    if (sink.Failure() == TKapiFileSink::sfRange)
        return naRestart;
    const bool broken = replyEnded ? sink.Failure() == TKapiFileSink::sfNone : IsBrokenTransfer(type);
    return broken && sink.Resumable() ? naResume : naFail;
}

YWapiRequest ResumeRequest(const YWapiRequest& first, const TKapiFileSink& sink) {
    YWapiRequest request = CopyOf(first);
    request->Headers()->SetValue(u"Range"_s, FormatWithObjects(u"bytes=%d-", sink.Size()));
    request->Headers()->SetValue(u"If-Range"_s, sink.Validator());
    return request;
}

void RunDownload(const TKapiDownload& download) {
    const YKapiTask& task = download.task;
    auto files = PureNew<TKapiFileList>();
    const Opt<std::int64_t> total = download.links->TotalSize();
    YKapiStagingFolder staging;
    if (!download.links->IsEmpty()) {
        try {
            staging = TKapiStagingFolder::Create();
        } catch (const std::exception& exception) {
            ReportFailure(download.onFailed, StagingWriteError(TempFolderPath(), 0, ExceptionText(exception)),
                          task);
            return;
        }
        KapiLog().Info(kSender, u"%s: StagingFolder=%o", task->Id(), staging);
        // Before the first byte, so that a download that cannot fit does not fill the disk first.
        if (total.HasValue() && total.Value() > 0) {
            const qint64 free = FreeDiskSpace(staging->Path());
            if (free >= 0 && free < qint64(total.Value())) {
                ReportFailure(download.onFailed,
                              NotEnoughSpaceError(TempFolderPath(), qint64(total.Value()), free), task);
                return;
            }
        }
    }
    qint64 done = 0;  // bytes of the files finished so far, when the total is known
    qint64 shown = 0; // the highest position reported: over all files, or per file without a total
    for (int index = 0; index < download.links->Count(); ++index) {
        if (!total.HasValue())
            shown = 0;
        YKapiFile file;
        if (DownloadFile(download, index, staging, done, shown, file) != frDone)
            return; // the staging folder goes with the last reference to it
        if (download.onProgress) {
            ExecuteForeground([] {}); // the reports of this file have been handled
            if (task->Canceled())
                return;
        }
        files->Add(file);
        if (total.HasValue())
            done += file->Size();
    }
    KapiLog().Notice(kSender, u"%s: Files=%o", task->Id(), files);
    ScheduleForeground(task, [task, onDone = download.onDone, files] {
        if (task->CallbackEnabled(onDone))
            onDone(files);
    });
}
