#pragma once

#include "TPureData.h"
#include "TWapiHeaders.h"
#include "TWapiResponseStatus.h"
#include "Wapi.h"

// A response that arrived: status, headers, body and the id of the request it answers. Headers
// and body are held as given, not copied.
class TWapiResponse final : public TPureObject {
public:
    // The construction the others end in: a null status, a status code 0, null headers or a
    // null body are programming errors.
    TWapiResponse(YWapiResponseStatus status, YWapiHeaders headers, YPureData content, QString id);
    // Without headers and without a body.
    TWapiResponse(int statusCode, const QString& statusText, const QString& id);
    // Without headers.
    TWapiResponse(int statusCode, const QString& statusText, YPureData content, const QString& id);
    TWapiResponse(int statusCode, const QString& statusText, YWapiHeaders headers, YPureData content,
                  const QString& id);

    [[nodiscard]] const YWapiResponseStatus& Status() const noexcept { return fStatus; }
    void SetStatus(YWapiResponseStatus status);
    [[nodiscard]] const YWapiHeaders& Headers() const noexcept { return fHeaders; }
    // From the header "Content-Type": the media type and the charset parameter, in lower case.
    [[nodiscard]] TWapiContentType ContentType() const;
    [[nodiscard]] const YPureData& Content() const noexcept { return fContent; }
    [[nodiscard]] const QString& Id() const noexcept { return fId; }
    // The answer of a proxy that refused the tunnel to the server (CONNECT): the server itself
    // never saw the request.
    [[nodiscard]] bool FromProxyTunnel() const noexcept { return fFromProxyTunnel; }
    void SetFromProxyTunnel(bool value) noexcept { fFromProxyTunnel = value; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    YWapiResponseStatus fStatus;
    YWapiHeaders fHeaders;
    YPureData fContent;
    QString fId;
    bool fFromProxyTunnel = false;
};

using YWapiResponse = TRef<TWapiResponse>;
