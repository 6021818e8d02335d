#pragma once

#include "Kapi.h"
#include "TWapiEvaluator.h"

// What a successful response of a call must carry.
enum TKapiResponseKind { rkJsonReply, rkBinaryData };

// Turns the outcome of one of the session's web calls into one result: the reply (a
// TKapiReply for JSON, the body's TPureData for a file), the server's error report
// (TKapiKelvoError), the shared CallCanceled marker, or a TKapiFriendlyError with advice for the
// user. Malformed replies become friendly errors; only its own assertions can escape. Made for
// one call and used on the thread that executed it.
class TKapiEvaluator final : public TWapiEvaluator {
public:
    TKapiEvaluator(TKapiResponseKind responseKind, TKapiKelvo kelvo)
        : fResponseKind(responseKind)
        , fKelvo(kelvo) {}

    [[nodiscard]] TKapiResponseKind ResponseKind() const noexcept { return fResponseKind; }
    [[nodiscard]] TKapiKelvo Kelvo() const noexcept { return fKelvo; }

    YPureObject ProcessSuccessHttpResponse(const YResponse& response, const YRequest& request,
                                           const YPureStringList& techDetails) override;
    YPureObject ProcessCallCanceled(const YRequest& request, const YPureStringList& techDetails) override;
    YPureObject ProcessHttpAuthorizationError(const YResponse& response, const YRequest& request,
                                              const YPureStringList& techDetails) override;
    YPureObject ProcessProxyAuthorizationError(const YResponse& response, const YRequest& request,
                                               const YPureStringList& techDetails) override;
    YPureObject ProcessHttpError(const YResponse& response, const YRequest& request,
                                 const YPureStringList& techDetails) override;
    YPureObject ProcessContentLengthMismatch(const YResponse& response, const YRequest& request,
                                             const YPureStringList& techDetails) override;
    YPureObject ProcessRedirectLimitExceededError(const YRequest& request,
                                                  const YPureStringList& techDetails) override;
    YPureObject ProcessSslError(const QString& exceptionName, const QString& errorMessage,
                                const YRequest& request, const YPureStringList& techDetails) override;
    YPureObject ProcessSocketError(int errorNumber, const QString& errorMessage, const YRequest& request,
                                   const YPureStringList& techDetails) override;
    YPureObject ProcessTimeoutError(const YRequest& request, const YPureStringList& techDetails) override;
    YPureObject ProcessLoadLibraryError(const YRequest& request, const YPureStringList& techDetails) override;
    YPureObject ProcessGeneralError(const QString& exceptionName, const QString& errorMessage,
                                    const YRequest& request, const YPureStringList& techDetails) override;
    // Logs the result and checks that it is one of the kinds this evaluator gives for its
    // response kind (a programming error otherwise); returns it unchanged.
    YPureObject PostProcess(const YPureObject& processingResult, const YRequest& request,
                            const YPureStringList& techDetails) override;

private:
    // The parsed reply or the server's error report; raises for anything unreadable.
    [[nodiscard]] YPureObject ReadJsonReply(const YResponse& response,
                                            const YPureStringList& techDetails) const;
    // Adds the line that names the proxy the request went through, when it went through one.
    static void AddProxyLine(const YRequest& request, const YPureStringList& techDetails);
    [[nodiscard]] YPureObject CommunicationError(const QString& title, const QString& solution,
                                                 const YPureStringList& techDetails) const;
    [[nodiscard]] QString Advice() const;

    const TKapiResponseKind fResponseKind;
    const TKapiKelvo fKelvo;
};

using YKapiEvaluator = TRef<TKapiEvaluator>;
