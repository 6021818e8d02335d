/*
 * Implements the handlers the web layer calls for each outcome of one call. A successful response
 * is returned as raw data or, for JSON calls, read into a TKapiReply, or into a TKapiKelvoError
 * when the reply has a top-level "Error" member. Most failure handlers first add technical lines,
 * often the proxy used, to the shared techDetails list, then return a TKapiFriendlyError built
 * from the program's texts plus the download advice for fKelvo. Proxy lines come from asking the
 * request's proxy routing again for the same URL. PostProcess runs last, logging the result and
 * asserting that its kind fits fResponseKind.
 */
#include "TKapiEvaluator.h"

#include "KapiErrors.h"
#include "KapiExceptions.h"
#include "KapiJson.h"
#include "KapiTexts.h"
#include "PureAssert.h"
#include "TKapiCallCanceled.h"
#include "TKapiFriendlyError.h"
#include "TKapiKelvoError.h"
#include "TKapiReply.h"
#include "TProxyConfig.h"
#include "TPureEncoding.h"
#include "TPureLog.h"
#include "TWapiRequest.h"
#include "TWapiResponse.h"
#include "Wapi.h"

#include <QUrl>

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// The proxy the request was sent through: the routing answers the same for the same URL as it
// did when the web call asked it. No server for a direct connection; the problem says why the
// desktop's automatic configuration was not used, where it was not.
TProxyChoice ProxyChoiceOf(const YWapiRequest& request) {
    const YProxyConfig& config = request->Proxy();
    // A request without proxy configuration went out directly: the empty choice has neither a
    // server nor a problem.
    if (!config)
        return {};
    return config->Routing()->ChoiceForUrl(WapiEncodedUrl(request->Url()));
}

QString ProxyText(const TProxyServer& server) {
    const QString address = server.Host().contains(u':')
                                ? FormatWithObjects(u"[%s]:%d", server.Host(), server.Port())
                                : FormatWithObjects(u"%s:%d", server.Host(), server.Port());
    return server.Scheme() == u"http" ? address : server.Scheme() + u"://" + address;
}

QString StatusLine(const YWapiResponse& response) {
    // Code and reason text, e.g. "502 Bad Gateway"; the trimming drops the trailing space when the
    // reason text is empty, leaving "502".
    return FormatWithObjects(u"%d %s", response->Status()->Code(), response->Status()->Text()).trimmed();
}

} // namespace

YPureObject TKapiEvaluator::ProcessSuccessHttpResponse(const YResponse& response, const YRequest&,
                                                       const YPureStringList& techDetails) {
    // Binary calls return the body unexamined; only JSON calls are decoded and checked.
    if (fResponseKind == rkBinaryData)
        return response->Content();
    // Any std::exception from decoding, parsing or reading members becomes a bad-reply error here,
    // so a malformed reply never escapes the evaluator.
    try {
        return ReadJsonReply(response, techDetails);
    } catch (const std::exception& exception) {
        return BadReplyError(techDetails, exception);
    }
}

YPureObject TKapiEvaluator::ReadJsonReply(const YResponse& response,
                                          const YPureStringList& techDetails) const {
    // The body is decoded as UTF-8, with any leading preamble skipped.
    const QString text = response->Content()->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble);
    YKapiJson json = TKapiJson::Parse(text);
    // The presence of a top-level "Error" member alone decides the kind of reply; without it the
    // whole document is the reply.
    const TJsonValue* envelope = FindJsonValue(json->Root(), u"Error");
    if (!envelope)
        return PureNew<TKapiReply>(std::move(json), techDetails);

    const TJsonValue& error = JsonAsObject(*envelope);
    const QString identifier = JsonAsString(GetJsonValue(error, u"Identifier"), false, false);
    QString message = JsonAsString(GetJsonValue(error, u"Message"), false, false);
    // An error without an identifier cannot be classified, so the reply counts as malformed. A
    // missing message only gets a generic text naming the identifier.
    if (identifier.isEmpty())
        throw EKapiInvalidKelvoResponse(u"Server Kelvo returned error without identifier: \"%s\"", message);
    if (message.isEmpty())
        message = FormatWithObjects(TextErrorWithoutMessage, identifier);
    return PureNew<TKapiKelvoError>(identifier, message, techDetails);
}

YPureObject TKapiEvaluator::ProcessCallCanceled(const YRequest&, const YPureStringList&) {
    return CallCanceled();
}

YPureObject TKapiEvaluator::ProcessHttpAuthorizationError(const YResponse& response, const YRequest& request,
                                                          const YPureStringList& techDetails) {
    // The server asks for no HTTP login: a 401 is one more error of the server.
    return ProcessHttpError(response, request, techDetails);
}

YPureObject TKapiEvaluator::ProcessProxyAuthorizationError(const YResponse& response, const YRequest& request,
                                                           const YPureStringList& techDetails) {
    // The proxy line comes before the status, so the technical lines first name the proxy that
    // refused the login.
    AddProxyLine(request, techDetails);
    techDetails->Add(FormatWithObjects(u"Proxy answered: HTTP %s", StatusLine(response)));
    // Carries its own identifier, eiProxyAuthorizationError, rather than the eiCommunicationError
    // of the other network failures.
    return PureNew<TKapiFriendlyError>(eiProxyAuthorizationError, TitleProxyLogin,
                                       TextProxyRejected + u"<br><br>" + Advice(), techDetails);
}

YPureObject TKapiEvaluator::ProcessHttpError(const YResponse& response, const YRequest& request,
                                             const YPureStringList& techDetails) {
    // Added before either branch, so the tunnel case and the server case both name the proxy.
    AddProxyLine(request, techDetails);
    // A proxy that refuses the tunnel stands between the user and the server, which never saw
    // the request: a matter of the network on the way, like a gateway that cannot reach it.
    if (response->FromProxyTunnel()) {
        // The authority of the request URL is the host and port that the CONNECT asked for.
        techDetails->Add(FormatWithObjects(u"Proxy answered CONNECT %s: HTTP %s",
                                           QUrl(request->Url()).authority(), StatusLine(response)));
        return CommunicationError(TitleCommunication,
                                  TextHttpLevel + u' ' + TextCheckBrowser + u' ' + TextCompanyNetwork +
                                      u" <br><br>" + Advice(),
                                  techDetails);
    }
    // From here on the status came from the server side, so the line records the status, the
    // method and the URL.
    techDetails->Add(FormatWithObjects(u"HTTP %s: %s %s", StatusLine(response), MethodName(request->Method()),
                                       request->Url()));
    // A gateway that cannot reach the server is usually the customer's own network.
    if (response->Status()->Code() == 502)
        return CommunicationError(TitleCommunication,
                                  TextHttpLevel + u' ' + TextCheckBrowser + u' ' + TextCompanyNetwork +
                                      u" <br><br>" + Advice(),
                                  techDetails);
    // Every other status, including other 4xx and 5xx codes, is treated as trouble of the server,
    // for which waiting may help.
    return CommunicationError(
        TitleCommunication,
        TextHttpLevel + u' ' + TextServerTrouble + u' ' + TextTryLater + u"<br><br>" + Advice(), techDetails);
}

YPureObject TKapiEvaluator::ProcessContentLengthMismatch(const YResponse&, const YRequest&,
                                                         const YPureStringList& techDetails) {
    // A body that does not match its declared length is reported through IncompleteFileError for
    // this Kelvo, without a proxy line.
    return IncompleteFileError(fKelvo, techDetails);
}

YPureObject TKapiEvaluator::ProcessRedirectLimitExceededError(const YRequest& request,
                                                              const YPureStringList& techDetails) {
    AddProxyLine(request, techDetails);
    return CommunicationError(
        TitleCommunication,
        TextRedirects + u' ' + TextServerTrouble + u' ' + TextTryLater + u"<br><br>" + Advice(), techDetails);
}

YPureObject TKapiEvaluator::ProcessSslError(const QString&, const QString&, const YRequest& request,
                                            const YPureStringList& techDetails) {
    AddProxyLine(request, techDetails);
    // The exception name and message are not used; the text points at the user's own connection
    // and the browser.
    return CommunicationError(TitleCommunication,
                              TextTlsLevel + u' ' + TextYourConnection + u' ' + TextCheckBrowser +
                                  u"<br><br>" + Advice(),
                              techDetails);
}

YPureObject TKapiEvaluator::ProcessSocketError(int, const QString& errorMessage, const YRequest& request,
                                               const YPureStringList& techDetails) {
    // What an expert needs to try the same connection by hand: the request's own scheme, host,
    // port and method, or where a proxy was used, the connection to the proxy, which is what
    // failed (a proxy that cannot reach the server answers with a status instead).
    const QUrl url(request->Url());
    // Lower-cased so that "HTTPS" and "https" compare equal below.
    const QString scheme = url.scheme().toLower();
    techDetails->Add(u"Linux "_s + errorMessage);
    // The same lookup as in AddProxyLine, repeated here because the detailed fields need the
    // server itself.
    const TProxyChoice choice = ProxyChoiceOf(request);
    if (!choice.problem.isEmpty())
        techDetails->Add(u"Proxy: "_s + choice.problem);
    if (const YProxyServer& proxy = choice.server) {
        techDetails->Add(FormatWithObjects(u"Proxy: %s", ProxyText(*proxy)));
        techDetails->Add(FormatWithObjects(u"Protocol: %s", proxy->Scheme().toUpper()));
        techDetails->Add(FormatWithObjects(u"Host: %s", proxy->Host()));
        techDetails->Add(FormatWithObjects(u"Port: %d", proxy->Port()));
        // HTTPS through an HTTP proxy opens a tunnel with CONNECT, while a SOCKS proxy relays the
        // connection without one. So an https URL via an "http" proxy shows CONNECT, and via
        // "socks5" the request's own method.
        techDetails->Add(
            FormatWithObjects(u"Method: %s", scheme == u"https"_s && !proxy->Scheme().startsWith(u"socks")
                                                 ? u"CONNECT"_s
                                                 : MethodName(request->Method())));
    } else {
        techDetails->Add(FormatWithObjects(u"Protocol: %s", scheme.toUpper()));
        techDetails->Add(FormatWithObjects(u"Host: %s", url.host()));
        techDetails->Add(FormatWithObjects(u"Port: %d", url.port(scheme == u"http"_s ? 80 : 443)));
        techDetails->Add(FormatWithObjects(u"Method: %s", MethodName(request->Method())));
    }
    // A socket failure may come from security software, so the advice mentions the antivirus as
    // well as the connection.
    return CommunicationError(TitleCommunication,
                              TextSocketLevel + u' ' + TextYourConnection + u"<br><br>" + TextAntivirus +
                                  u"<br><br>" + Advice(),
                              techDetails);
}

YPureObject TKapiEvaluator::ProcessTimeoutError(const YRequest& request, const YPureStringList& techDetails) {
    AddProxyLine(request, techDetails);
    return CommunicationError(TitleCommunication,
                              TextTimeout + u' ' + TextYourConnection + u"<br><br>" + TextAntivirus +
                                  u"<br><br>" + Advice(),
                              techDetails);
}

// No request or proxy lines are added: the failure lies in the program's own libraries, not in the
// network.
YPureObject TKapiEvaluator::ProcessLoadLibraryError(const YRequest&, const YPureStringList& techDetails) {
    return CommunicationError(TitleUnexpected, TextLibraries + u"<br><br>" + Advice(), techDetails);
}

YPureObject TKapiEvaluator::ProcessGeneralError(const QString& exceptionName, const QString& errorMessage,
                                                const YRequest& request, const YPureStringList& techDetails) {
    // A reply too long to be one of the server's is no reply of the server.
    if (exceptionName == kWapiReplyTooLongName && fResponseKind == rkJsonReply)
        return BadReplyError(techDetails, EKapiInvalidKelvoResponse(errorMessage));
    AddProxyLine(request, techDetails);
    return CommunicationError(TitleUnexpected, TextProgramError + u' ' + Advice(), techDetails);
}

YPureObject TKapiEvaluator::PostProcess(const YPureObject& processingResult, const YRequest& request,
                                        const YPureStringList&) {
    PURE_ASSERT(request);
    // The result is logged before the assertions, so a result of the wrong kind still appears in
    // the log.
    KapiLog().Info(TPureLogSender(FormatWithObjects(u"%s(%s)", ClassName(), request->Id())), u"Result=%o",
                   processingResult);
    PURE_ASSERT(processingResult);
    const TPureObject& result = *processingResult;
    // JSON calls never return the marker or raw data, and binary calls never return a parsed reply
    // or a server error report.
    if (fResponseKind == rkJsonReply)
        PURE_ASSERT(result.Hiding<TKapiReply>() || result.Hiding<TKapiKelvoError>() ||
                    result.Hiding<TKapiFriendlyError>());
    else
        PURE_ASSERT(result.Hiding<TPureData>() || result.Hiding<TKapiCallCanceled>() ||
                    result.Hiding<TKapiFriendlyError>());
    return processingResult;
}

void TKapiEvaluator::AddProxyLine(const YRequest& request, const YPureStringList& techDetails) {
    // A choice may carry both a problem and a server; the problem line comes first.
    const TProxyChoice choice = ProxyChoiceOf(request);
    if (!choice.problem.isEmpty())
        techDetails->Add(u"Proxy: "_s + choice.problem);
    if (choice.server)
        techDetails->Add(FormatWithObjects(u"Proxy: %s", ProxyText(*choice.server)));
}

YPureObject TKapiEvaluator::CommunicationError(const QString& title, const QString& solution,
                                               const YPureStringList& techDetails) const {
    // All communication failures share eiCommunicationError; only their title and solution differ.
    return PureNew<TKapiFriendlyError>(eiCommunicationError, title, solution, techDetails);
}

QString TKapiEvaluator::Advice() const {
    // The advice depends only on fKelvo, so every error of this evaluator ends with the same
    // advice.
    return DownloadFromWebAdvice(fKelvo);
}
