#pragma once

#include <QString>

class TPureLog;

// The log of the module "Wapi": every web call writes its trace there.
TPureLog& WapiLog();

enum TWapiMethod { wmGet, wmPost, wmPut, wmDelete, wmHead, wmOptions, wmPatch, wmTrace };

// "GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH", "TRACE".
[[nodiscard]] QString MethodName(TWapiMethod method);

// The exception name of the general failure of a reply longer than a body in memory may be.
inline constexpr QStringView kWapiReplyTooLongName = u"EWapiReplyTooLong";

// The direction of the bytes of an exchange.
enum TWapiDataFlow { dfSending, dfReceiving };

// "Sending" or "Receiving".
[[nodiscard]] QString DataFlowName(TWapiDataFlow flow);
// "Sended" or "Received", as the line that closes a logged block of bytes names it.
[[nodiscard]] QString DataFlowDoneName(TWapiDataFlow flow);

// The media type of a body and its charset parameter, both in lower case; the charset is
// empty when the type names none.
struct TWapiContentType {
    QString Mime;
    QString Charset;
    bool operator==(const TWapiContentType&) const = default;
};

// Every CR LF, CR and LF replaced by one space, so that a message is one log line.
[[nodiscard]] QString WapiOneLine(QString text);

// The URL with every byte that may not stand in a URL percent-encoded (its UTF-8 form): blanks
// and other controls, non-ASCII characters and " < > \ ^ ` { | }. What a URL may hold stays,
// "%" too, so that an encoded URL is left as it is. A server's link to "my setup.exe" then
// reaches the file instead of failing as an invalid URL.
[[nodiscard]] QString WapiEncodedUrl(const QString& url);
