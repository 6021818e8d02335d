#include "WapiClassification.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WapiClassification, StatusClassesFirstMatchWins) {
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
