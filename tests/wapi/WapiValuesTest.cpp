/*
 * Tests the Wapi value types and their contracts: TWapiHeaders as a case-insensitive name and
 * value list, TWapiConfig defaults and deep copies, and the TWapiRequest factory overloads that
 * merge call headers over the configuration's and keep private copies. It also covers
 * TWapiResponse content-type parsing and texts, each TWapiOutcome kind evaluated through a
 * TWapiEvaluator and then its PostProcess, and WapiEncodedUrl. Null or empty required arguments
 * are expected to raise EPureAssertionFailed. TRecordingEvaluator answers every operation with
 * that operation's own name, so a test can see which one ran.
 */
#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "TProxyCustomRouting.h"
#include "TProxySystemRouting.h"
#include "TWapiOutcome.h"
#include "TWapiWebCall.h"
#include "Wapi.h"

#include <QList>
#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Goes through SetValue one field at a time, so a later name in another letter case replaces an
// earlier one and an empty value removes the name; the content-type test relies on this, where a
// null header gives a response without Content-Type.
YWapiHeaders HeadersOf(std::initializer_list<std::pair<QString, QString>> fields) {
    auto headers = PureNew<TWapiHeaders>();
    for (const auto& [name, value] : fields)
        headers->SetValue(name, value);
    return headers;
}

// The map is keyed by each stored name in its written case, so comparisons also check which case a
// header kept, such as "accept" after UpdateFrom.
QMap<QString, QString> FieldsOf(const YWapiHeaders& headers) {
    QMap<QString, QString> fields;
    for (const TPureKeyedString& field : *headers)
        fields.insert(field.key, field.value);
    return fields;
}

YPureData Bytes(const char* text) {
    return DataFromBytes(QByteArray(text));
}

// The User-Agent and Accept values a new TWapiConfig carries; every request built from a default
// configuration shows them unless the call replaces them.
const QString kUserAgent = u"Mozilla/5.0 (compatible; Wapi/1.0)"_s;
const QString kAccept =
    u"application/json, application/xml, application/octet-stream, text/plain, text/html;q=0.5, */*;q=0.2"_s;

// Fixed credentials; Copy makes a new object, so copying a request or configuration gives a
// different authorization pointer, which the identity checks below rely on.
class TTestAuthorization final : public TWapiAuthorization {
public:
    QString UserName() const override { return u"user"_s; }
    QString Password() const override { return u"secret"_s; }
    YPureCopyable Copy() const override { return PureNew<TTestAuthorization>(); }
    QString InfoDetails() const override { return u"UserName=user"_s; }
};

} // namespace

TEST(WapiHeaders, NamesIgnoreLetterCaseAndAnEmptyValueRemovesTheName) {
    auto headers = HeadersOf({{u"Accept"_s, u"text/plain"_s}});
    EXPECT_EQ(headers->Value(u"ACCEPT"_s), u"text/plain"_s);
    // Writing an existing name in another case replaces the value in place and leaves one field.
    headers->SetValue(u"accept"_s, u"application/json"_s);
    EXPECT_EQ(headers->Count(), 1);
    EXPECT_EQ(headers->Value(u"Accept"_s), u"application/json"_s);
    EXPECT_EQ(headers->StoredKey(u"ACCEPT"_s), u"accept"_s); // the form last written

    EXPECT_EQ(headers->Value(u"X-Absent"_s), QString());
    // An empty QString removes the field, so the list becomes empty and Value returns a null
    // string; PureNullString below does the same for a name written in another case.
    headers->SetValue(u"Accept"_s, QString());
    EXPECT_TRUE(headers->IsEmpty());
    EXPECT_EQ(headers->Value(u"Accept"_s), QString());
    headers->SetValue(u"X-Id"_s, u"1"_s);
    headers->SetValue(u"x-id"_s, PureNullString());
    EXPECT_TRUE(headers->IsEmpty());
}

TEST(WapiHeaders, UpdateFromReplacesNamesInAnyCaseAndCopiesAreIndependent) {
    auto headers = HeadersOf({{u"User-Agent"_s, u"agent"_s}, {u"Accept"_s, u"*/*"_s}});
    // "accept" replaces "Accept" and takes its case, X-New is added and User-Agent is kept, which
    // makes three fields.
    headers->UpdateFrom(HeadersOf({{u"accept"_s, u"application/json"_s}, {u"X-New"_s, u"1"_s}}));
    EXPECT_EQ(FieldsOf(headers), (QMap<QString, QString>{{u"User-Agent"_s, u"agent"_s},
                                                         {u"accept"_s, u"application/json"_s},
                                                         {u"X-New"_s, u"1"_s}}));
    // A null source is a contract violation, not an empty update.
    EXPECT_THROW(headers->UpdateFrom(nullptr), EPureAssertionFailed);

    // CopyOf gives a separate object while the headers are mutable; after Freeze it returns the
    // very same object.
    const YWapiHeaders copy = CopyOf(headers);
    ASSERT_NE(copy, headers);
    copy->SetValue(u"X-NEW"_s, u"2"_s); // still case-insensitive
    EXPECT_EQ(copy->Count(), 3);
    EXPECT_EQ(headers->Value(u"X-New"_s), u"1"_s);
    headers->Freeze();
    EXPECT_EQ(CopyOf(headers), headers);
}

TEST(WapiConfig, DefaultsSettersAndCopies) {
    auto config = PureNew<TWapiConfig>();
    EXPECT_EQ(FieldsOf(config->Headers()),
              (QMap<QString, QString>{{u"User-Agent"_s, kUserAgent}, {u"Accept"_s, kAccept}}));
    // A new configuration routes through the system proxy, with no proxy login and no server
    // authorization.
    EXPECT_TRUE(config->Proxy()->Routing()->Hiding<TProxySystemRouting>());
    EXPECT_FALSE(config->Proxy()->Authorization());
    EXPECT_FALSE(config->Authorization());
    EXPECT_EQ(config->LogLevels()->Info(),
              u"<TWapiLogLevels: RequestHeaders=Info, RequestContent=Info, ResponseSuccessHeaders=Info, "
              u"ResponseSuccessContent=Info, ResponseErrorHeaders=Info, ResponseErrorContent=Info>"_s);
    // Proxy, headers and log levels are required parts, while a null authorization is allowed and
    // means none.
    EXPECT_THROW(config->SetProxy(nullptr), EPureAssertionFailed);
    EXPECT_THROW(config->SetHeaders(nullptr), EPureAssertionFailed);
    EXPECT_THROW(config->SetLogLevels(nullptr), EPureAssertionFailed);
    config->SetAuthorization(nullptr);

    config->LogLevels()->SetResponseErrorContent(llDebug);
    // The copy is deep: its headers and log levels change without touching the original, it has
    // its own proxy object, and it keeps the llDebug set just before copying.
    const YWapiConfig copy = CopyOf(config);
    copy->Headers()->SetValue(u"X-Copy"_s, u"1"_s);
    copy->LogLevels()->SetRequestHeaders(llError);
    EXPECT_TRUE(config->Headers()->Value(u"X-Copy"_s).isEmpty());
    EXPECT_EQ(config->LogLevels()->RequestHeaders(), llInfo);
    EXPECT_EQ(copy->LogLevels()->ResponseErrorContent(), llDebug);
    EXPECT_NE(copy->Proxy(), config->Proxy());
    // Info lists Proxy, Authorization and then Headers with their count, which is two here.
    EXPECT_TRUE(
        config->Info().startsWith(u"<TWapiConfig: Proxy=<TProxyConfig: Routing=<TProxySystemRouting>, "
                                  u"Authorization=nil>, Authorization=nil, Headers={2: "_s));
}

TEST(WapiRequest, TheFiveConstructionsMergeHeadersAndCopyTheBody) {
    const auto config = PureNew<TWapiConfig>();
    const QString url = u"https://example.invalid/api"_s;
    const auto headers = HeadersOf({{u"accept"_s, u"application/json"_s}, {u"X-Call"_s, u"1"_s}});
    const auto body = Bytes("{}");
    struct Case {
        const char* name;
        YWapiRequest request;
        QMap<QString, QString> extraFields; // beside User-Agent, and Accept unless replaced
        QByteArray content;
    };
    // Each case uses one Create overload. Headers given to the call override the configuration's
    // field of the same name in any case, so "accept" replaces the default Accept and is stored in
    // lower case.
    const QList<Case> cases = {
        {"plain", TWapiRequest::Create(wmGet, url, config, u"Id"_s), {}, {}},
        {"content", TWapiRequest::Create(wmPost, url, body, config, u"Id"_s), {}, "{}"},
        {"content type",
         TWapiRequest::Create(wmPost, url, u"application/json"_s, body, config, u"Id"_s),
         {{u"Content-Type"_s, u"application/json"_s}},
         "{}"},
        {"headers",
         TWapiRequest::Create(wmGet, url, headers, config, u"Id"_s),
         {{u"accept"_s, u"application/json"_s}, {u"X-Call"_s, u"1"_s}},
         {}},
        {"headers and content",
         TWapiRequest::Create(wmPut, url, headers, body, config, u"Id"_s),
         {{u"accept"_s, u"application/json"_s}, {u"X-Call"_s, u"1"_s}},
         "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> expected = c.extraFields;
        expected.insert(u"User-Agent"_s, kUserAgent);
        // The default Accept stays only when the call did not supply its own accept.
        if (!expected.contains(u"accept"_s))
            expected.insert(u"Accept"_s, kAccept);
        EXPECT_EQ(FieldsOf(c.request->Headers()), expected);
        // Overloads without a body still give a Content, an empty one.
        EXPECT_EQ(c.request->Content()->Bytes(), c.content);
        EXPECT_EQ(c.request->Url(), url);
        EXPECT_EQ(c.request->Id(), u"Id"_s);
    }

    // An empty URL, a null configuration, null headers and a null body each violate the contract.
    EXPECT_THROW((void)TWapiRequest::Create(wmGet, QString(), config, {}), EPureAssertionFailed);
    EXPECT_THROW((void)TWapiRequest::Create(wmGet, url, YWapiConfig(), {}), EPureAssertionFailed);
    EXPECT_THROW((void)TWapiRequest::Create(wmGet, url, YWapiImmutableHeaders(), config, {}),
                 EPureAssertionFailed);
    EXPECT_THROW((void)TWapiRequest::Create(wmPost, url, YPureImmutableData(), config, {}),
                 EPureAssertionFailed);
}

TEST(WapiRequest, KeepsPrivateCopiesOfWhatItWasBuiltFrom) {
    const auto config = PureNew<TWapiConfig>();
    config->SetAuthorization(PureNew<TTestAuthorization>());
    const auto body = Bytes("original");
    const auto request = TWapiRequest::Create(wmPost, u"https://example.invalid/"_s, body, config, u"Id"_s);

    // All these changes come after Create, so none may reach the request: its headers, proxy, log
    // levels and body were copied when it was built.
    config->Headers()->SetValue(u"Accept"_s, u"text/html"_s);
    config->Proxy()->SetAuthorization(PureNew<TProxyAuthorization>(u"user"_s, u"secret"_s));
    config->LogLevels()->SetRequestContent(llTrace);
    body->CopyFrom("changed");
    EXPECT_EQ(request->Headers()->Value(u"Accept"_s), kAccept);
    EXPECT_FALSE(request->Proxy()->Authorization());
    EXPECT_EQ(request->LogLevels()->RequestContent(), llInfo);
    EXPECT_EQ(request->Content()->Bytes(), "original");
    ASSERT_TRUE(request->Authorization());
    // The authorization is a copy too, so the pointers differ.
    EXPECT_NE(request->Authorization(), config->Authorization());

    // Copying a request copies the method, URL and Id, and again gives it independent headers,
    // content, proxy and authorization.
    const YWapiRequest copy = CopyOf(request);
    copy->Headers()->SetValue(u"X-Copy"_s, u"1"_s);
    copy->Content()->CopyFrom("copy");
    EXPECT_EQ(copy->Method(), wmPost);
    EXPECT_EQ(copy->Url(), request->Url());
    EXPECT_EQ(copy->Id(), u"Id"_s);
    EXPECT_TRUE(request->Headers()->Value(u"X-Copy"_s).isEmpty());
    EXPECT_EQ(request->Content()->Bytes(), "original");
    EXPECT_NE(copy->Proxy(), request->Proxy());
    EXPECT_NE(copy->Authorization(), request->Authorization());

    // Frozen parts of the configuration still give a request headers of its own.
    config->Headers()->Freeze();
    const auto fromFrozen = TWapiRequest::Create(wmGet, u"https://example.invalid/"_s,
                                                 HeadersOf({{u"X-Call"_s, u"1"_s}}), config, {});
    // User-Agent and Accept from the frozen configuration headers, plus the call's X-Call, give
    // three fields.
    EXPECT_EQ(fromFrozen->Headers()->Count(), 3);
    // The merged list is a new mutable one, not the frozen configuration list.
    EXPECT_FALSE(fromFrozen->Headers()->IsFrozen());
}

TEST(WapiRequest, InfoShowsTheBodyWithItsPasswordsMasked) {
    auto config = PureNew<TWapiConfig>();
    config->SetProxy(PureNew<TProxyConfig>(PureNew<TProxyCustomRouting>(u"proxy.example"_s, 3128),
                                           PureNew<TProxyAuthorization>(u"pu"_s, u"proxy-pw"_s)));
    config->SetHeaders(HeadersOf({{u"Accept"_s, u"*/*"_s}}));
    const auto body = Bytes(R"({"UserId":"u","Password":"Tajne-1"})");
    const auto request = TWapiRequest::Create(wmPost, u"https://example.invalid/GetProducts"_s, body, config,
                                              u"GetProducts"_s);
    // The preview masks the password one star per character: "Tajne-1" has 7 characters and
    // becomes 7 stars, and the proxy password's 8 characters become 8 stars. Size=35 is the real
    // body length, and Headers shows only Accept because SetHeaders replaced the defaults.
    EXPECT_EQ(
        request->Info(),
        uR"(<TWapiRequest: Id="GetProducts", Method=POST, Url=https://example.invalid/GetProducts, Headers={1: "Accept"="*/*"}, Content=<TPureData: Size=35, Preview=[{"UserId":"u","Password":"*******"}]>, Proxy=<TProxyConfig: Routing=<TProxyCustomRouting: Host="proxy.example", Port=3128>, Authorization=<TProxyAuthorization: UserName="pu", Password="********">>, Authorization=nil>)"_s);
    EXPECT_EQ(request->Content()->Bytes(), body->Bytes()); // the request keeps the real body
    // InfoDetails is Info without the class wrapper, and an empty Id is left out, so the details
    // start at Method.
    EXPECT_TRUE(TWapiRequest::Create(wmGet, u"https://example.invalid/"_s, config, {})
                    ->InfoDetails()
                    .startsWith(u"Method=GET, Url="_s));
}

TEST(WapiRequest, NewCallUsesTheFactoryOrMakesAWebCall) {
    class TFactory final : public TWapiCallFactory {
    public:
        YWapiCall fCall;
        YWapiRequest fAsked;
        YWapiCall CreateCall(const YWapiRequest& request) override {
            fAsked = request;
            return fCall;
        }
    };
    const auto request =
        TWapiRequest::Create(wmGet, u"https://example.invalid/"_s, PureNew<TWapiConfig>(), u"StartSession"_s);
    // Without a factory, NewCall builds a TWapiWebCall for this request that takes the request's
    // Id; each NewCall gives a new object.
    const YWapiCall real = request->NewCall();
    ASSERT_TRUE(real->Hiding<TWapiWebCall>());
    EXPECT_EQ(real->GetHidden<TWapiWebCall>()->Request(), request);
    EXPECT_EQ(real->Id(), u"StartSession"_s);
    EXPECT_NE(request->NewCall(), real);
    EXPECT_TRUE(real->Info().startsWith(uR"(<TWapiWebCall: Id="StartSession", Request=<TWapiRequest: )"_s));

    const auto factory = PureNew<TFactory>();
    factory->fCall = PureNew<TWapiWebCall>(request);
    // With a factory, the factory's call is returned as it is and the factory receives the
    // request; a null call from the factory violates the contract.
    EXPECT_EQ(request->NewCall(factory), factory->fCall);
    EXPECT_EQ(factory->fAsked, request);
    factory->fCall = nullptr;
    EXPECT_THROW((void)request->NewCall(factory), EPureAssertionFailed);
    EXPECT_THROW((void)TWapiWebCall::Create(nullptr), EPureAssertionFailed);
}

TEST(WapiResponse, ContentTypeGivesTheMediaTypeAndTheCharsetInLowerCase) {
    struct Case {
        QString header;
        TWapiContentType expected;
    };
    // Both the media type and the charset come back lowercased, with blanks around the media type
    // and quotes around the charset removed. The parameter name must be exactly "charset". A
    // quoted value is not split at its semicolon, so the boundary's inner "charset=x" is skipped.
    // A charset without "=", or with a second "=", gives none.
    const QList<Case> cases = {
        {QString(), {}},
        {u"application/json; charset=UTF-8"_s, {u"application/json"_s, u"utf-8"_s}},
        {u"  Application/JSON;charset=\"UTF-8\" "_s, {u"application/json"_s, u"utf-8"_s}},
        {u"text/html; Charset=UTF-8"_s, {u"text/html"_s, QString()}}, // the parameter name is exact
        {u"text/plain; format=flowed; charset=ISO-8859-2"_s, {u"text/plain"_s, u"iso-8859-2"_s}},
        {u"multipart/mixed; boundary=\"a;charset=x\"; charset=utf-8"_s, {u"multipart/mixed"_s, u"utf-8"_s}},
        {u"text/plain; charset"_s, {u"text/plain"_s, QString()}},
        {u"text/plain; charset=a=b"_s, {u"text/plain"_s, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        // A null header value makes HeadersOf leave Content-Type out, which gives the empty first
        // case.
        const auto response = PureNew<TWapiResponse>(200, u"OK"_s, HeadersOf({{u"Content-Type"_s, c.header}}),
                                                     Bytes(""), QString());
        const TWapiContentType type = response->ContentType();
        EXPECT_EQ(type.Mime, c.expected.Mime);
        EXPECT_EQ(type.Charset, c.expected.Charset);
    }
}

TEST(WapiResponse, StatusAndResponseTextsAndContracts) {
    // Info writes a status as code:"text", with empty quotes when there is no text.
    const auto notFound = PureNew<TWapiResponseStatus>(404, QString());
    EXPECT_EQ(notFound->Info(), u"404:\"\""_s);
    // Copying a status gives the same object back, and IsEqual compares both the code and the
    // text.
    EXPECT_EQ(CopyOf(notFound), notFound);
    EXPECT_TRUE(notFound->IsEqual(PureNew<TWapiResponseStatus>(404, QString())));
    EXPECT_FALSE(notFound->IsEqual(PureNew<TWapiResponseStatus>(404, u"Not Found"_s)));

    const auto response = PureNew<TWapiResponse>(200, u"OK"_s, Bytes("done"), u"GetProducts"_s);
    // This overload takes no headers, so Headers() is empty, and Info shows the Id, the status and
    // a content preview.
    EXPECT_EQ(
        response->Info(),
        uR"(<TWapiResponse: Id="GetProducts", Status=200:"OK", Content=<TPureData: Size=4, Preview=[done]>>)"_s);
    EXPECT_TRUE(response->Headers()->IsEmpty());
    // An empty Id is left out of Info.
    EXPECT_TRUE(
        PureNew<TWapiResponse>(204, QString(), QString())->Info().startsWith(u"<TWapiResponse: Status="_s));
    // A status code of 0, and a null status, null headers or null content, are rejected.
    EXPECT_THROW((void)PureNew<TWapiResponse>(0, QString(), QString()), EPureAssertionFailed);
    EXPECT_THROW(
        (void)PureNew<TWapiResponse>(YWapiResponseStatus(), PureNew<TWapiHeaders>(), Bytes(""), QString()),
        EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TWapiResponse>(200, u"OK"_s, YWapiHeaders(), Bytes(""), QString()),
                 EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TWapiResponse>(200, u"OK"_s, YPureData(), QString()), EPureAssertionFailed);
}

namespace {

// Answers each operation with its own name and records what PostProcess was given.
class TRecordingEvaluator final : public TWapiEvaluator {
public:
    // Names of the operations called, in order; each Evaluate should add exactly one.
    QStringList calls;
    // What PostProcess last received, kept to check that operation results and details reach it.
    YPureObject postProcessed;
    YPureStringList postProcessedList;
    // When set, the timeout operation answers null, to show that PostProcess still runs.
    bool timeoutGivesNull = false;

    // Records the name, appends it to the outcome's detail list and answers with it wrapped as a
    // string, so the answer, the call log and the details all carry the same text.
    YPureObject Answer(const QString& name, const YPureStringList& techDetails) {
        calls.append(name);
        techDetails->Add(name);
        return TPureString::Wrap(name);
    }
    YPureObject ProcessSuccessHttpResponse(const YResponse& response, const YRequest&,
                                           const YPureStringList& details) override {
        return Answer(u"SuccessHttpResponse "_s + response->Status()->Info(), details);
    }
    YPureObject ProcessCallCanceled(const YRequest&, const YPureStringList& details) override {
        return Answer(u"CallCanceled"_s, details);
    }
    YPureObject ProcessHttpAuthorizationError(const YResponse& response, const YRequest&,
                                              const YPureStringList& details) override {
        return Answer(u"HttpAuthorizationError "_s + response->Status()->Info(), details);
    }
    YPureObject ProcessProxyAuthorizationError(const YResponse& response, const YRequest&,
                                               const YPureStringList& details) override {
        return Answer(u"ProxyAuthorizationError "_s + response->Status()->Info(), details);
    }
    YPureObject ProcessHttpError(const YResponse& response, const YRequest&,
                                 const YPureStringList& details) override {
        return Answer(u"HttpError "_s + response->Status()->Info(), details);
    }
    YPureObject ProcessContentLengthMismatch(const YResponse& response, const YRequest&,
                                             const YPureStringList& details) override {
        return Answer(u"ContentLengthMismatch "_s + response->Status()->Info(), details);
    }
    YPureObject ProcessRedirectLimitExceededError(const YRequest&, const YPureStringList& details) override {
        return Answer(u"RedirectLimitExceededError"_s, details);
    }
    YPureObject ProcessSslError(const QString& name, const QString& message, const YRequest&,
                                const YPureStringList& details) override {
        return Answer(u"SslError "_s + name + u' ' + message, details);
    }
    YPureObject ProcessSocketError(int number, const QString& message, const YRequest&,
                                   const YPureStringList& details) override {
        return Answer(u"SocketError "_s + QString::number(number) + u' ' + message, details);
    }
    YPureObject ProcessTimeoutError(const YRequest&, const YPureStringList& details) override {
        const YPureObject answer = Answer(u"TimeoutError"_s, details);
        return timeoutGivesNull ? nullptr : answer;
    }
    YPureObject ProcessLoadLibraryError(const YRequest&, const YPureStringList& details) override {
        return Answer(u"LoadLibraryError"_s, details);
    }
    YPureObject ProcessGeneralError(const QString& name, const QString& message, const YRequest&,
                                    const YPureStringList& details) override {
        return Answer(u"GeneralError "_s + name + u' ' + message, details);
    }
    YPureObject PostProcess(const YPureObject& result, const YRequest&,
                            const YPureStringList& details) override {
        postProcessed = result;
        postProcessedList = details;
        // Prefixes "post " so the final result shows that it went through PostProcess; a null
        // result becomes "post nil".
        return TPureString::Wrap(u"post "_s + (result ? UnwrapString(result) : u"nil"_s));
    }
};

} // namespace

TEST(WapiOutcome, EachKindCarriesItsPartsAndEvaluatesThroughItsOperationThenPostProcess) {
    const auto request =
        TWapiRequest::Create(wmGet, u"https://example.invalid/"_s, PureNew<TWapiConfig>(), u"StartSession"_s);
    // Builds a response with the given code; responseInfo below is that response's Info, with %1
    // standing for the code.
    const auto response = [](int code) {
        return PureNew<TWapiResponse>(code, u"Text"_s, Bytes("body"), u"StartSession"_s);
    };
    const QString responseInfo =
        uR"(<TWapiResponse: Id="StartSession", Status=%1:"Text", Content=<TPureData: Size=4, Preview=[body]>>)"_s;
    struct Case {
        YWapiOutcome outcome;
        TWapiOutcomeType type;
        QString details; // after Id and Type
        QString evaluated;
    };
    // One case per outcome kind, each with the Info details expected after Id and Type and the
    // name the evaluator should report. Empty messages take a default text, and the socket default
    // names the number, as in "Unspecified socket error 10061". Among these kinds, only
    // ContentLengthMismatch adds the response headers to Info.
    const QList<Case> cases = {
        {TWapiOutcome::CreateSuccessfulResponse(response(200), request, nullptr), otSuccessHttpResponse,
         u"Response="_s + responseInfo.arg(200), u"SuccessHttpResponse 200:\"Text\""_s},
        {TWapiOutcome::CreateCallCanceled(request, nullptr), otCallCanceled, {}, u"CallCanceled"_s},
        {TWapiOutcome::CreateHttpAuthorizationError(response(401), request, nullptr),
         otHttpAuthorizationError, u"Response="_s + responseInfo.arg(401),
         u"HttpAuthorizationError 401:\"Text\""_s},
        {TWapiOutcome::CreateProxyAuthorizationError(response(407), request, nullptr),
         otProxyAuthorizationError, u"Response="_s + responseInfo.arg(407),
         u"ProxyAuthorizationError 407:\"Text\""_s},
        {TWapiOutcome::CreateHttpError(response(500), request, nullptr), otHttpError,
         u"Response="_s + responseInfo.arg(500), u"HttpError 500:\"Text\""_s},
        {TWapiOutcome::CreateContentLengthMismatch(response(200), request, nullptr), otContentLengthMismatch,
         u"Response="_s + responseInfo.arg(200) + u" Headers={}"_s, u"ContentLengthMismatch 200:\"Text\""_s},
        {TWapiOutcome::CreateRedirectLimitExceededError(request, nullptr),
         otRedirectLimitExceededError,
         {},
         u"RedirectLimitExceededError"_s},
        {TWapiOutcome::CreateSslError(u"EWapiSslError"_s, QString(), request, nullptr), otSslError,
         u"ExceptionName=EWapiSslError, ErrorMessage=\"Wapi library: Unspecified SSL error\""_s,
         u"SslError EWapiSslError Wapi library: Unspecified SSL error"_s},
        {TWapiOutcome::CreateSocketError(10061, QString(), request, nullptr), otSocketError,
         u"ErrorNumber=10061, ErrorMessage=\"Wapi library: Unspecified socket error 10061\""_s,
         u"SocketError 10061 Wapi library: Unspecified socket error 10061"_s},
        {TWapiOutcome::CreateTimeoutError(request, nullptr), otTimeoutError, {}, u"TimeoutError"_s},
        {TWapiOutcome::CreateLoadLibraryError(request, nullptr),
         otLoadLibraryError,
         {},
         u"LoadLibraryError"_s},
        {TWapiOutcome::CreateGeneralError(u"EPureError"_s, QString(), request, nullptr), otGeneralError,
         u"ExceptionName=EPureError, ErrorMessage=\"Wapi library: Unspecified communication error\""_s,
         u"GeneralError EPureError Wapi library: Unspecified communication error"_s},
    };
    // Keeps the table at twelve cases, one per Create function called in it.
    ASSERT_EQ(cases.size(), 12);
    for (const Case& c : cases) {
        const YWapiOutcome& outcome = c.outcome;
        SCOPED_TRACE(OutcomeTypeName(c.type).toStdString());
        EXPECT_EQ(outcome->Type(), c.type);
        EXPECT_EQ(outcome->Request(), request);
        EXPECT_EQ(outcome->Id(), u"StartSession"_s);
        // The details follow ", " only when the case has any; kinds without parts show just Id and
        // Type.
        EXPECT_EQ(outcome->Info(), u"<TWapiOutcome: Id=\"StartSession\", Type="_s + OutcomeTypeName(c.type) +
                                       (c.details.isEmpty() ? QString() : u", "_s + c.details) + u'>');

        auto evaluator = PureNew<TRecordingEvaluator>();
        // Passing nullptr for the details still gives the outcome an empty list of its own.
        ASSERT_TRUE(outcome->TechDetails());
        EXPECT_TRUE(outcome->TechDetails()->IsEmpty());
        const YPureObject result = outcome->Evaluate(evaluator);
        // Exactly one operation runs, and the final result is PostProcess's answer on top of it.
        EXPECT_EQ(evaluator->calls, QStringList{c.evaluated});
        EXPECT_EQ(UnwrapString(result), u"post "_s + c.evaluated);
        // The operation's additions reach PostProcess and stay in the outcome.
        EXPECT_EQ(evaluator->postProcessedList, outcome->TechDetails());
        EXPECT_EQ(outcome->TechDetails()->ToStringList(), QStringList{c.evaluated});
    }
}

TEST(WapiOutcome, ContractsDefaultsAndNullResults) {
    const auto request =
        TWapiRequest::Create(wmGet, u"https://example.invalid/"_s, PureNew<TWapiConfig>(), {});
    // With an empty Id, Info shows only the Type.
    EXPECT_EQ(TWapiOutcome::CreateCallCanceled(request, nullptr)->Info(),
              u"<TWapiOutcome: Type=CallCanceled>"_s);
    const auto details = TPureStringList::CreateWithItems({u"given"_s});
    // A given details list is kept as the same object, not copied.
    EXPECT_EQ(TWapiOutcome::CreateTimeoutError(request, details)->TechDetails(), details);
    // A message that is given replaces the default text.
    EXPECT_EQ(TWapiOutcome::CreateSocketError(111, u"Connection refused"_s, request, nullptr)->ErrorMessage(),
              u"Connection refused"_s);

    // A null answer still goes through PostProcess, whose result is the result.
    auto evaluator = PureNew<TRecordingEvaluator>();
    evaluator->timeoutGivesNull = true;
    const YPureObject result = TWapiOutcome::CreateTimeoutError(request, nullptr)->Evaluate(evaluator);
    EXPECT_FALSE(evaluator->postProcessed);
    EXPECT_EQ(UnwrapString(result), u"post nil"_s);

    // A null request, a null response, an empty exception name for SSL and general errors, and a
    // null evaluator each violate the contract.
    EXPECT_THROW((void)TWapiOutcome::CreateCallCanceled(nullptr, nullptr), EPureAssertionFailed);
    EXPECT_THROW((void)TWapiOutcome::CreateHttpError(nullptr, request, nullptr), EPureAssertionFailed);
    EXPECT_THROW((void)TWapiOutcome::CreateSslError(QString(), u"m"_s, request, nullptr),
                 EPureAssertionFailed);
    EXPECT_THROW((void)TWapiOutcome::CreateGeneralError(QString(), u"m"_s, request, nullptr),
                 EPureAssertionFailed);
    EXPECT_THROW((void)TWapiOutcome::CreateTimeoutError(request, nullptr)->Evaluate(nullptr),
                 EPureAssertionFailed);
}

TEST(WapiValues, EncodedUrlEscapesWhatAUrlMayNotHoldAndKeepsTheRest) {
    // Spaces and other characters a URL may not hold become %-escapes, and non-ASCII characters
    // become their UTF-8 bytes, so "Ú" becomes %C3%9A. Existing escapes, reserved characters, IPv6
    // brackets and the port stay as they are.
    const struct {
        QString url;
        QString encoded;
    } cases[] = {
        {u"https://h/files/L-1/my setup.exe"_s, u"https://h/files/L-1/my%20setup.exe"_s},
        {u"https://h/a%20b/c?d=e&f=g#h"_s, u"https://h/a%20b/c?d=e&f=g#h"_s}, // already encoded: as it is
        {u"https://h/Účet\t\"<>\\^`{|}\x7F"_s,
         u"https://h/%C3%9A%C4%8Det%09%22%3C%3E%5C%5E%60%7B%7C%7D%7F"_s},
        {u"https://[::1]:8443/x;y=z/~a-b_c.d!$'()*+,@:"_s, u"https://[::1]:8443/x;y=z/~a-b_c.d!$'()*+,@:"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WapiEncodedUrl(c.url), c.encoded) << c.url.toStdString();
}
