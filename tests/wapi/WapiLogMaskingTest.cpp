#include "WapiLogMasking.h"

#include "../support/QtPrinters.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

TEST(WapiLogMasking, PasswordMaskingHidesEveryPasswordStringAndNothingElse) {
    struct Case {
        QByteArray body;
        QByteArray masked;
    };
    const QList<Case> cases = {
        {R"({"Authorization":{"UserId":"u","Password":"abc"},"Proxy":{"Password" : "xy"}})",
         R"({"Authorization":{"UserId":"u","Password":"***"},"Proxy":{"Password" : "**"}})"},
        {R"({"Password":"a\"b\\c"})", R"({"Password":"*****"})"}, // escapes are one character each
        {R"({"Password":"\u00e9\ud83d\ude00"})", R"({"Password":"***"})"},
        {"{\"Password\":\"Heslo-\xc5\xbe\"}", R"({"Password":"*******"})"}, // UTF-8: one per character
        {R"({"Pass\u0077ord":"abc"})", R"({"Pass\u0077ord":"***"})"},
        {R"({"Password":"unterminated)", R"({"Password":"************)"},
        // Not a string value, not the member's name, or inside another string: untouched.
        {R"({"Password":null,"Password2":"x","Count":1,"Password":12})",
         R"({"Password":null,"Password2":"x","Count":1,"Password":12})"},
        {R"({"Field":"Password","List":["Password","x"]})",
         R"({"Field":"Password","List":["Password","x"]})"},
        {R"({"Note":"\"Password\":\"x\""})", R"({"Note":"\"Password\":\"x\""})"},
        {"not json at all", "not json at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(WapiMaskedPasswords(c.body), c.masked);
    }
}

// Credentials vanish from authorization lines of either kind wherever they stand in a block;
// schemes, other headers and line ends stay, so that the trace still shows what was sent.
TEST(WapiLogMasking, AuthorizationMaskingHidesCredentialsOnly) {
    struct Case {
        QByteArray block;
        QByteArray masked;
    };
    const QList<Case> cases = {
        {"GET / HTTP/1.1\r\nHost: a\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\nAccept: */*\r\n\r\n",
         "GET / HTTP/1.1\r\nHost: a\r\nAuthorization: Basic ****************\r\nAccept: */*\r\n\r\n"},
        {"CONNECT a:443 HTTP/1.1\r\nProxy-Authorization: Basic cHU6cHc=\r\n",
         "CONNECT a:443 HTTP/1.1\r\nProxy-Authorization: Basic ********\r\n"},
        // Names in any case, blanks around the scheme, a token scheme with spaces in its value.
        {"authorization:\tBearer  abc def\n", "authorization:\tBearer  *******\n"},
        {"PROXY-AUTHORIZATION : Digest x=1\r\n", "PROXY-AUTHORIZATION : Digest ***\r\n"},
        {"Authorization: Basic cut-short", "Authorization: Basic *********"},
        // Look-alikes are no authorization header.
        {"X-Authorization: Basic abc\r\nWWW-Authenticate: Basic realm=x\r\n",
         "X-Authorization: Basic abc\r\nWWW-Authenticate: Basic realm=x\r\n"},
        {"GET /Authorization:x HTTP/1.1\r\n", "GET /Authorization:x HTTP/1.1\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.toStdString());
        EXPECT_EQ(WapiMaskedAuthorization(c.block), c.masked);
    }
}
