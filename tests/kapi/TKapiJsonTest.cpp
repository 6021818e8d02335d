/*
 * Checks the JSON wrapper: parsing accepts only a single well-formed object and writes it back as
 * identical text. Nesting is capped. Request bodies built with the Add helpers come out as UTF-8
 * bytes in insertion order.
 */
#include "TKapiJson.h"

#include "../support/QtPrinters.h"
#include "KapiExceptions.h"
#include "KapiTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TKapiJson, ParseAndToStringKeepMemberOrderAndText) {
    // Keys out of alphabetical order, an empty string, non-ASCII letters, a fraction, a literal
    // null and escapes must all come back unchanged.
    const QString text =
        uR"({"Zeta":1,"Company":{"Name":"Příliš žluťoučký kůň","IC":""},"Products":[1,2.5,true,null,"\"\\\n"]})"_s;
    const YKapiJson json = TKapiJson::Parse(text);
    EXPECT_EQ(json->ToString(), text);
    EXPECT_EQ(FormatWithObjects(u"Json=%o", json), u"Json="_s + text);
    EXPECT_EQ(JsonAsString(GetJsonValue(JsonAsObject(GetJsonValue(json->Root(), u"Company")), u"Name"), false,
                           true),
              u"Příliš žluťoučký kůň"_s);
}

TEST(TKapiJson, AnythingButAJsonObjectIsASyntaxError) {
    // The array nesting here is 100000 levels deep, far past the limit, and it must fail with the
    // same syntax error as the other texts.
    const QString deep = QString(100000, u'[') + QString(100000, u']');
    const QString texts[] = {
        u""_s,
        u"   "_s,
        u"[1]"_s,
        u"\"text\""_s,
        u"5"_s,
        u"null"_s,
        u"{"_s,
        u"{\"a\":1} x"_s,
        u"{'a':1}"_s,
        u"<html><body>Bad gateway</body></html>"_s,
        u"{\"a\":1,}"_s,
        u"{\"a\":1 /* note */}"_s,
        u"{\"a\":" + deep + u"}",
    };
    for (const QString& text : texts)
        EXPECT_EQ(RaisedBy([&] { (void)TKapiJson::Parse(text); }),
                  u"EKapiJsonParsingError: JSON syntax error"_s)
            << text.left(40).toStdString();
}

TEST(TKapiJson, NestingIsLimitedTo256Levels) {
    // Real replies are four levels deep; a limit keeps writing the text from exhausting the stack.
    const auto nested = [](int levels) -> QString {
        // levels counts the outer object as one, so nested(256) is the object plus 255 array
        // levels, and nested(257) is the first one refused.
        return u"{\"a\":" + QString(levels - 1, u'[') + QString(levels - 1, u']') + u"}";
    };
    EXPECT_EQ(TKapiJson::Parse(nested(256))->ToString(), nested(256));
    EXPECT_THROW((void)TKapiJson::Parse(nested(257)), EKapiJsonParsingError);
}

TEST(TKapiJson, RequestBodyIsUtf8WithoutByteOrderMark) {
    const YKapiJson json = PureNew<TKapiJson>();
    TJsonValue& authorization = AddJsonObject(json->Root(), u"Authorization");
    AddJsonString(authorization, u"UserId", u"jan");
    AddJsonString(authorization, u"Password", u"héslo");
    AddJsonString(json->Root(), u"LicenseNumber", u"QVX-1");

    const QByteArray expected =
        R"({"Authorization":{"UserId":"jan","Password":"héslo"},"LicenseNumber":"QVX-1"})";
    EXPECT_EQ(json->ToUtf8()->Bytes(), expected);
    EXPECT_EQ(json->ToString(), QString::fromUtf8(expected));
}
