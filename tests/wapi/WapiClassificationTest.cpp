/*
 * Checks the classification rules of web calls as pure functions, without a server. Status classes
 * are tested from a status and a cut-short flag, and a length mismatch from the response's method,
 * status, lengths and encodings. libcurl result codes are tested with a system error number and a
 * verification refusal to find the kind of failure, its name, its message and its details. Each
 * table row is checked on its own.
 */
#include "WapiClassification.h"

#include "../support/QtPrinters.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include <curl/curl.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WapiClassification, StatusClassesFirstMatchWins) {
    // The mismatch flag turns 200 into a mismatch but leaves 401 an authorization error. 302
    // counts as an HTTP error, not a success.
    EXPECT_EQ(WapiClassifyStatus(200, false), scSuccess);
    EXPECT_EQ(WapiClassifyStatus(299, false), scSuccess);
    EXPECT_EQ(WapiClassifyStatus(200, true), scContentLengthMismatch);
    EXPECT_EQ(WapiClassifyStatus(401, true), scHttpAuthorizationError);
    EXPECT_EQ(WapiClassifyStatus(407, false), scProxyAuthorizationError);
    EXPECT_EQ(WapiClassifyStatus(302, false), scHttpError);
    EXPECT_EQ(WapiClassifyStatus(404, false), scHttpError);
    EXPECT_EQ(WapiClassifyStatus(500, false), scHttpError);
}

// Each row breaks exactly one of the six conditions of a mismatch, or none.
TEST(WapiClassification, AMismatchNeedsAllSixConditions) {
    struct Case {
        const char* name;
        bool head;
        int status;
        std::optional<qint64> announced;
        qint64 received;
        QString contentEncoding;
        QString transferEncoding;
        QString contentType;
        bool mismatch;
    };
    // The six conditions are: no HEAD, a status other than 204 and 206, an announced length, and a
    // received length different from it (longer counts too). The last two are no content or
    // transfer encoding other than identity, and a content type other than multipart/byteranges.
    // Encodings and types are compared without case, surrounding blanks or parameters.
    const QList<Case> cases = {
        {"all hold", false, 200, 10, 9, {}, {}, u"text/plain"_s, true},
        {"longer body", false, 203, 10, 11, u" Identity "_s, {}, {}, true},
        {"not announced", false, 200, std::nullopt, 9, {}, {}, {}, false},
        {"same length", false, 200, 10, 10, {}, {}, {}, false},
        {"HEAD", true, 200, 10, 0, {}, {}, {}, false},
        {"204", false, 204, 10, 0, {}, {}, {}, false},
        {"206", false, 206, 10, 9, {}, {}, {}, false},
        {"gzip", false, 200, 10, 9, u"gzip"_s, {}, {}, false},
        {"chunked", false, 200, 10, 9, {}, u"Chunked"_s, {}, false},
        {"byteranges", false, 200, 10, 9, {}, {}, u"Multipart/Byteranges; boundary=x"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WapiContentLengthMismatch(c.head, c.status, c.announced, c.received, c.contentEncoding,
                                            c.transferEncoding, c.contentType),
                  c.mismatch)
            << c.name;
}

// libcurl's codes as the exchange meets them, one or more per kind, with what the failure then
// says: its name, its message (libcurl's, or the system's for a socket error), the error number
// and the verification's refusal as a detail of TLS failures only.
TEST(WapiClassification, CurlCodesMakeFailuresOfTheirKind) {
    struct Case {
        CURLcode code;
        int systemError;
        TWapiFailureKind kind;
        QString name;
        QString message;
        int errorNumber;
        QStringList details;
    };
    // The CR LF in libcurl's text must come out folded into one space.
    const QString text = u"libcurl says\r\nwhy"_s;
    const QString oneLine = u"libcurl says why"_s;
    const QString refusal = u"SSL: Verification: certificate has expired (depth 0)"_s;
    // Taken from the system so the expected wording matches the platform.
    const QString refusedText = QString::fromStdString(std::generic_category().message(ECONNREFUSED));
    // Only the four TLS codes carry the refusal as a detail. The OpenSSL codes wrap the message in
    // their own sentence. ETIMEDOUT makes a time-out whatever the code, while ECONNREFUSED makes a
    // socket error that carries the system's message and number.
    const QList<Case> cases = {
        {CURLE_PEER_FAILED_VERIFICATION, 0, fkSslError, u"EWapiSslError"_s, oneLine, 0, {refusal}},
        {CURLE_SSL_CONNECT_ERROR, 0, fkSslError, u"EWapiSslError"_s, oneLine, 0, {refusal}},
        {CURLE_SSL_CACERT_BADFILE, 0, fkSslError, u"EWapiSslError"_s, oneLine, 0, {refusal}},
        {CURLE_USE_SSL_FAILED, 0, fkSslError, u"EWapiSslError"_s, oneLine, 0, {refusal}},
        {CURLE_SSL_ENGINE_NOTFOUND,
         0,
         fkLoadLibrary,
         u"ELoadOpenSslError"_s,
         u"Cannot load OpenSSL libraries (libcurl says why)"_s,
         0,
         {}},
        {CURLE_SSL_ENGINE_INITFAILED,
         0,
         fkLoadLibrary,
         u"ELoadOpenSslError"_s,
         u"Cannot load OpenSSL libraries (libcurl says why)"_s,
         0,
         {}},
        {CURLE_OPERATION_TIMEDOUT, 0, fkTimeout, u"EWapiTimeoutError"_s, oneLine, 0, {}},
        // The system's connection time-out is a time-out, whatever libcurl made of it.
        {CURLE_COULDNT_CONNECT, ETIMEDOUT, fkTimeout, u"EWapiTimeoutError"_s, oneLine, 0, {}},
        {CURLE_RECV_ERROR, ETIMEDOUT, fkTimeout, u"EWapiTimeoutError"_s, oneLine, 0, {}},
        {CURLE_COULDNT_CONNECT,
         ECONNREFUSED,
         fkSocketError,
         u"EWapiSocketError"_s,
         refusedText,
         ECONNREFUSED,
         {}},
        {CURLE_SEND_ERROR, ECONNREFUSED, fkSocketError, u"EWapiSocketError"_s, refusedText, ECONNREFUSED, {}},
        {CURLE_COULDNT_RESOLVE_HOST, 0, fkSocketError, u"EWapiSocketError"_s, oneLine, 0, {}},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, fkSocketError, u"EWapiSocketError"_s, oneLine, 0, {}},
        // Everything else; an error number the system gave there is not shown.
        {CURLE_WEIRD_SERVER_REPLY, ECONNREFUSED, fkGeneralError, u"EWapiGeneralError"_s, oneLine, 0, {}},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, fkGeneralError, u"EWapiGeneralError"_s, oneLine, 0, {}},
        {CURLE_TOO_MANY_REDIRECTS, 0, fkGeneralError, u"EWapiGeneralError"_s, oneLine, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(curl_easy_strerror(c.code));
        const TWapiTransferFailure failure = WapiCurlFailure(c.code, text, c.systemError, refusal);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.exceptionName, c.name);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.errorNumber, c.errorNumber);
        EXPECT_EQ(failure.details, c.details);
    }
    // Without a refusal of the verification a TLS failure has no details.
    EXPECT_TRUE(WapiCurlFailure(CURLE_PEER_FAILED_VERIFICATION, text, 0, {}).details.isEmpty());
}

TEST(WapiClassification, EveryKindHasItsOwnName) {
    const QList<std::pair<TWapiFailureKind, QString>> names = {
        {fkCanceled, u"ECallCanceled"_s},         {fkRedirectLimitExceeded, u"ERedirectLimitExceeded"_s},
        {fkSslError, u"EWapiSslError"_s},         {fkTimeout, u"EWapiTimeoutError"_s},
        {fkSocketError, u"EWapiSocketError"_s},   {fkLoadLibrary, u"ELoadOpenSslError"_s},
        {fkGeneralError, u"EWapiGeneralError"_s},
    };
    for (const auto& [kind, name] : names) {
        EXPECT_EQ(WapiFailureName(kind), name);
        // Blanks around the message are trimmed, and a bare LF folds into one space as CR LF does.
        // The error number is passed through unchanged.
        const TWapiTransferFailure failure = WapiFailure(kind, u" two\nlines \r\n"_s, 7);
        EXPECT_EQ(failure.exceptionName, name);
        EXPECT_EQ(failure.message, u"two lines"_s);
        EXPECT_EQ(failure.errorNumber, 7);
    }
}
