/*
 * Builds the record of how one execution of a request ended, and dispatches it to an evaluator.
 * Each Create function fixes one outcome type and fills only the fields that type uses: a response
 * for the five status-based kinds, an exception name and message for SSL and general errors, and
 * an error number and message for socket errors. Evaluate maps the type to the matching evaluator
 * operation and passes that result on to PostProcess. InfoDetails prints the same type-dependent
 * fields, and OutcomeTypeName gives the type's name.
 */
#include "TWapiOutcome.h"

#include "PureAssert.h"
#include "PureFormat.h"

using namespace Qt::Literals::StringLiterals;

// Each name is the enum member's name without its ot prefix.
QString OutcomeTypeName(TWapiOutcomeType type) {
    switch (type) {
    case otSuccessHttpResponse:
        return u"SuccessHttpResponse"_s;
    case otCallCanceled:
        return u"CallCanceled"_s;
    case otHttpAuthorizationError:
        return u"HttpAuthorizationError"_s;
    case otProxyAuthorizationError:
        return u"ProxyAuthorizationError"_s;
    case otHttpError:
        return u"HttpError"_s;
    case otContentLengthMismatch:
        return u"ContentLengthMismatch"_s;
    case otRedirectLimitExceededError:
        return u"RedirectLimitExceededError"_s;
    case otSslError:
        return u"SslError"_s;
    case otSocketError:
        return u"SocketError"_s;
    case otTimeoutError:
        return u"TimeoutError"_s;
    case otLoadLibraryError:
        return u"LoadLibraryError"_s;
    case otGeneralError:
        return u"GeneralError"_s;
    }
    // Reached only for a value that no case names, such as an integer cast to the enum.
    PureAssertionFailed("known outcome type", __FILE__, __LINE__);
}

// A null techDetails is replaced by a new empty list, so TechDetails() and every evaluator call
// get a list to extend. A null request fails the assertion, since Id() reads through it.
TWapiOutcome::TWapiOutcome(TWapiOutcomeType type, YWapiRequest request, YPureStringList techDetails)
    : fType(type)
    , fRequest(std::move(request))
    , fTechDetails(techDetails ? std::move(techDetails) : PureNew<TPureStringList>()) {
    PURE_ASSERT(fRequest);
}

YWapiOutcome TWapiOutcome::WithResponse(TWapiOutcomeType type, YWapiResponse response, YWapiRequest request,
                                        YPureStringList techDetails) {
    // Shared by the five response kinds. The constructor checks the request first, and the
    // response must then be non-null, so Response() is set for exactly these types.
    auto outcome = PureNew<TWapiOutcome>(type, std::move(request), std::move(techDetails));
    PURE_ASSERT(response);
    outcome->fResponse = std::move(response);
    return outcome;
}

YWapiOutcome TWapiOutcome::CreateSuccessfulResponse(YWapiResponse response, YWapiRequest request,
                                                    YPureStringList techDetails) {
    return WithResponse(otSuccessHttpResponse, std::move(response), std::move(request),
                        std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateCallCanceled(YWapiRequest request, YPureStringList techDetails) {
    // There is no response and there are no error fields: the outcome carries only the request and
    // the details.
    return PureNew<TWapiOutcome>(otCallCanceled, std::move(request), std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateHttpAuthorizationError(YWapiResponse response, YWapiRequest request,
                                                        YPureStringList techDetails) {
    return WithResponse(otHttpAuthorizationError, std::move(response), std::move(request),
                        std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateProxyAuthorizationError(YWapiResponse response, YWapiRequest request,
                                                         YPureStringList techDetails) {
    return WithResponse(otProxyAuthorizationError, std::move(response), std::move(request),
                        std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateHttpError(YWapiResponse response, YWapiRequest request,
                                           YPureStringList techDetails) {
    return WithResponse(otHttpError, std::move(response), std::move(request), std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateContentLengthMismatch(YWapiResponse response, YWapiRequest request,
                                                       YPureStringList techDetails) {
    return WithResponse(otContentLengthMismatch, std::move(response), std::move(request),
                        std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateRedirectLimitExceededError(YWapiRequest request,
                                                            YPureStringList techDetails) {
    return PureNew<TWapiOutcome>(otRedirectLimitExceededError, std::move(request), std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateSslError(const QString& exceptionName, const QString& errorMessage,
                                          YWapiRequest request, YPureStringList techDetails) {
    auto outcome = PureNew<TWapiOutcome>(otSslError, std::move(request), std::move(techDetails));
    // An exception name is required; only the message has a fallback.
    PURE_ASSERT(!exceptionName.isEmpty());
    outcome->fExceptionName = exceptionName;
    // An empty message is replaced by a fixed text, so ErrorMessage is never empty for an SSL
    // outcome.
    outcome->fErrorMessage = errorMessage.isEmpty() ? u"Wapi library: Unspecified SSL error"_s : errorMessage;
    return outcome;
}

YWapiOutcome TWapiOutcome::CreateSocketError(int errorNumber, const QString& errorMessage,
                                             YWapiRequest request, YPureStringList techDetails) {
    auto outcome = PureNew<TWapiOutcome>(otSocketError, std::move(request), std::move(techDetails));
    // The number is kept as given, including 0, which is also the value every other type holds.
    outcome->fErrorNumber = errorNumber;
    // For example, error 104 with an empty message gives "Wapi library: Unspecified socket error
    // 104".
    outcome->fErrorMessage =
        errorMessage.isEmpty() ? FormatWithObjects(u"Wapi library: Unspecified socket error %d", errorNumber)
                               : errorMessage;
    return outcome;
}

YWapiOutcome TWapiOutcome::CreateTimeoutError(YWapiRequest request, YPureStringList techDetails) {
    return PureNew<TWapiOutcome>(otTimeoutError, std::move(request), std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateLoadLibraryError(YWapiRequest request, YPureStringList techDetails) {
    return PureNew<TWapiOutcome>(otLoadLibraryError, std::move(request), std::move(techDetails));
}

YWapiOutcome TWapiOutcome::CreateGeneralError(const QString& exceptionName, const QString& errorMessage,
                                              YWapiRequest request, YPureStringList techDetails) {
    auto outcome = PureNew<TWapiOutcome>(otGeneralError, std::move(request), std::move(techDetails));
    // As with SSL errors, a name is required and an empty message gets a fixed text.
    PURE_ASSERT(!exceptionName.isEmpty());
    outcome->fExceptionName = exceptionName;
    outcome->fErrorMessage =
        errorMessage.isEmpty() ? u"Wapi library: Unspecified communication error"_s : errorMessage;
    return outcome;
}

YPureObject TWapiOutcome::Evaluate(const YWapiEvaluator& evaluator) const {
    // Exactly one Process operation runs, chosen by fType, and it is passed only the fields that
    // type filled. Its result, which may be null, then goes to PostProcess with the same request
    // and details, and PostProcess's return is what the caller receives.
    PURE_ASSERT(evaluator);
    YPureObject result;
    switch (fType) {
    case otSuccessHttpResponse:
        result = evaluator->ProcessSuccessHttpResponse(fResponse, fRequest, fTechDetails);
        break;
    case otCallCanceled:
        result = evaluator->ProcessCallCanceled(fRequest, fTechDetails);
        break;
    case otHttpAuthorizationError:
        result = evaluator->ProcessHttpAuthorizationError(fResponse, fRequest, fTechDetails);
        break;
    case otProxyAuthorizationError:
        result = evaluator->ProcessProxyAuthorizationError(fResponse, fRequest, fTechDetails);
        break;
    case otHttpError:
        result = evaluator->ProcessHttpError(fResponse, fRequest, fTechDetails);
        break;
    case otContentLengthMismatch:
        result = evaluator->ProcessContentLengthMismatch(fResponse, fRequest, fTechDetails);
        break;
    case otRedirectLimitExceededError:
        result = evaluator->ProcessRedirectLimitExceededError(fRequest, fTechDetails);
        break;
    case otSslError:
        result = evaluator->ProcessSslError(fExceptionName, fErrorMessage, fRequest, fTechDetails);
        break;
    case otSocketError:
        result = evaluator->ProcessSocketError(fErrorNumber, fErrorMessage, fRequest, fTechDetails);
        break;
    case otTimeoutError:
        result = evaluator->ProcessTimeoutError(fRequest, fTechDetails);
        break;
    case otLoadLibraryError:
        result = evaluator->ProcessLoadLibraryError(fRequest, fTechDetails);
        break;
    case otGeneralError:
        result = evaluator->ProcessGeneralError(fExceptionName, fErrorMessage, fRequest, fTechDetails);
        break;
    // Only a type that no case names gets here.
    default:
        PureAssertionFailed("known outcome type", __FILE__, __LINE__);
    }
    return evaluator->PostProcess(result, fRequest, fTechDetails);
}

QString TWapiOutcome::InfoDetails() const {
    QStringList parts;
    // The Id part appears only when the request has an id; otherwise the text starts with Type.
    if (!Id().isEmpty())
        parts.append(FormatWithObjects(u"Id=\"%s\"", Id()));
    parts.append(FormatWithObjects(u"Type=%s", OutcomeTypeName(fType)));
    switch (fType) {
    case otSuccessHttpResponse:
    case otHttpAuthorizationError:
    case otProxyAuthorizationError:
    case otHttpError:
        // %o formats the response object; the four kinds listed here share this form.
        parts.append(FormatWithObjects(u"Response=%o", fResponse));
        break;
    case otContentLengthMismatch:
        // The response headers are added for this kind only. fResponse is non-null here because
        // WithResponse asserted it.
        parts.append(FormatWithObjects(u"Response=%o Headers=%o", fResponse, fResponse->Headers()));
        break;
    case otSslError:
    case otGeneralError:
        parts.append(
            FormatWithObjects(u"ExceptionName=%s, ErrorMessage=\"%s\"", fExceptionName, fErrorMessage));
        break;
    case otSocketError:
        parts.append(FormatWithObjects(u"ErrorNumber=%d, ErrorMessage=\"%s\"", fErrorNumber, fErrorMessage));
        break;
    // Canceled, redirect-limit, timeout and load-library outcomes show only their id and type.
    default:
        break;
    }
    // For example, a timeout for request id "a1" gives: Id="a1", Type=TimeoutError.
    return parts.join(u", ");
}
