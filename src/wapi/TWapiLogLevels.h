#pragma once

#include "PureGlobals.h"
#include "TPureLogWriter.h"

// The levels at which the parts of an exchange are meant to be logged. They travel from the
// configuration into each request and show in Info texts; the web call writes its own lines
// at fixed levels.
class TWapiLogLevels final : public TPureCopyable {
public:
    // All six at Info.
    TWapiLogLevels() = default;

    [[nodiscard]] TPureLogLevel RequestHeaders() const noexcept { return fRequestHeaders; }
    void SetRequestHeaders(TPureLogLevel level) noexcept { fRequestHeaders = level; }
    [[nodiscard]] TPureLogLevel RequestContent() const noexcept { return fRequestContent; }
    void SetRequestContent(TPureLogLevel level) noexcept { fRequestContent = level; }
    [[nodiscard]] TPureLogLevel ResponseSuccessHeaders() const noexcept { return fResponseSuccessHeaders; }
    void SetResponseSuccessHeaders(TPureLogLevel level) noexcept { fResponseSuccessHeaders = level; }
    [[nodiscard]] TPureLogLevel ResponseSuccessContent() const noexcept { return fResponseSuccessContent; }
    void SetResponseSuccessContent(TPureLogLevel level) noexcept { fResponseSuccessContent = level; }
    [[nodiscard]] TPureLogLevel ResponseErrorHeaders() const noexcept { return fResponseErrorHeaders; }
    void SetResponseErrorHeaders(TPureLogLevel level) noexcept { fResponseErrorHeaders = level; }
    [[nodiscard]] TPureLogLevel ResponseErrorContent() const noexcept { return fResponseErrorContent; }
    void SetResponseErrorContent(TPureLogLevel level) noexcept { fResponseErrorContent = level; }

    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] QString InfoDetails() const override;

private:
    TPureLogLevel fRequestHeaders = llInfo;
    TPureLogLevel fRequestContent = llInfo;
    TPureLogLevel fResponseSuccessHeaders = llInfo;
    TPureLogLevel fResponseSuccessContent = llInfo;
    TPureLogLevel fResponseErrorHeaders = llInfo;
    TPureLogLevel fResponseErrorContent = llInfo;
};

using YWapiLogLevels = TRef<TWapiLogLevels>;
