/*
 * Runs one web call by turning its request into a transfer request and settings, performing the
 * transfer, and mapping the response or failure onto an outcome carrying technical details.
 * Execute is the entry point: it resets the per-call state (progress callback, body sink,
 * announced totals), and each of its paths ends in EndExchange, which drops the callback and sink
 * and writes out any wire-trace block still being gathered. The engine calls back through Report,
 * LogData and Line. LogData gathers consecutive bytes of one direction into one block, and Line
 * writes that block out first so the log keeps its order. The last three methods load and warm the
 * TLS backend and the trust store ahead of calls.
 */
#include "TWapiWebCall.h"

#include "EPureException.h"
#include "PureAssert.h"
#include "PureFormat.h"
#include "TOpenSSL.h"
#include "TPureEncoding.h"
#include "TWapiCurlHandle.h"
#include "WapiClassification.h"
#include "WapiLogMasking.h"
#include "WapiTrustStore.h"

#include <typeinfo>

#include <QSet>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exceptions of the project's own type give their Message(); any other gives its what(), read as
// UTF-8.
QString MessageOf(const std::exception& exception) {
    if (const auto* own = dynamic_cast<const EPureException*>(&exception))
        return own->Message();
    return QString::fromUtf8(exception.what());
}

// A block of bytes as text: UTF-8 without its byte-order mark, or where the bytes are no
// UTF-8, their printable preview in lines of 160 characters.
QString BlockText(const YPureData& block) {
    // The UTF-8 preamble is stripped before decoding, so a body starting with a byte-order mark is
    // shown as plain text.
    const TPureEncoding& utf8 = PureUtf8Encoding();
    QByteArrayView bytes(block->Bytes());
    if (bytes.startsWith(utf8.Preamble()))
        bytes = bytes.sliced(utf8.Preamble().size());
    // An empty optional means the bytes are not valid UTF-8; they then fall through to the
    // preview, so binary bodies still show in the trace.
    if (std::optional<QString> text = utf8.Decode(bytes))
        return std::move(*text);
    return block->Preview(160, u"\r\n");
}

} // namespace

// Initializers run in declaration order. fId reads the parameter before fRequest moves it away,
// and fSender reads fId. Example: Id "A1" gives sender "TWapiWebCall(A1)", and an empty Id gives
// "TWapiWebCall". A null request yields an empty Id rather than a dereference, so the assertion
// can report it.
TWapiWebCall::TWapiWebCall(YWapiRequest request)
    : fId(request ? request->Id() : QString())
    , fRequest(std::move(request))
    , fSender(fId.isEmpty() ? u"TWapiWebCall"_s : u"TWapiWebCall(" + fId + u')') {
    PURE_ASSERT(fRequest);
}

YWapiCall TWapiWebCall::Create(YWapiRequest request) {
    return PureNew<TWapiWebCall>(std::move(request));
}

YWapiOutcome TWapiWebCall::Execute(const TWapiCallProgress& onProgress, TWapiBodySink* bodySink) {
    WapiLog().Separate(llNotice);
    WapiLog().Notice(fSender, u"Execute Method=%s, Url=%s", MethodName(fRequest->Method()), fRequest->Url());
    // Created before the try block, so details added before an exception still reach the
    // general-error outcome built in the handler.
    const auto techDetails = PureNew<TPureStringList>();
    fOnProgress = onProgress;
    fBodySink = bodySink;
    fSendingTotalSize = 0;
    fReceivingTotalSize = 0;
    YWapiOutcome outcome;
    try {
        // A std::exception from here becomes a general-error outcome. Anything else is rethrown,
        // but only after EndExchange has released the callback and the sink.
        outcome = Exchange(techDetails);
    } catch (const std::exception& exception) {
        EndExchange();
        // typeid of a reference gives the dynamic type, so the log names the derived exception
        // class rather than std::exception.
        const QString name = ClassNameOf(typeid(exception));
        const QString message = WapiOneLine(MessageOf(exception));
        Line(llWarning, true, u"ERROR: %s: %s", name, message);
        techDetails->Add(FormatWithObjects(u"%s: %s", name, message));
        outcome = TWapiOutcome::CreateGeneralError(name, message, fRequest, techDetails);
        Line(llWarning, false, u"Outcome=%o", outcome);
    } catch (...) {
        EndExchange();
        throw;
    }
    EndExchange();
    return outcome;
}

YWapiOutcome TWapiWebCall::Exchange(const YPureStringList& techDetails) {
    // The settings' lambdas capture this, so they are only valid while Perform runs on this
    // object.
    TWapiTransfer transfer(TransferRequest(), TransferSettings());
    TWapiTransferResult result = transfer.Perform();
    // Writes out any pending wire-trace block before the outcome line and releases the callback
    // and sink. Execute's later call then finds nothing left to do.
    EndExchange();
    YWapiOutcome outcome;
    if (auto* response = std::get_if<TWapiTransferResponse>(&result)) {
        outcome = OutcomeOf(*response, techDetails);
        Line(llNotice, true, u"Outcome=%o", outcome);
    } else {
        const auto& failure = std::get<TWapiTransferFailure>(result);
        Line(llWarning, true, u"ERROR: %s: %s", failure.exceptionName, failure.message);
        outcome = OutcomeOf(failure, techDetails);
        Line(llWarning, false, u"Outcome=%o", outcome);
    }
    return outcome;
}

TWapiTransferRequest TWapiWebCall::TransferRequest() const {
    TWapiTransferRequest request;
    request.method = MethodName(fRequest->Method());
    request.url = WapiEncodedUrl(fRequest->Url());
    for (const TPureKeyedString& field : *fRequest->Headers())
        request.headers.append({field.key, field.value});
    // Duplicate header names are kept, in order.
    request.content = fRequest->Content()->Bytes(); // shared, not copied
    if (const YWapiAuthorization& authorization = fRequest->Authorization())
        request.authorization = TWapiCredentials{authorization->UserName(), authorization->Password()};
    return request;
}

// Not const because the callbacks capture this and call non-const members. A routing that names no
// server returns an empty optional, which the engine takes as a direct connection.
TWapiTransferSettings TWapiWebCall::TransferSettings() {
    TWapiTransferSettings settings;
    if (const YProxyConfig& proxy = fRequest->Proxy()) {
        settings.chooseProxy = [routing = proxy->Routing()](const QString& url) {
            std::optional<TWapiProxyServer> chosen;
            if (const YProxyServer server = routing->ChoiceForUrl(url).server)
                chosen =
                    TWapiProxyServer{server->Host(), server->Port(), server->Scheme(), server->NoProxy()};
            return chosen;
        };
        if (const YProxyAuthorization& login = proxy->Authorization())
            settings.proxyLogin = TWapiCredentials{login->UserName(), login->Password()};
    }
    settings.timeouts = fRequest->Connection().timeouts;
    settings.additionalCaFile = fRequest->Connection().additionalCaFile;
    settings.onProgress = [this](TWapiDataFlow flow, qint64 total, qint64 soFar) {
        return Report(flow, total, soFar);
    };
    settings.onData = [this](TWapiDataFlow flow, QByteArrayView bytes) { LogData(flow, bytes); };
    settings.onLine = [this](TPureLogLevel level, bool separate, const QString& line) {
        Line(level, separate, line);
    };
    // The engine only sends wire bytes and status texts when traceWire is set, and LogData would
    // discard them anyway unless Progress lines are accepted.
    settings.traceWire = WapiLog().Accepts(llProgress);
    settings.bodySink = fBodySink;
    settings.connectionPool = fRequest->ConnectionPool();
    return settings;
}

YWapiOutcome TWapiWebCall::OutcomeOf(TWapiTransferResponse& response, const YPureStringList& techDetails) {
    const TWapiStatusClass statusClass = WapiClassifyResponse(MethodName(fRequest->Method()), response);
    // The first field of each name gives its value.
    auto headers = PureNew<TWapiHeaders>();
    QSet<QString> seen;
    for (const TWapiHeaderField& field : response.headers) {
        const QString name = field.name.toLower();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        headers->SetValue(field.name, field.value);
    }
    const auto result =
        PureNew<TWapiResponse>(PureNew<TWapiResponseStatus>(response.statusCode, response.statusText),
                               headers, DataFromBytes(std::move(response.content)), fId);
    result->SetFromProxyTunnel(response.fromProxyTunnel);
    switch (statusClass) {
    case scSuccess:
        return TWapiOutcome::CreateSuccessfulResponse(result, fRequest, techDetails);
    case scContentLengthMismatch:
        return TWapiOutcome::CreateContentLengthMismatch(result, fRequest, techDetails);
    case scHttpAuthorizationError:
        return TWapiOutcome::CreateHttpAuthorizationError(result, fRequest, techDetails);
    case scProxyAuthorizationError:
        return TWapiOutcome::CreateProxyAuthorizationError(result, fRequest, techDetails);
    case scHttpError:
        // An HTTP error and any class not listed above both reach the shared return below.
        break;
    }
    return TWapiOutcome::CreateHttpError(result, fRequest, techDetails);
}

YWapiOutcome TWapiWebCall::OutcomeOf(const TWapiTransferFailure& failure,
                                     const YPureStringList& techDetails) const {
    // Every failure names its cause for the expert; a socket error gets its own lines from the
    // evaluator, and a cancelled call is no failure to explain.
    if (failure.kind != fkCanceled && failure.kind != fkSocketError) {
        techDetails->Add(FormatWithObjects(u"%s: %s", failure.exceptionName, failure.message));
        for (const QString& line : failure.details)
            techDetails->Add(line);
    }
    switch (failure.kind) {
    case fkCanceled:
        return TWapiOutcome::CreateCallCanceled(fRequest, techDetails);
    case fkRedirectLimitExceeded:
        return TWapiOutcome::CreateRedirectLimitExceededError(fRequest, techDetails);
    case fkSslError:
        return TWapiOutcome::CreateSslError(failure.exceptionName, failure.message, fRequest, techDetails);
    case fkTimeout:
        return TWapiOutcome::CreateTimeoutError(fRequest, techDetails);
    case fkSocketError:
        return TWapiOutcome::CreateSocketError(failure.errorNumber, failure.message, fRequest, techDetails);
    case fkLoadLibrary:
        return TWapiOutcome::CreateLoadLibraryError(fRequest, techDetails);
    case fkGeneralError:
        // The general failure and any kind not listed above both end in a general-error outcome.
        break;
    }
    return TWapiOutcome::CreateGeneralError(failure.exceptionName, failure.message, fRequest, techDetails);
}

// Runs twice on a normal call (from Exchange and Execute); the second run finds everything already
// cleared.
void TWapiWebCall::EndExchange() {
    fOnProgress = nullptr;
    fBodySink = nullptr;
    CloseLoggedData();
}

void TWapiWebCall::Line(TPureLogLevel level, bool separate, QStringView line) {
    // Runs even when the level is rejected, so a pending trace block is always written before any
    // later log line.
    CloseLoggedData();
    if (!WapiLog().Accepts(level))
        return;
    if (separate)
        WapiLog().Separate(level);
    WapiLog().Write(level, fSender, 0, line);
}

bool TWapiWebCall::Report(TWapiDataFlow flow, qint64 total, qint64 soFar) {
    // The engine reports the announced total with 0 bytes when a direction begins.
    qint64& storedTotal = flow == dfSending ? fSendingTotalSize : fReceivingTotalSize;
    // The total is only taken when a direction begins. Example: receiving starts with (5000, 0),
    // so 5000 is stored, and later reports pass 5000 along with their byte counts.
    if (soFar == 0)
        storedTotal = total;
    // Without a user callback the exchange is never cancelled.
    if (!fOnProgress)
        return false;
    bool cancel = false;
    fOnProgress(flow, cancel, storedTotal, soFar);
    return cancel;
}

void TWapiWebCall::LogData(TWapiDataFlow flow, QByteArrayView bytes) {
    if (!WapiLog().Accepts(llProgress))
        return;
    // A change of direction writes out the previous block, so each trace block holds one direction
    // only.
    if (fLoggedData && fLoggedDataFlow != flow)
        CloseLoggedData();
    if (fLoggedData) {
        fLoggedData->Append(bytes);
        return;
    }
    WapiLog().Separate(llInfo);
    WapiLog().Progress(fSender, u"HTTP: %s", DataFlowName(flow));
    // Copied because the view is only valid during this callback.
    fLoggedData = TPureData::CopiedFrom(bytes);
    fLoggedDataFlow = flow;
}

void TWapiWebCall::CloseLoggedData() {
    if (!fLoggedData)
        return;
    // The member is emptied before writing, so the Progress call below cannot append to or close
    // the same block again.
    YPureData block = std::move(fLoggedData);
    fLoggedData.reset();
    // The size is taken before masking, so it reports the bytes on the wire even if masking
    // changes the length.
    const qsizetype size = block->Size();
    if (fLoggedDataFlow == dfSending)
        block = DataFromBytes(WapiMaskedPasswords(block->Bytes()));
    WapiLog().Progress(fSender, u"HTTP: %s Size=%d\r\n%s", DataFlowDoneName(fLoggedDataFlow), size,
                       BlockText(block));
}

QString TWapiWebCall::InfoDetails() const {
    if (fId.isEmpty())
        return FormatWithObjects(u"Request=%o", fRequest);
    // Example: Id "A1" gives Id="A1", Request= followed by the request.
    return FormatWithObjects(u"Id=\"%s\", Request=%o", fId, fRequest);
}

void TWapiWebCall::LoadTlsBackend(const TConnectionSettings& connection) {
    TOpenSSL::InstallToFolder(connection.tlsFolder)->LoadToMemory();
}

void TWapiWebCall::StartTlsLibraries() noexcept {
    // OPENSSL_INIT_NO_ATEXIT keeps OpenSSL from registering its own cleanup at process exit.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    try {
        (void)TOpenSSL::Backend();
        // Failures are swallowed because this function is noexcept.
        TWapiCurlHandle::InitializeLibrary();
    } catch (const std::exception&) {
        // The first call meets the same failure and reports it.
    }
    // The first TLS context of a process fetches every cipher, group and signature algorithm
    // from OpenSSL's providers; later ones (libcurl makes one for each connection) find them
    // cached.
    SSL_CTX_free(SSL_CTX_new(TLS_client_method()));
}

void TWapiWebCall::PreloadTrustStore(const TConnectionSettings& connection) {
    // Builds the trust store with the connection's additional CA file ahead of the first call that
    // needs it.
    WapiPreloadTrustStore(connection.additionalCaFile);
}
