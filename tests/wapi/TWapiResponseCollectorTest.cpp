/*
 * Tests TWapiResponseCollector, which takes header lines one at a time, then a body through
 * BeginBody and AddBody, and yields the result from TakeResponse. It keeps at most its memory
 * limit of body bytes. Bodies of successful responses go to an optional TWapiBodySink instead of
 * memory. TRecordingSink records what the collector passes on and can refuse either call.
 */
#include "TWapiResponseCollector.h"

#include "../support/QtPrinters.h"
#include "TWapiBodySink.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps what it is given and refuses on demand.
class TRecordingSink final : public TWapiBodySink {
public:
    // Records each announced status and the content-type found through the header lookup;
    // acceptBegin decides the answer.
    bool Begin(int statusCode, const TWapiHeaderLookup& header) override {
        begun.append(statusCode);
        contentType = header(u"content-type");
        return acceptBegin;
    }
    bool Write(QByteArrayView bytes) override {
        written += bytes;
        return acceptWrite;
    }
    QList<int> begun;
    QString contentType;
    QByteArray written;
    bool acceptBegin = true;
    bool acceptWrite = true;
};

// Feeds each line as a separate call, the way header lines arrive one by one.
void AddHeaders(TWapiResponseCollector& collector, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        collector.AddHeaderLine(QByteArrayView(line));
}

} // namespace

// Only the last status line's fields count: an interim 100 or a proxy's answer came before it.
TEST(WapiResponseCollector, HeadersOfTheLastStatusLineWithFoldedLinesJoined) {
    // 100 bytes of memory. The 404 block yields three headers: Content-Type, X-Long with its two
    // folded lines joined as "a b c", and Content-Length trimmed to 7. "no colon" is dropped, and
    // X-Early belongs to the interim block.
    TWapiResponseCollector collector(nullptr, 100);
    EXPECT_FALSE(collector.HasStatusLine());
    AddHeaders(collector, {"HTTP/1.1 100 Continue\r\n", "X-Early: 1\r\n", "\r\n",
                           "HTTP/1.1 404 Not Found\r\n", "Content-Type: text/plain\r\n", "X-Long: a\r\n",
                           " b\r\n", "\tc\r\n", "Content-Length:  7 \r\n", "no colon\r\n", "\r\n"});
    EXPECT_TRUE(collector.HasStatusLine());
    ASSERT_TRUE(collector.BeginBody(404, 7));
    ASSERT_TRUE(collector.AddBody("missing"));
    const TWapiTransferResponse response = collector.TakeResponse(u"https://a.test/"_s, u"GET"_s, 404);
    EXPECT_EQ(response.statusText, u"Not Found"_s);
    ASSERT_EQ(response.headers.size(), 3);
    EXPECT_EQ(response.HeaderValue(u"x-long"), u"a b c"_s);
    EXPECT_TRUE(response.HeaderValue(u"X-Early").isEmpty());
    EXPECT_EQ(response.contentLength, 7);
    EXPECT_EQ(response.contentType, u"text/plain"_s);
    EXPECT_EQ(response.content, "missing");
    EXPECT_EQ(response.bytesReceived, 7);
    EXPECT_FALSE(collector.HasStatusLine()); // taken: the collector is empty again
}

TEST(WapiResponseCollector, MemoryHoldsUpToTheLimitOnly) {
    // A limit of 10: exactly 10 bytes fit, the 11th is refused and marks TooLong, and Received
    // does not count the refused byte.
    TWapiResponseCollector collector(nullptr, 10);
    ASSERT_TRUE(collector.BeginBody(200, 1000));
    EXPECT_TRUE(collector.AddBody("0123456789"));
    EXPECT_FALSE(collector.TooLong());
    EXPECT_FALSE(collector.AddBody("x"));
    EXPECT_TRUE(collector.TooLong());
    EXPECT_EQ(collector.Received(), 10);
}

// Successes go to the sink, told once per hop with the hop's headers; other bodies stay in memory.
TEST(WapiResponseCollector, TheSinkTakesSuccessfulBodiesOnlyAndMayRefuse) {
    TRecordingSink sink;
    TWapiResponseCollector collector(&sink, 4);
    // Lines without CRLF are accepted as well; the 302 body stays in memory and the sink is never
    // told.
    AddHeaders(collector, {"HTTP/1.1 302 Found", "Content-Type: text/html"});
    ASSERT_TRUE(collector.BeginBody(302, 0));
    EXPECT_TRUE(collector.AddBody("mov"));
    EXPECT_TRUE(sink.begun.isEmpty());

    // Clear empties the collector for the next hop.
    collector.Clear();
    AddHeaders(collector, {"HTTP/1.1 200 OK", "Content-Type: application/octet-stream"});
    ASSERT_TRUE(collector.BeginBody(200, 0));
    // 18 bytes against a limit of 4 are accepted because they go to the sink, so the taken
    // response holds no content.
    EXPECT_TRUE(collector.AddBody("larger than memory"));
    // The sink was already begun by AddBody, so BeginSink succeeds without a second Begin call, as
    // begun shows.
    EXPECT_TRUE(collector.BeginSink(200)); // already told
    EXPECT_EQ(sink.begun, QList<int>{200});
    EXPECT_EQ(sink.contentType, u"application/octet-stream"_s);
    EXPECT_EQ(sink.written, "larger than memory");
    EXPECT_TRUE(collector.TakeResponse(u"u"_s, u"GET"_s, 200).content.isEmpty());

    sink.acceptWrite = false;
    ASSERT_TRUE(collector.BeginBody(200, 0));
    // A sink refusing a write makes AddBody fail and SinkRefused report it.
    EXPECT_FALSE(collector.AddBody("x"));
    EXPECT_TRUE(collector.SinkRefused());

    TRecordingSink refusing;
    refusing.acceptBegin = false;
    TWapiResponseCollector refused(&refusing, 4);
    // Begin is called for a 204 even though no body follows, and its refusal sets SinkRefused.
    EXPECT_FALSE(refused.BeginSink(204)); // an empty success is announced too
    EXPECT_TRUE(refused.SinkRefused());
}
