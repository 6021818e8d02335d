#include "TKapiSession.h"

#include "Coop.h"
#include "KapiEndpoints.h"
#include "KapiErrors.h"
#include "KapiExceptions.h"
#include "KapiReplies.h"
#include "KapiStaging.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TKapiCallCanceled.h"
#include "TKapiEvaluator.h"
#include "TKapiJson.h"
#include "TKapiKelvoError.h"
#include "TKapiReply.h"
#include "TOpenSSL.h"
#include "TPureCriticalSection.h"
#include "TPureLog.h"
#include "TWapiOutcome.h"
#include "TWapiRequest.h"
#include "TWapiWebCall.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

const TPureLogSender kSender(u"TKapiSession"_s);

// Each report blocks the transfer until the main thread has shown it.
constexpr qint64 kProgressStep = 100000;
constexpr std::chrono::milliseconds kThrottleDelay{20};
// A broken file transfer is resumed this many times, after pauses of 1, 2 and 4 times the first.
constexpr int kMaxResumes = 3;
constexpr std::chrono::milliseconds kCancelPoll{10};

std::atomic<std::chrono::milliseconds::rep> gFirstResumePause{1000};

std::chrono::milliseconds ResumePause(int resume) {
    return std::chrono::milliseconds(gFirstResumePause.load() << (resume - 1));
}

TPureCriticalSection& OpenSslFolderSection() {
    static TPureCriticalSection section;
    return section;
}
QString& OpenSslFolder() {
    static QString folder;
    return folder;
}

// Reads the results of a reply and gives the step that hands them to the caller on the main
// thread.
using TReplyReader = std::function<TPureProcedure(const TJsonValue& root)>;

// One JSON call as its worker needs it.
struct TJsonCall {
    YKapiTask task;
    TKapiOperation operation = koStartSession;
    TKapiKelvo kelvo = ggCZ;
    YWapiRequest request;
    YWapiCallFactory callFactory;
    TPureProcedure prepare; // runs on the worker before the call
    TReplyReader read;
    TKapiFailed onFailed;
};

// One download as its worker needs it.
struct TDownload {
    YKapiTask task;
    TKapiKelvo kelvo = ggCZ;
    YWapiCallFactory callFactory;
    YKapiFileLinkList links;
    QList<YWapiRequest> requests; // one per link
    bool throttle = false;
    TKapiDownloadFilesProgress onProgress;
    TKapiDownloadFilesDone onDone;
    TKapiFailed onFailed;
};

// The caller's callbacks may hold objects that belong to the main thread, so the worker gives
// its last reference to them to the main thread instead of destroying them itself. It runs as
// the worker ends and must not throw: once the program is ending there is no main loop left to
// hand them to, and they are released here.
template <class T>
void ReleaseOnMainThread(std::shared_ptr<T>& held) noexcept {
    if (!QCoreApplication::instance())
        return;
    try {
        ScheduleForeground(nullptr, [held = std::move(held)] {});
    } catch (...) {
    }
}

YKapiTask NewTask(const QString& id) {
    auto task = PureNew<TKapiTask>(id);
    KapiLog().Separate(llInfo);
    return task;
}

YWapiRequest PostRequest(const QString& url, TJsonValue body, const YWapiConfig& config,
                         const YKapiTask& task) {
    const YPureData content = PureNew<TKapiJson>(std::move(body))->ToUtf8();
    return TWapiRequest::Create(wmPost, url, content, config, task->Id());
}

TJsonValue BodyWithClient(const YKapiClient& client) {
    TJsonValue body = TJsonValue::object();
    AddJsonValue(body, u"Client", client->ToJson());
    return body;
}

void RunJsonCall(const TJsonCall& call) {
    if (call.prepare)
        call.prepare();
    const YWapiOutcome outcome = call.request->NewCall(call.callFactory)->Execute(nullptr);
    const YPureObject result = outcome->Evaluate(PureNew<TKapiEvaluator>(rkJsonReply, call.kelvo));
    if (YKapiReply reply; result->Supporting(reply)) {
        TPureProcedure deliver;
        try {
            deliver = call.read(reply->Json()->Root());
        } catch (const std::exception& exception) {
            ReportFailure(call.onFailed, BadReplyError(reply->TechDetails(), exception), call.task);
            return;
        }
        ScheduleForeground(call.task, std::move(deliver));
    } else if (YKapiFriendlyError error; result->Supporting(error)) {
        ReportFailure(call.onFailed, error, call.task);
    } else if (YKapiKelvoError kelvoError; result->Supporting(kelvoError)) {
        ReportFailure(call.onFailed, FriendlyErrorOf(call.operation, kelvoError), call.task);
    } else {
        PURE_ASSERT(!"a JSON call gives a reply, a friendly error or an error report");
    }
}

YKapiTask StartJsonCall(std::shared_ptr<TJsonCall> call) {
    YKapiTask task = call->task;
    ScheduleBackground(task, [call = std::move(call)]() mutable {
        const auto release = qScopeGuard([&call] { ReleaseOnMainThread(call); });
        RunJsonCall(*call);
    });
    return task;
}

// The bytes on disk of one file being downloaded. A 200 reply writes the file from its start
// (also when it answers a range request), a 206 reply continues it where the bytes on disk end.
// A body longer than announced (by the link, else by Content-Length) is refused at its first
// byte too many; every refusal leaves its reason here.
class TStagedFileSink final : public TWapiBodySink {
public:
    enum TFailure { sfNone, sfWrite, sfLength, sfRange };

    TStagedFileSink(int fd, std::optional<qint64> linkSize)
        : fFd(fd)
        , fLinkSize(linkSize) {}

    bool Begin(int statusCode, const TWapiHeaderLookup& header) override {
        if (statusCode == 206)
            return BeginPart(header(u"Content-Range"));
        // Truncating a file, even an empty one, makes ext4 write all of it out when it is
        // closed (its guard for files rewritten in place), in the middle of the download: only
        // a file that has bytes is cut back.
        const off_t end = ::lseek(fFd, 0, SEEK_END);
        if (end < 0 || (end > 0 && ::ftruncate(fFd, 0) != 0) || ::lseek(fFd, 0, SEEK_SET) != 0)
            return Fail(sfWrite, errno);
        fSize = 0;
        fBase = 0;
        fExpected = fLinkSize;
        bool isNumber = false;
        const qint64 length = header(u"Content-Length").trimmed().toLongLong(&isNumber);
        if (isNumber && length >= 0 && header(u"Content-Encoding").trimmed().isEmpty()) {
            if (fLinkSize && length != *fLinkSize) {
                fAnnouncedByServer = length;
                return Fail(sfLength, 0);
            }
            fExpected = length;
        }
        // If-Range needs a strong validator: a weak ETag cannot be sent, the date then serves.
        const QString etag = header(u"ETag").trimmed();
        fValidator = !etag.isEmpty() && !etag.startsWith(u"W/") ? etag : header(u"Last-Modified").trimmed();
        fRangesAccepted = header(u"Accept-Ranges").contains(u"bytes", Qt::CaseInsensitive);
        return true;
    }

    bool Write(QByteArrayView bytes) override {
        if (fExpected && fSize + bytes.size() > *fExpected) {
            fAnnouncedByServer = fSize + bytes.size();
            return Fail(sfLength, 0);
        }
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fFd, data, size_t(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return Fail(sfWrite, errno);
            }
            data += written;
            left -= written;
            fSize += written;
        }
        return true;
    }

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

private:
    // "bytes FIRST-LAST/TOTAL": it must continue exactly the bytes on disk, of the same file.
    bool BeginPart(const QString& contentRange) {
        static const QRegularExpression pattern(uR"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"_s);
        const QRegularExpressionMatch match = pattern.match(contentRange);
        if (!match.hasMatch() || match.captured(1).toLongLong() != fSize)
            return Fail(sfRange, 0);
        if (match.captured(3) != u"*") {
            const qint64 total = match.captured(3).toLongLong();
            if (fExpected && total != *fExpected) {
                fAnnouncedByServer = total;
                return Fail(sfLength, 0);
            }
            fExpected = total;
        }
        fBase = fSize;
        return true;
    }

    bool Fail(TFailure failure, int errorNumber) {
        fFailure = failure;
        fErrorNumber = errorNumber;
        return false;
    }

    const int fFd;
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

// A transfer that broke off after it began: the connection failed or stalled, or fewer bytes
// came than announced.
bool IsBreak(TWapiOutcomeType type) {
    return type == otSocketError || type == otTimeoutError || type == otContentLengthMismatch;
}

YPureStringList LengthDetails(const YKapiFileLink& link, std::optional<qint64> announced, qint64 received) {
    auto lines = PureNew<TPureStringList>();
    lines->Add(FormatWithObjects(u"File: \"%s\"", link->FileName()));
    lines->Add(announced ? FormatWithObjects(u"Announced size: %d bytes", *announced)
                         : u"Announced size: unknown"_s);
    lines->Add(FormatWithObjects(u"Received size: %d bytes", received));
    return lines;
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

    void Add(qint64 size, qint64 position) { fPending.push_back({size, position}); }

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
TFileResult DownloadFile(const TDownload& download, int index, const YKapiStagingFolder& staging, qint64 done,
                         qint64& shown, YKapiFile& file) {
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
    TStagedFileSink sink(fd, linkSize);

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

    YWapiRequest request = download.requests.at(index);
    for (int resumes = 0;;) {
        sink.ClearFailure();
        const YWapiOutcome outcome = request->NewCall(download.callFactory)->Execute(onProgress, &sink);
        reports.Flush(); // whatever follows, a result or a resume, comes after the reports
        if (sink.Failure() == TStagedFileSink::sfWrite) {
            ReportFailure(download.onFailed,
                          StagingWriteError(staging->Path(), sink.ErrorNumber(),
                                            FormatWithObjects(u"Cannot write file \"%s\". %s", path,
                                                              qt_error_string(sink.ErrorNumber()))),
                          task);
            return frFailed;
        }
        if (sink.Failure() == TStagedFileSink::sfLength) {
            ReportFailure(download.onFailed,
                          IncompleteFileError(
                              download.kelvo,
                              LengthDetails(link, sink.Expected().has_value() ? sink.Expected() : linkSize,
                                            *sink.AnnouncedByServer())),
                          task);
            return frFailed;
        }
        const YPureObject result = outcome->Evaluate(PureNew<TKapiEvaluator>(rkBinaryData, download.kelvo));
        if (result->Hiding<TKapiCallCanceled>())
            return frCanceled; // nothing is kept, and nobody is told
        YKapiFriendlyError error;
        bool broken = false;
        if (result->Hiding<TPureData>()) {
            if (sink.Failure() == TStagedFileSink::sfNone &&
                (!sink.Expected() || sink.Size() == *sink.Expected())) {
                file = PureNew<TKapiFile>(link->FileName(), path, sink.Size(), staging);
                return frDone;
            }
            error = IncompleteFileError(download.kelvo, LengthDetails(link, sink.Expected(), sink.Size()));
            broken = sink.Failure() == TStagedFileSink::sfNone;
        } else {
            PURE_ASSERT(result->Supporting(error));
            broken = IsBreak(outcome->Type());
        }
        if (sink.Failure() == TStagedFileSink::sfRange)
            error = IncompleteFileError(download.kelvo, LengthDetails(link, sink.Expected(), sink.Size()));
        if (!broken || !sink.Resumable() || resumes >= kMaxResumes) {
            ReportFailure(download.onFailed, error, task);
            return frFailed;
        }
        ++resumes;
        KapiLog().Warning(kSender, u"%s: Download of \"%s\" broke off, resuming at byte %d (%d of %d)",
                          task->Id(), link->FileName(), sink.Size(), resumes, kMaxResumes);
        if (!PauseUnlessCanceled(*task, ResumePause(resumes)))
            return frCanceled;
        request = CopyOf(download.requests.at(index));
        request->Headers()->SetValue(u"Range"_s, FormatWithObjects(u"bytes=%d-", sink.Size()));
        request->Headers()->SetValue(u"If-Range"_s, sink.Validator());
    }
}

void RunDownload(const TDownload& download) {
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

} // namespace

TKapiSession::TKapiSession(TKapiKelvo kelvo, QString apiBaseUrl, YKapiClient client, YWapiConfig config,
                           YWapiCallFactory callFactory)
    : fKelvo(kelvo)
    , fApiBaseUrl(std::move(apiBaseUrl))
    , fClient(std::move(client))
    , fConfig(std::move(config))
    , fCallFactory(std::move(callFactory)) {
    PURE_ASSERT(!fApiBaseUrl.isEmpty());
    PURE_ASSERT(fClient);
    PURE_ASSERT(fConfig);
}

YKapiTask TKapiSession::Start(TKapiKelvo kelvo, const YKapiClient& client, const YProxyConfig& proxy,
                              TKapiSessionStartDone onDone, TKapiFailed onFailed) {
    YKapiTask task = NewTask(u"StartSession"_s);
    KapiLog().Notice(kSender, u"%s: Kelvo=%s, Client=%o, Proxy=%o", task->Id(), KelvoName(kelvo), client,
                     proxy);
    PURE_ASSERT(client);
    PURE_ASSERT(proxy);

    // The session's own configuration: later changes of the caller's proxy do not reach it.
    auto config = PureNew<TWapiConfig>();
    config->SetProxy(CopyOf(proxy));
    config->Headers()->SetValue(u"Content-Type"_s, u"application/json; charset=utf-8"_s);
    config->Headers()->SetValue(
        u"Accept"_s, u"application/json, application/octet-stream, text/plain, text/html;q=0.5, */*;q=0.2"_s);

    TJsonValue body = BodyWithClient(client);
    AddJsonString(body, u"SourceKelvo", KelvoName(kelvo));

    auto call = std::make_shared<TJsonCall>();
    call->task = task;
    call->operation = koStartSession;
    call->kelvo = kelvo;
    call->request = PostRequest(StartSessionUrl(kelvo), std::move(body), config, task);
    // The trusted certificates are parsed while this thread reads the system's proxy settings:
    // each takes some tens of milliseconds before the first byte is sent. The future waits for
    // the parsing when the call ends, if it is still running then.
    call->prepare = [folder = OpenSslFolderPath(), certificates = std::make_shared<std::future<void>>()] {
        TOpenSSL::InstallToFolder(folder)->LoadToMemory();
        try {
            *certificates = std::async(std::launch::async, &TWapiWebCall::PreloadTrustStore);
        } catch (const std::system_error&) {
            // No thread to spare: the exchange parses them itself.
        }
    };
    call->read = [task, kelvo, client, config,
                  onDone = std::move(onDone)](const TJsonValue& root) -> TPureProcedure {
        auto session = PureNew<TKapiSession>(kelvo, ReadApiBaseUrl(root), client, config);
        KapiLog().Notice(kSender, u"%s: Session=%o", task->Id(), session);
        return [task, onDone, session] {
            if (task->CallbackEnabled(onDone))
                onDone(session);
        };
    };
    call->onFailed = std::move(onFailed);
    return StartJsonCall(std::move(call));
}

YKapiTask TKapiSession::GetProducts(const YKapiAuthorization& authorization, TKapiGetProductsDone onDone,
                                    TKapiFailed onFailed) const {
    YKapiTask task = NewTask(u"GetProducts"_s);
    KapiLog().Notice(this, u"%s: Authorization=%o", task->Id(), authorization);
    PURE_ASSERT(authorization);

    TJsonValue body = BodyWithClient(fClient);
    AddJsonValue(body, u"Authorization", authorization->ToJson());

    auto call = std::make_shared<TJsonCall>();
    call->task = task;
    call->operation = koGetProducts;
    call->kelvo = fKelvo;
    call->request = PostRequest(fApiBaseUrl + u"/GetProducts", std::move(body), fConfig, task);
    call->callFactory = fCallFactory;
    call->read = [task, onDone = std::move(onDone)](const TJsonValue& root) -> TPureProcedure {
        auto company = PureNew<TKapiCompany>(JsonAsObject(GetJsonValue(root, u"Company")));
        YKapiProductList products = TKapiProductList::Create(GetJsonValue(root, u"Products"));
        KapiLog().Notice(kSender, u"%s: Company=%o, Products=%o", task->Id(), company, products);
        return [task, onDone, company, products] {
            if (task->CallbackEnabled(onDone))
                onDone(company, products);
        };
    };
    call->onFailed = std::move(onFailed);
    return StartJsonCall(std::move(call));
}

YKapiTask TKapiSession::PrepareProductDownload(const QString& licenseNumber,
                                               const YKapiAuthorization& authorization,
                                               TKapiPrepareProductDownloadDone onDone,
                                               TKapiFailed onFailed) const {
    YKapiTask task = NewTask(u"PrepareProductDownload"_s);
    KapiLog().Notice(this, u"%s: LicenseNumber=\"%s\", Authorization=%o", task->Id(), licenseNumber,
                     authorization);
    PURE_ASSERT(!licenseNumber.isEmpty());
    PURE_ASSERT(authorization);

    TJsonValue body = BodyWithClient(fClient);
    AddJsonValue(body, u"Authorization", authorization->ToJson());
    AddJsonString(body, u"LicenseNumber", licenseNumber);

    auto call = std::make_shared<TJsonCall>();
    call->task = task;
    call->operation = koPrepareProductDownload;
    call->kelvo = fKelvo;
    call->request = PostRequest(fApiBaseUrl + u"/PrepareProductDownload", std::move(body), fConfig, task);
    call->callFactory = fCallFactory;
    call->read = [task, onDone = std::move(onDone)](const TJsonValue& root) -> TPureProcedure {
        TKapiPreparedDownload prepared = ReadPreparedDownload(root);
        KapiLog().Notice(
            kSender, u"%s: DownloadFiles=%o, InstallationStartFileName=\"%s\", InstallTxiContent=%o",
            task->Id(), prepared.links, prepared.installationStartFileName, prepared.installTxiContent);
        return [task, onDone, prepared = std::move(prepared)] {
            if (task->CallbackEnabled(onDone))
                onDone(prepared.links, prepared.installTxiContent, prepared.installationStartFileName);
        };
    };
    call->onFailed = std::move(onFailed);
    return StartJsonCall(std::move(call));
}

YKapiTask TKapiSession::DownloadFiles(const YKapiFileLinkList& links, bool throttleDownload,
                                      TKapiDownloadFilesProgress onProgress, TKapiDownloadFilesDone onDone,
                                      TKapiFailed onFailed) const {
    YKapiTask task = NewTask(u"DownloadFiles"_s);
    KapiLog().Notice(this, u"%s: FileLinks=%o", task->Id(), links);
    PURE_ASSERT(links);

    auto download = std::make_shared<TDownload>();
    download->task = task;
    download->kelvo = fKelvo;
    download->callFactory = fCallFactory;
    download->links = CopyOf(links);
    // Built here: the configuration belongs to this thread.
    for (const YKapiFileLink& link : *download->links)
        download->requests.append(TWapiRequest::Create(wmGet, link->Url(), fConfig, task->Id()));
    download->throttle = throttleDownload;
    download->onProgress = std::move(onProgress);
    download->onDone = std::move(onDone);
    download->onFailed = std::move(onFailed);
    // Above Info the web call writes every byte on the wire to the log.
    WapiLog().SetLevel(llInfo);

    ScheduleBackground(task, [download = std::move(download)]() mutable {
        const auto release = qScopeGuard([&download] { ReleaseOnMainThread(download); });
        RunDownload(*download);
    });
    return task;
}

void TKapiSession::SetFirstResumePause(std::chrono::milliseconds pause) {
    gFirstResumePause = pause.count();
}

void TKapiSession::SetOpenSslFolderPath(const QString& folderPath) {
    TPureSectionLock lock(OpenSslFolderSection());
    OpenSslFolder() = folderPath;
}

QString TKapiSession::OpenSslFolderPath() {
    TPureSectionLock lock(OpenSslFolderSection());
    return OpenSslFolder();
}

QString TKapiSession::InfoDetails() const {
    return FormatWithObjects(u"ApiBaseUrl=%s, Client=%o, Config.Proxy=%o", fApiBaseUrl, fClient,
                             fConfig->Proxy());
}
