/*
 * Declares the abstract interface that turns each outcome of a web call into a result object, with
 * TRef aliases for the request and the response. The caller picks the one Process method that
 * matches the outcome, then hands its result to PostProcess with the same request and
 * technical-details list. Outcomes that carry an HTTP reply also get the response. The
 * cancellation, redirect-limit, time-out and library-load outcomes get only the request. The TLS,
 * socket and general failures get a name or error number and a message as well.
 */
#pragma once

#include "TPureStringList.h"

// Only declared here, because the interface uses these types just through TRef aliases and
// references.
class TWapiRequest;
class TWapiResponse;

// Turns a call outcome into what its user needs: one operation per kind of outcome, then
// PostProcess with the result of that operation. Every operation may return null, and all of
// them receive the outcome's one technical-details list, which they may extend.
class TWapiEvaluator : public virtual TPureObject {
public:
    using YRequest = TRef<TWapiRequest>;
    using YResponse = TRef<TWapiResponse>;

    virtual YPureObject ProcessSuccessHttpResponse(const YResponse& response, const YRequest& request,
                                                   const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessCallCanceled(const YRequest& request, const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessHttpAuthorizationError(const YResponse& response, const YRequest& request,
                                                      const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessProxyAuthorizationError(const YResponse& response, const YRequest& request,
                                                       const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessHttpError(const YResponse& response, const YRequest& request,
                                         const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessContentLengthMismatch(const YResponse& response, const YRequest& request,
                                                     const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessRedirectLimitExceededError(const YRequest& request,
                                                          const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessSslError(const QString& exceptionName, const QString& errorMessage,
                                        const YRequest& request, const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessSocketError(int errorNumber, const QString& errorMessage,
                                           const YRequest& request, const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessTimeoutError(const YRequest& request, const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessLoadLibraryError(const YRequest& request,
                                                const YPureStringList& techDetails) = 0;
    virtual YPureObject ProcessGeneralError(const QString& exceptionName, const QString& errorMessage,
                                            const YRequest& request, const YPureStringList& techDetails) = 0;
    // processingResult is whatever the chosen Process method returned, null included, and
    // techDetails is the same list that method may already have extended.
    virtual YPureObject PostProcess(const YPureObject& processingResult, const YRequest& request,
                                    const YPureStringList& techDetails) = 0;
};

using YWapiEvaluator = TRef<TWapiEvaluator>;
