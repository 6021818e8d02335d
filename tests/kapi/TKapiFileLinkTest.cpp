/*
 * Checks how a file link read from a server JSON object takes its file name from the last URL path
 * segment, reads its optional 64-bit size and refuses names that are not plain file names. It also
 * checks a link list that sums sizes and finds links by name, the file holder and folder display
 * names. Inputs are built with LinkJson and Links. Each constructor runs inside RaisedBy, which
 * gives any exception as "Class: message" text. Each case compares either the values read or that
 * exact text, so the wording of each message is part of what is tested.
 */
#include "TKapiFileLink.h"

#include "../support/QtPrinters.h"
#include "KapiFileNames.h"
#include "KapiTestSupport.h"
#include "TKapiFile.h"
#include "TKapiFileLinkList.h"
#include "TKapiFileList.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a link object with a Url string. Size is added only when size is given, and it is parsed
// as JSON text, so "2000000000" becomes a number. A null pointer leaves Size absent rather than
// null.
TJsonValue LinkJson(const QString& url, const char* size = nullptr) {
    TJsonValue link = TJsonValue::object();
    link["Url"] = url.toStdString();
    if (size)
        link["Size"] = Json(size);
    return link;
}

// Wraps the given link objects in one JSON array and reads it through TKapiFileLinkList::Create.
// That call raises on the first bad link or on a total that overflows.
YKapiFileLinkList Links(std::initializer_list<TJsonValue> items) {
    return TKapiFileLinkList::Create(TJsonValue(items));
}

} // namespace

TEST(TKapiFileLink, FileNameIsTheLastPathSegmentPercentDecoded) {
    // Each URL is either accepted with the expected decoded name or refused. The cases cover
    // decoding exactly once, keeping malformed escapes as literal text, and trimming only spaces.
    // They also cover separators, characters not allowed in file names, control characters,
    // invalid UTF-8, dot entries and URLs that do not parse.
    const struct {
        const char16_t* url;
        const char16_t* name; // null: rejected as a link without a valid file name
    } cases[] = {
        {u"https://dl.example/files/setup.exe", u"setup.exe"},
        {u"https://dl.example/files/Setup.EXE?token=a/b#part", u"Setup.EXE"},
        {u"https://dl.example:8443/a/b/data%20file.cab", u"data file.cab"},
        {u"https://dl.example/a/%C4%8Dti%20m%C4%9B.txt", u"čti mě.txt"},
        {u"https://dl.example/a/%c4%8dti.txt", u"čti.txt"},
        {u"https://dl.example/a/setup .exe", u"setup .exe"},
        {u"https://dl.example/a/Účetnictví.msi", u"Účetnictví.msi"},
        {u"https://dl.example/a/%C3%9A%C4%8Detnictv%C3%AD.msi", u"Účetnictví.msi"},
        {u"https://dl.example/a/%20setup.exe%20", u"setup.exe"}, // trimmed like a written name
        {u"https://dl.example/a/100%25.txt", u"100%.txt"},
        {u"https://dl.example/a/%2541.txt", u"%41.txt"}, // decoded once
        {u"https://dl.example/a/100%.txt", u"100%.txt"}, // no escape: the "%" stays
        {u"https://dl.example/a/a%zz%4.txt", u"a%zz%4.txt"},
        // What the decoded name may not be: each is refused, never saved under another name.
        {u"https://dl.example/a/%2e%2e", nullptr},
        {u"https://dl.example/a/%2E", nullptr},
        {u"https://dl.example/a/..%2F..%2Fetc", nullptr},
        {u"https://dl.example/a/x%2fy.exe", nullptr},
        {u"https://dl.example/a/x%5Cy.exe", nullptr},
        {u"https://dl.example/a/x%3Ay.exe", nullptr},
        {u"https://dl.example/a/x%00.exe", nullptr},
        {u"https://dl.example/a/x%0Ay.exe", nullptr},
        {u"https://dl.example/a/setup.exe%0A", nullptr}, // a control character is not trimmed away
        {u"https://dl.example/a/x%7F.exe", nullptr},
        {u"https://dl.example/a/x%C2%85.exe", nullptr},    // C1 control NEL
        {u"https://dl.example/a/x%C4.exe", nullptr},       // a cut UTF-8 sequence
        {u"https://dl.example/a/x%FF.exe", nullptr},       // no UTF-8 byte at all
        {u"https://dl.example/a/%C0%AFetc", nullptr},      // an overlong "/"
        {u"https://dl.example/a/x%ED%A0%80.exe", nullptr}, // a surrogate
        {u"https://dl.example/a/%20%20", nullptr},
        {u"https://dl.example/files/", nullptr},
        {u"https://dl.example", nullptr},
        {u"https://dl.example?file=setup.exe", nullptr},
        {u"https://dl.example/a:b.exe", nullptr},
        {u"https://dl.example/a|b.exe", nullptr},
        {u"https://dl.example/a\\setup.exe", nullptr},
        {u"https://dl.example/a/b\"c.exe", nullptr},
        {u"https://dl.example/files/..", nullptr}, // would name the parent of the target folder
        {u"https://dl.example/files/.", nullptr},
        {u"https://dl.example/files/.. ?x", nullptr},
        {u"https://dl example/setup.exe", nullptr}, // not a URL
        {u"https://dl.example:99999/setup.exe", nullptr},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromUtf16(c.url);
        YKapiFileLink link;
        // link stays null when construction raises, so the assertion below reports the raised text
        // instead of crashing on a null link.
        const QString error = RaisedBy([&] { link = PureNew<TKapiFileLink>(LinkJson(url)); });
        if (c.name) {
            ASSERT_TRUE(link) << error.toStdString();
            EXPECT_EQ(link->FileName(), QString::fromUtf16(c.name));
            // Url keeps the original, still-encoded text; only FileName is decoded.
            EXPECT_EQ(link->Url(), url);
        } else {
            // A refused link is reported with the whole URL quoted as given, not with the decoded
            // segment.
            EXPECT_EQ(error, u"EKapiInvalidKelvoResponse: File URL \"" + url +
                                 u"\" does not contain valid file name")
                << url.toStdString();
        }
    }
}

TEST(TKapiFileLink, ReadsUrlAndOptionalSize) {
    // The Url string is trimmed of its surrounding spaces before it is stored and before the name
    // is taken.
    const YKapiFileLink sized =
        PureNew<TKapiFileLink>(Json(R"({"Url":"  https://dl.example/a.cab  ","Size":1234})"));
    EXPECT_EQ(sized->Url(), u"https://dl.example/a.cab"_s);
    EXPECT_EQ(sized->Size().Value(), 1234);
    // A missing Size and an explicit null Size both give an empty optional rather than zero.
    EXPECT_FALSE(PureNew<TKapiFileLink>(Json(R"({"Url":"https://dl.example/a.cab"})"))->Size().HasValue());
    EXPECT_FALSE(
        PureNew<TKapiFileLink>(Json(R"({"Url":"https://dl.example/a.cab","Size":null})"))->Size().HasValue());
    // Copy hands back the very same object rather than building a new one.
    EXPECT_TRUE(sized->Copy().get() == sized.get());
    // Installers of several GiB are ordinary: the size is a 64-bit number.
    const YKapiFileLink large =
        PureNew<TKapiFileLink>(Json(R"({"Url":"https://dl.example/big.iso","Size":3221225472})"));
    // 3221225472 is 3 GiB, past the 32-bit maximum of 2147483647, so a 32-bit size would not hold
    // it.
    EXPECT_EQ(large->Size().Value(), 3221225472LL);
    // Info lists FileName, Size and Url in that order, with the strings quoted.
    EXPECT_EQ(
        large->Info(),
        u"<TKapiFileLink: FileName=\"big.iso\", Size=3221225472, Url=\"https://dl.example/big.iso\">"_s);

    // Errors from the JSON reader keep the reader's own wording. 2^63 and a fraction fail
    // conversion to a 64-bit integer. A negative value that does convert fails the link's own
    // range check, which quotes the URL.
    const struct {
        const char* json;
        const char16_t* error;
    } failures[] = {
        {R"({"Size":1})", uR"(EJsonReadingError: Pair with name "Url" is missing in object)"},
        {R"({"Url":" "})", u"EJsonReadingError: String cannot be empty"},
        {R"({"Url":["https://dl.example/a.cab"]})", u"EJsonReadingError: String expected but array read"},
        {R"({"Url":"https://dl.example/a.cab","Size":"5"})",
         u"EJsonReadingError: Int expected but string read"},
        {R"({"Url":"https://dl.example/a.cab","Size":9223372036854775808})",
         u"EJsonReadingError: Cannot convert number 9223372036854775808 to 64-bit integer"},
        {R"({"Url":"https://dl.example/a.cab","Size":1.5})",
         u"EJsonReadingError: Cannot convert number 1.5 to 64-bit integer"},
        // No file has fewer than no bytes.
        {R"({"Url":"https://dl.example/a.cab","Size":-1})",
         uR"(EKapiInvalidKelvoResponse: File URL "https://dl.example/a.cab" has negative size -1)"},
        {R"({"Url":"https://dl.example/a.cab","Size":-9223372036854775808})",
         uR"(EKapiInvalidKelvoResponse: File URL "https://dl.example/a.cab" has negative size )"
         u"-9223372036854775808"},
        // The name is checked before the size.
        {R"({"Url":"https://dl.example/","Size":"5"})",
         uR"(EKapiInvalidKelvoResponse: File URL "https://dl.example/" does not contain valid file name)"},
    };
    // Every input must raise exactly the listed text; one that raises nothing or something else
    // fails the comparison and prints its JSON.
    for (const auto& c : failures) {
        const TJsonValue json = Json(c.json);
        EXPECT_EQ(RaisedBy([&] { (void)PureNew<TKapiFileLink>(json); }), QString::fromUtf16(c.error))
            << c.json;
    }
}

TEST(TKapiFileLinkList, TotalSizeIsA64BitSumOnlyWhenEverySizeIsKnown) {
    // Each link here is 2000000000 bytes, so two already exceed the 32-bit maximum of 2147483647,
    // and three must give 6000000000.
    const auto big = [](const char16_t* name) {
        return LinkJson(u"https://dl.example/"_s + QString::fromUtf16(name), "2000000000");
    };
    EXPECT_EQ(Links({big(u"a.cab"), big(u"b.cab")})->TotalSize().Value(), 4000000000LL);
    EXPECT_EQ(Links({big(u"a.cab"), big(u"b.cab"), big(u"c.cab")})->TotalSize().Value(), 6000000000LL);
    // One link without a size makes the total unknown, whether it comes first or last.
    EXPECT_FALSE(Links({big(u"a.cab"), LinkJson(u"https://dl.example/b.cab"_s)})->TotalSize().HasValue());
    EXPECT_FALSE(Links({LinkJson(u"https://dl.example/b.cab"_s), big(u"a.cab")})->TotalSize().HasValue());
    // An empty list has a known total of zero rather than no value.
    EXPECT_EQ(Links({})->TotalSize().Value(), 0);
}

TEST(TKapiFileLinkList, SizesThatCannotAllBeTrueAreABadReply) {
    const auto sized = [](const char16_t* name, const char* size) {
        return LinkJson(u"https://dl.example/"_s + QString::fromUtf16(name), size);
    };
    // A negative size would cancel out another in the free-space check; a sum past 64 bits
    // would wrap around.
    EXPECT_EQ(
        RaisedBy([&] {
            (void)Links({sized(u"a.cab", "12582912"), sized(u"b.cab", "-12582912")});
        }),
        uR"(EKapiInvalidKelvoResponse: File URL "https://dl.example/b.cab" has negative size -12582912)"_s);
    // kMax is 2^63 - 1, the largest 64-bit signed value, so adding even one byte to it cannot fit.
    const char* const kMax = "9223372036854775807";
    // In the third list, 2^62 plus 2^62 - 1 already reaches kMax, so the last single byte
    // overflows. The error names the link that tipped the sum, always b.cab here. In the second
    // list an unsized link in between does not stop the check.
    for (const auto& list :
         {std::vector{sized(u"a.cab", kMax), sized(u"b.cab", "2")},
          std::vector{sized(u"a.cab", kMax), LinkJson(u"https://dl.example/x.cab"_s), sized(u"b.cab", "1")},
          std::vector{sized(u"a.cab", "4611686018427387904"), sized(u"c.cab", "4611686018427387903"),
                      sized(u"b.cab", "1")}})
        EXPECT_EQ(RaisedBy([&] { (void)TKapiFileLinkList::Create(TJsonValue(list)); }),
                  u"EKapiInvalidKelvoResponse: Sizes of installation files add up to more than 64 bits with "
                  u"file URL \"https://dl.example/b.cab\""_s);
    // Up to the last byte that fits, the sizes are taken.
    EXPECT_EQ(Links({sized(u"a.cab", "9223372036854775806"), sized(u"b.cab", "1")})->TotalSize().Value(),
              std::numeric_limits<std::int64_t>::max());
    // A size of zero counts as known, so the total is zero rather than no value.
    EXPECT_EQ(Links({sized(u"a.cab", "0")})->TotalSize().Value(), 0);
}

TEST(TKapiFileLinkList, FindsLinksByFileNameIgnoringCase) {
    const YKapiFileLinkList links = Links(
        {LinkJson(u"https://dl.example/data.cab"_s), LinkJson(u"https://dl.example/bin/setup.exe?v=2"_s)});
    EXPECT_TRUE(links->ContainsLinkWithFileName(u"SETUP.EXE"));
    EXPECT_TRUE(links->ContainsLinkWithFileName(u"data.cab"));
    // Matching compares the whole decoded name only. A prefix or a name with its folder does not
    // match, and the query string is never part of the name.
    EXPECT_FALSE(links->ContainsLinkWithFileName(u"setup"));
    EXPECT_FALSE(links->ContainsLinkWithFileName(u"bin/setup.exe"));
    // LinkWithFileName returns the stored link, whose name keeps the spelling of the URL, not of
    // the search text.
    EXPECT_EQ(links->LinkWithFileName(u"Setup.exe")->FileName(), u"setup.exe"_s);

    // The server names its start file as the user sees it: the decoded name matches.
    const YKapiFileLinkList encoded = Links({LinkJson(u"https://dl.example/my%20setup.exe"_s)});
    const YKapiFileLink start = encoded->LinkWithFileName(u"MY SETUP.EXE");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->FileName(), u"my setup.exe"_s);
    // The raw encoded form is not found, since only decoded names are compared.
    EXPECT_FALSE(encoded->ContainsLinkWithFileName(u"my%20setup.exe"));
}

TEST(TKapiFileLinkList, ReadsLinkObjectsFrozenSoACopyIsTheListItself) {
    const YKapiFileLinkList links = Links({LinkJson(u"https://dl.example/a.cab"_s, "1")});
    // Create returns a frozen list, and copying a frozen list gives back the same object.
    EXPECT_TRUE(links->IsFrozen());
    EXPECT_EQ(CopyOf(links).get(), links.get());

    // A list made with PureNew is not frozen, so CopyOf makes a new list, yet it holds the same
    // link objects.
    const auto mutableLinks = PureNew<TKapiFileLinkList>();
    mutableLinks->Add(links->Item(0));
    const YKapiFileLinkList copy = CopyOf(mutableLinks);
    EXPECT_NE(copy.get(), mutableLinks.get());
    EXPECT_EQ(copy->Item(0).get(), links->Item(0).get()); // links are immutable and shared

    // One item that is not an object fails the whole list, even after a valid link.
    EXPECT_EQ(
        RaisedBy([] { (void)TKapiFileLinkList::Create(Json(R"([{"Url":"https://dl.example/a.cab"},5])")); }),
        u"EJsonReadingError: Object expected but number read"_s);
    // Null is refused rather than read as an empty list.
    EXPECT_EQ(RaisedBy([] { (void)TKapiFileLinkList::Create(Json("null")); }),
              u"EJsonReadingError: Array expected but null read"_s);
}

TEST(TKapiFileList, HoldsFilesWithPlainNamesOnly) {
    const auto files = PureNew<TKapiFileList>();
    // A name may contain spaces; the content is kept as the given bytes.
    files->Add(PureNew<TKapiFile>(u"Popis instalace.htm"_s, DataFromBytes(QByteArray("<html>"))));
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Item(0)->Name(), u"Popis instalace.htm"_s);
    EXPECT_EQ(files->Item(0)->Content()->Bytes(), QByteArray("<html>"));

    // An empty name, a dot entry or a name holding a slash fails an assertion instead of being
    // stored.
    for (const QString& name : {u""_s, u"."_s, u".."_s, u"a/b.exe"_s})
        EXPECT_THROW((void)PureNew<TKapiFile>(name, DataFromBytes(QByteArray())), EPureAssertionFailed)
            << name.toStdString();
    // Null content is refused even with a valid name.
    EXPECT_THROW((void)PureNew<TKapiFile>(u"a.exe"_s, nullptr), EPureAssertionFailed);
}

TEST(FolderDisplayName, IsTheLastNameOrTheRoot) {
    // Trailing slashes are dropped before the last name is taken. A path made only of slashes
    // shows as the root, and a bare name is returned unchanged.
    const struct {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {
        {u"/home/u/Install/Program/", u"Program"},
        {u"/home/u/Install/Program", u"Program"},
        {u"/data//", u"data"},
        {u"/", u"/"},
        {u"//", u"/"},
        {u"Program (1)", u"Program (1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderDisplayName(QString::fromUtf16(c.path)), QString::fromUtf16(c.name));
}
