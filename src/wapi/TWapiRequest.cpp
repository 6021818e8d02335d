/*
 * Builds a request from a method, URL, headers, body and configuration, and turns it into a call.
 * Every Create form ends in the full constructor; the shorter forms supply empty headers, an empty
 * body, or a single Content-Type header. The flag-taking constructor, used only by Copy, runs
 * CopyOf on the same members the main constructor did.
 */
#include "TWapiRequest.h"

#include "PureAssert.h"
#include "PureFormat.h"
#include "TWapiWebCall.h"
#include "WapiLogMasking.h"

using namespace Qt::Literals::StringLiterals;

TWapiRequest::TWapiRequest(TWapiMethod method, const QString& url, const YWapiImmutableHeaders& headers,
                           const YPureImmutableData& content, const YWapiConfig& config, const QString& id)
    : fMethod(method) {
    PURE_ASSERT(!url.isEmpty());
    fUrl = url;
    PURE_ASSERT(config);
    // Always a dictionary of its own: a frozen one of the configuration would refuse the update.
    fHeaders = config->Headers()->MutableCopy();
    // Request headers are written over the configuration's in any letter case, so a caller's value
    // replaces the configured one. A null headers argument fails the assertion in UpdateFrom.
    fHeaders->UpdateFrom(headers);
    PURE_ASSERT(content);
    // A frozen body is its own copy; any other is copied, so that the caller's later changes
    // do not reach the request.
    fContent =
        content->IsFrozen() ? YPureData(const_cast<TPureData*>(content.get())) : content->MutableCopy();
    fProxy = CopyOf(config->Proxy());
    fConnection = config->Connection();
    fAuthorization = CopyOf(config->Authorization());
    fLogLevels = CopyOf(config->LogLevels());
    fConnectionPool = config->ConnectionPool();
    fId = id;
}

TWapiRequest::TWapiRequest(const TWapiRequest& original, bool)
    : fMethod(original.fMethod)
    , fUrl(original.fUrl)
    , fHeaders(CopyOf(original.fHeaders))
    , fContent(CopyOf(original.fContent))
    , fProxy(CopyOf(original.fProxy))
    , fConnection(original.fConnection)
    , fAuthorization(CopyOf(original.fAuthorization))
    , fLogLevels(CopyOf(original.fLogLevels))
    , fConnectionPool(original.fConnectionPool)
    , fId(original.fId) {}

YWapiRequest TWapiRequest::Create(TWapiMethod method, const QString& url, const YWapiConfig& config,
                                  const QString& id) {
    return Create(method, url, PureNew<TWapiHeaders>(), PureNew<TPureData>(), config, id);
}

YWapiRequest TWapiRequest::Create(TWapiMethod method, const QString& url, const YPureImmutableData& content,
                                  const YWapiConfig& config, const QString& id) {
    return Create(method, url, PureNew<TWapiHeaders>(), content, config, id);
}

YWapiRequest TWapiRequest::Create(TWapiMethod method, const QString& url, const QString& contentType,
                                  const YPureImmutableData& content, const YWapiConfig& config,
                                  const QString& id) {
    auto headers = PureNew<TWapiHeaders>();
    // An empty contentType adds nothing, since headers drop empty values, so any Content-Type in
    // the configuration is still sent.
    headers->SetValue(u"Content-Type"_s, contentType);
    return Create(method, url, headers, content, config, id);
}

YWapiRequest TWapiRequest::Create(TWapiMethod method, const QString& url,
                                  const YWapiImmutableHeaders& headers, const YWapiConfig& config,
                                  const QString& id) {
    return Create(method, url, headers, PureNew<TPureData>(), config, id);
}

YWapiRequest TWapiRequest::Create(TWapiMethod method, const QString& url,
                                  const YWapiImmutableHeaders& headers, const YPureImmutableData& content,
                                  const YWapiConfig& config, const QString& id) {
    return PureNew<TWapiRequest>(method, url, headers, content, config, id);
}

YWapiCall TWapiRequest::NewCall(const YWapiCallFactory& factory) const {
    // The call receives a reference to this same request, not a copy; the const_cast makes that
    // reference from a const method.
    const YWapiRequest self(const_cast<TWapiRequest*>(this));
    // A null factory selects TWapiWebCall. In either case a null call fails the assertion.
    YWapiCall call = factory ? factory->CreateCall(self) : TWapiWebCall::Create(self);
    PURE_ASSERT(call);
    return call;
}

YPureCopyable TWapiRequest::Copy() const {
    // As PureNew does it, for the constructor that only Copy may use.
    auto* copy = new TWapiRequest(*this, true);
    copy->EndConstruction();
    return YWapiRequest(copy);
}

QString TWapiRequest::InfoDetails() const {
    // Only the logged body passes through WapiMaskedPasswords; fContent itself is unchanged.
    QString details = FormatWithObjects(
        u"Method=%s, Url=%s, Headers=%o, Content=%o, Proxy=%o, Authorization=%o", MethodName(fMethod), fUrl,
        fHeaders, DataFromBytes(WapiMaskedPasswords(fContent->Bytes())), fProxy, fAuthorization);
    // Without an id, the text starts with Method.
    if (fId.isEmpty())
        return details;
    return FormatWithObjects(u"Id=\"%s\", %s", fId, details);
}
