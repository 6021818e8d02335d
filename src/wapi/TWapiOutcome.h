#pragma once

#include "TPureStringList.h"
#include "TWapiEvaluator.h"
#include "TWapiRequest.h"
#include "TWapiResponse.h"

enum TWapiOutcomeType {
    otSuccessHttpResponse,
    otCallCanceled,
    otHttpAuthorizationError,
    otProxyAuthorizationError,
    otHttpError,
    otContentLengthMismatch,
    otRedirectLimitExceededError,
    otSslError,
    otSocketError,
    otTimeoutError,
    otLoadLibraryError,
    otGeneralError
};

// "SuccessHttpResponse", "CallCanceled" ... : the member's name without its prefix.
[[nodiscard]] QString OutcomeTypeName(TWapiOutcomeType type);

// How one execution of a request ended: a response classified by its status, or a failure
// classified by its cause, with the request, the response or the failure's details, and a list
// of technical details. Immutable once made, except for the list, which evaluators extend.
class TWapiOutcome final : public TPureObject {
public:
    [[nodiscard]] static TRef<TWapiOutcome>
    CreateSuccessfulResponse(YWapiResponse response, YWapiRequest request, YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome> CreateCallCanceled(YWapiRequest request,
                                                               YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome>
    CreateHttpAuthorizationError(YWapiResponse response, YWapiRequest request, YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome>
    CreateProxyAuthorizationError(YWapiResponse response, YWapiRequest request, YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome> CreateHttpError(YWapiResponse response, YWapiRequest request,
                                                            YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome>
    CreateContentLengthMismatch(YWapiResponse response, YWapiRequest request, YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome> CreateRedirectLimitExceededError(YWapiRequest request,
                                                                             YPureStringList techDetails);
    // An empty message becomes "Wapi library: Unspecified SSL error".
    [[nodiscard]] static TRef<TWapiOutcome> CreateSslError(const QString& exceptionName,
                                                           const QString& errorMessage, YWapiRequest request,
                                                           YPureStringList techDetails);
    // An empty message becomes "Wapi library: Unspecified socket error <number>".
    [[nodiscard]] static TRef<TWapiOutcome> CreateSocketError(int errorNumber, const QString& errorMessage,
                                                              YWapiRequest request,
                                                              YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome> CreateTimeoutError(YWapiRequest request,
                                                               YPureStringList techDetails);
    [[nodiscard]] static TRef<TWapiOutcome> CreateLoadLibraryError(YWapiRequest request,
                                                                   YPureStringList techDetails);
    // An empty message becomes "Wapi library: Unspecified communication error".
    [[nodiscard]] static TRef<TWapiOutcome> CreateGeneralError(const QString& exceptionName,
                                                               const QString& errorMessage,
                                                               YWapiRequest request,
                                                               YPureStringList techDetails);

    [[nodiscard]] TWapiOutcomeType Type() const noexcept { return fType; }
    [[nodiscard]] const YWapiRequest& Request() const noexcept { return fRequest; }
    [[nodiscard]] const YPureStringList& TechDetails() const noexcept { return fTechDetails; }
    // For the five response kinds; null otherwise.
    [[nodiscard]] const YWapiResponse& Response() const noexcept { return fResponse; }
    [[nodiscard]] const QString& ExceptionName() const noexcept { return fExceptionName; }
    [[nodiscard]] int ErrorNumber() const noexcept { return fErrorNumber; }
    [[nodiscard]] const QString& ErrorMessage() const noexcept { return fErrorMessage; }
    // The request's id.
    [[nodiscard]] const QString& Id() const noexcept { return fRequest->Id(); }

    // The evaluator's operation for this kind, then its PostProcess with that result; what
    // PostProcess returns. Exceptions of the evaluator reach the caller.
    YPureObject Evaluate(const YWapiEvaluator& evaluator) const;

    [[nodiscard]] QString InfoDetails() const override;

    // Use the Create functions; public for PureNew only.
    TWapiOutcome(TWapiOutcomeType type, YWapiRequest request, YPureStringList techDetails);

private:
    [[nodiscard]] static TRef<TWapiOutcome> WithResponse(TWapiOutcomeType type, YWapiResponse response,
                                                         YWapiRequest request, YPureStringList techDetails);

    const TWapiOutcomeType fType;
    const YWapiRequest fRequest;
    const YPureStringList fTechDetails;
    YWapiResponse fResponse;
    QString fExceptionName;
    int fErrorNumber = 0;
    QString fErrorMessage;
};

using YWapiOutcome = TRef<TWapiOutcome>;
