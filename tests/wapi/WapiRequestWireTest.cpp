/*
 * Tests two helpers that shape outgoing requests. WapiOriginOf reduces a URL to the scheme, host
 * and port that decide where credentials may go after a redirect. WapiHeaderLines turns the
 * client's header fields into the lines handed to libcurl: it drops fields the engine sets itself,
 * and it adds a bare line for each libcurl default the client did not replace.
 */
#include "WapiRequestWire.h"

#include "../support/QtPrinters.h"

#include <QByteArrayList>
#include <QList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Credentials go to their own origin only: the origin must tell apart what a redirect may change.
TEST(WapiRequestWire, OriginsCompareSchemeHostAndEffectivePort) {
    const auto origin = WapiOriginOf(u"https://Example.test/a?b"_s);
    // WapiOriginOf gives an empty result for an unparsable URL, so it is asserted before its
    // fields are read; an https URL without a port yields the effective "443".
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->scheme, u"https"_s);
    EXPECT_EQ(origin->port, u"443"_s);
    EXPECT_EQ(WapiOriginOf(u"https://example.test:443/other"_s), WapiOriginOf(u"https://example.test/"_s));
    EXPECT_NE(WapiOriginOf(u"https://example.test:8443/"_s), WapiOriginOf(u"https://example.test/"_s));
    EXPECT_NE(WapiOriginOf(u"http://example.test/"_s), WapiOriginOf(u"https://example.test/"_s));
    EXPECT_NE(WapiOriginOf(u"https://other.test/"_s), WapiOriginOf(u"https://example.test/"_s));
    // The brackets around an IPv6 literal are not part of the host.
    EXPECT_EQ(WapiOriginOf(u"http://[::1]:8080/"_s)->host, u"::1"_s);
    EXPECT_FALSE(WapiOriginOf(u"not a url"_s));
}

TEST(WapiRequestWire, HeaderLinesKeepTheClientsOwnAndSuppressLibcurlDefaults) {
    // ownAuthorization drops the client's Authorization field and proxyLogin its
    // Proxy-Authorization field; lines lists the given fields first, then a bare "Name:" for each
    // of Accept, Content-Type and Expect not given, while a blank value is written as "Name;".
    struct Case {
        const char* name;
        QList<TWapiHeaderField> headers;
        bool ownAuthorization;
        bool proxyLogin;
        QByteArrayList lines;
    };
    const QList<Case> cases = {
        {"nothing given", {}, false, false, {"Accept:", "Content-Type:", "Expect:"}},
        {"own values replace the defaults",
         {{u"Accept"_s, u"application/json"_s}, {u"Content-Type"_s, u"text/plain"_s}, {u"Expect"_s, u"x"_s}},
         false,
         false,
         {"Accept: application/json", "Content-Type: text/plain", "Expect: x"}},
        {"the client's own headers stay its own",
         {{u"Host"_s, u"evil"_s},
          {u"content-length"_s, u"1"_s},
          {u"Connection"_s, u"close"_s},
          {u"Transfer-Encoding"_s, u"chunked"_s},
          {u"User-Agent"_s, u"Tandrel"_s}},
         false,
         false,
         {"User-Agent: Tandrel", "Accept:", "Content-Type:", "Expect:"}},
        {"authorization headers only where the client sends credentials",
         {{u"Authorization"_s, u"Basic a"_s}, {u"Proxy-Authorization"_s, u"Basic b"_s}},
         true,
         false,
         {"Proxy-Authorization: Basic b", "Accept:", "Content-Type:", "Expect:"}},
        {"a proxy login owns Proxy-Authorization",
         {{u"Authorization"_s, u"Basic a"_s}, {u"Proxy-Authorization"_s, u"Basic b"_s}},
         false,
         true,
         {"Authorization: Basic a", "Accept:", "Content-Type:", "Expect:"}},
        {"no header injection, empty values sent empty",
         {{u"X-A"_s, u"1\r\nX-Injected: 2"_s},
          {u"X-Empty"_s, u" "_s},
          {u"Bad:Name"_s, u"v"_s},
          {u" "_s, u"v"_s}},
         false,
         false,
         {"X-A: 1  X-Injected: 2", "X-Empty;", "Accept:", "Content-Type:", "Expect:"}},
    };
    // In the injection case CR and LF each become a space, so "1\r\nX-Injected: 2" stays one line;
    // names holding a colon or only blanks are dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WapiHeaderLines(c.headers, c.ownAuthorization, c.proxyLogin), c.lines);
    }
}
