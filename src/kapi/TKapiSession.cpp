#include "TKapiSession.h"

#include "Coop.h"
#include "KapiDownload.h"
#include "KapiEndpoints.h"
#include "KapiErrors.h"
#include "KapiExceptions.h"
#include "KapiReplies.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TKapiEvaluator.h"
#include "TKapiJson.h"
#include "TKapiKelvoError.h"
#include "TKapiReply.h"
#include "TProxyDirectRouting.h"
#include "TPureLog.h"
#include "TWapiOutcome.h"
#include "TWapiRequest.h"
#include "TWapiWebCall.h"

#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

const TPureLogSender kSender(u"TKapiSession"_s);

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
                              const TConnectionSettings& connection, TKapiSessionStartDone onDone,
                              TKapiFailed onFailed) {
    YKapiTask task = NewTask(u"StartSession"_s);
    KapiLog().Notice(kSender, u"%s: Kelvo=%s, Client=%o, Proxy=%o", task->Id(), KelvoName(kelvo), client,
                     proxy);
    PURE_ASSERT(client);
    PURE_ASSERT(proxy);

    // The session's own configuration: later changes of the caller's proxy do not reach it.
    auto config = PureNew<TWapiConfig>();
    config->SetProxy(CopyOf(proxy));
    config->SetConnection(connection);
    // Every call of the session, the start included, shares its connections and TLS sessions.
    config->SetConnectionPool(TWapiConnectionPool::Create());
    const QString startUrl = StartSessionUrl(kelvo, connection);
    // A direct route needs no lookup: the first connection opens now, while the worker and the
    // TLS libraries get ready for the call.
    if (dynamic_cast<const TProxyDirectRouting*>(proxy->Routing().get()))
        config->ConnectionPool()->ConnectEarly(startUrl, connection.timeouts.connect);
    config->Headers()->SetValue(u"Content-Type"_s, u"application/json; charset=utf-8"_s);
    config->Headers()->SetValue(
        u"Accept"_s, u"application/json, application/octet-stream, text/plain, text/html;q=0.5, */*;q=0.2"_s);

    TJsonValue body = BodyWithClient(client);
    AddJsonString(body, u"SourceKelvo", KelvoName(kelvo));

    auto call = std::make_shared<TJsonCall>();
    call->task = task;
    call->operation = koStartSession;
    call->kelvo = kelvo;
    call->request = PostRequest(startUrl, std::move(body), config, task);
    // The trusted certificates are parsed while this thread reads the system's proxy settings:
    // each takes some tens of milliseconds before the first byte is sent. The future waits for
    // the parsing when the call ends, if it is still running then.
    call->prepare = [connection, certificates = std::make_shared<std::future<void>>()] {
        TWapiWebCall::LoadTlsBackend(connection);
        try {
            *certificates = std::async(std::launch::async, &TWapiWebCall::PreloadTrustStore, connection);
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
                                      TKapiFailed onFailed, bool checksums) const {
    YKapiTask task = NewTask(u"DownloadFiles"_s);
    KapiLog().Notice(this, u"%s: FileLinks=%o", task->Id(), links);
    PURE_ASSERT(links);

    auto download = std::make_shared<TKapiDownload>();
    download->task = task;
    download->kelvo = fKelvo;
    download->callFactory = fCallFactory;
    download->links = CopyOf(links);
    // Built here: the configuration belongs to this thread.
    for (const YKapiFileLink& link : *download->links)
        download->requests.append(TWapiRequest::Create(wmGet, link->Url(), fConfig, task->Id()));
    download->throttle = throttleDownload;
    download->firstResumePause = fConfig->Connection().firstResumePause;
    download->checksums = checksums;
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

QString TKapiSession::InfoDetails() const {
    return FormatWithObjects(u"ApiBaseUrl=%s, Client=%o, Config.Proxy=%o", fApiBaseUrl, fClient,
                             fConfig->Proxy());
}
