/*
 * Checks the JSON helpers of KapiJson on nlohmann JSON values. Each reader either returns a value
 * or raises an EJsonReadingError, and the text RaisedBy builds from that error must match exactly.
 * The table test runs every reader over parsed text and compares either the result or the error
 * with one expected string, so results and failures share one column. The other tests cover
 * finding object members by exact name, checking array indexes against both bounds, keeping the
 * order of added members, and the assertion raised when a name is added twice.
 */
#include "KapiJson.h"

#include "../support/QtPrinters.h"
#include "KapiTestSupport.h"

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each routine as a text-producing reader, so one table covers results and errors alike.
using TReader = std::function<QString(const TJsonValue&)>;

const TReader kTypeName = [](const TJsonValue& v) { return JsonTypeName(v); };
const TReader kObject = [](const TJsonValue& v) { return QString::fromStdString(JsonAsObject(v).dump()); };
const TReader kArray = [](const TJsonValue& v) { return QString::fromStdString(JsonAsArray(v).dump()); };
// The four string readers differ in two flags. The first keeps leading and trailing blanks, and
// the second raises on an empty result. Trimming comes before the emptiness check, so blanks and a
// tab fail when required but pass as "  " once blanks are kept.
const TReader kString = [](const TJsonValue& v) { return JsonAsString(v, false, false); };
const TReader kStringRequired = [](const TJsonValue& v) { return JsonAsString(v, false, true); };
const TReader kStringKeepBlanks = [](const TJsonValue& v) { return JsonAsString(v, true, false); };
const TReader kStringKeepBlanksRequired = [](const TJsonValue& v) { return JsonAsString(v, true, true); };
// Booleans map to fixed words so this reader fits the text-returning table like the others.
const TReader kBoolean = [](const TJsonValue& v) { return JsonAsBoolean(v) ? u"yes"_s : u"no"_s; };
const TReader kInteger = [](const TJsonValue& v) { return QString::number(JsonAsInteger(v)); };
// The result is printed in ISO form, so a date read correctly gives back its input text once any
// spaces are gone.
const TReader kDate = [](const TJsonValue& v) { return JsonAsDate(v).toString(Qt::ISODate); };

} // namespace

TEST(KapiJson, ReadsValuesOrRaisesWithTheExactText) {
    // The integer rows pin the accepted range to that of a 32-bit signed value. 2147483647 and
    // -2147483648 read, and one past either end fails, as do 1.5 and 18446744073709551615. The
    // date rows need four, two and two digits after spaces are stripped. A one-digit month,
    // slashes, a sign, a time part, year zero or a day the calendar lacks all fail, with the input
    // quoted in the message.
    const struct {
        const char* json;
        // A reference to one of the namespace-level readers, which outlive the table.
        const TReader& reader;
        const char16_t* expected; // the result, or the error as the session reports it
    } cases[] = {
        {R"({"a":1})", kTypeName, u"object"},
        {"[]", kTypeName, u"array"},
        {R"("x")", kTypeName, u"string"},
        {"-1.5", kTypeName, u"number"},
        {"true", kTypeName, u"true"},
        {"false", kTypeName, u"false"},
        {"null", kTypeName, u"null"},

        {R"({"a":1})", kObject, uR"({"a":1})"},
        {"[1]", kObject, u"EJsonReadingError: Object expected but array read"},
        {"null", kObject, u"EJsonReadingError: Object expected but null read"},
        {"[1]", kArray, u"[1]"},
        {R"({"a":1})", kArray, u"EJsonReadingError: Array expected but object read"},
        {"false", kArray, u"EJsonReadingError: Array expected but false read"},

        {R"("  Jan Novák \t")", kString, u"Jan Novák"},
        {R"("  Jan Novák \t")", kStringKeepBlanks, u"  Jan Novák \t"},
        {R"(" \t ")", kString, u""},
        {R"(" \t ")", kStringRequired, u"EJsonReadingError: String cannot be empty"},
        {R"("")", kStringKeepBlanksRequired, u"EJsonReadingError: String cannot be empty"},
        {R"("  ")", kStringKeepBlanksRequired, u"  "},
        {"5", kString, u"EJsonReadingError: String expected but number read"},
        {"true", kString, u"EJsonReadingError: String expected but true read"},
        {"null", kStringRequired, u"EJsonReadingError: String expected but null read"},

        {"true", kBoolean, u"yes"},
        {"false", kBoolean, u"no"},
        {R"("true")", kBoolean, u"EJsonReadingError: Bool expected but string read"},
        {"1", kBoolean, u"EJsonReadingError: Bool expected but number read"},

        {"2147483647", kInteger, u"2147483647"},
        {"-2147483648", kInteger, u"-2147483648"},
        {"0", kInteger, u"0"},
        {R"("5")", kInteger, u"EJsonReadingError: Int expected but string read"},
        {"null", kInteger, u"EJsonReadingError: Int expected but null read"},
        {"2147483648", kInteger, u"EJsonReadingError: Cannot convert number 2147483648 to pascal integer"},
        {"-2147483649", kInteger, u"EJsonReadingError: Cannot convert number -2147483649 to pascal integer"},
        {"1.5", kInteger, u"EJsonReadingError: Cannot convert number 1.5 to pascal integer"},
        {"18446744073709551615", kInteger,
         u"EJsonReadingError: Cannot convert number 18446744073709551615 to pascal integer"},

        {R"("2024-01-05")", kDate, u"2024-01-05"},
        {R"("2024 - 01 - 05")", kDate, u"2024-01-05"}, // spaces are removed first
        {R"("2024-02-29")", kDate, u"2024-02-29"},
        {R"("2024-02-30")", kDate,
         uR"(EJsonReadingError: Cannot convert "2024-02-30" to date in format "yyyy-mm-dd")"},
        {R"("2023-02-29")", kDate,
         uR"(EJsonReadingError: Cannot convert "2023-02-29" to date in format "yyyy-mm-dd")"},
        {R"("2024-1-05")", kDate,
         uR"(EJsonReadingError: Cannot convert "2024-1-05" to date in format "yyyy-mm-dd")"},
        {R"("2024/01/05")", kDate,
         uR"(EJsonReadingError: Cannot convert "2024/01/05" to date in format "yyyy-mm-dd")"},
        {R"("0000-01-01")", kDate,
         uR"(EJsonReadingError: Cannot convert "0000-01-01" to date in format "yyyy-mm-dd")"},
        {R"("2024-+1-05")", kDate,
         uR"(EJsonReadingError: Cannot convert "2024-+1-05" to date in format "yyyy-mm-dd")"},
        {R"("2024-01-05T10:00")", kDate,
         uR"(EJsonReadingError: Cannot convert "2024-01-05T10:00" to date in format "yyyy-mm-dd")"},
        {R"("")", kDate, uR"(EJsonReadingError: Cannot convert "" to date in format "yyyy-mm-dd")"},
        {"20240105", kDate,
         uR"(EJsonReadingError: Date string in format "yyyy-mm-dd" expected but number read)"},
        {"null", kDate, uR"(EJsonReadingError: Date string in format "yyyy-mm-dd" expected but null read)"},
    };
    // Parsing happens outside RaisedBy, so only the reader's own failure is caught. The captured
    // result counts only when no error text came back.
    for (const auto& c : cases) {
        const TJsonValue value = Json(c.json);
        QString result;
        const QString error = RaisedBy([&] { result = c.reader(value); });
        // Streaming the JSON text names the failing row, since one body covers every case.
        EXPECT_EQ(error.isEmpty() ? result : error, QString::fromUtf16(c.expected)) << c.json;
    }
}

TEST(KapiJson, FindsAndGetsMembers) {
    const TJsonValue object = Json(R"({"Size":null,"Name":"a"})");
    const TJsonValue* size = FindJsonValue(object, u"Size");
    ASSERT_NE(size, nullptr); // a member holding null is present
    EXPECT_TRUE(size->is_null());
    EXPECT_EQ(FindJsonValue(object, u"Missing"), nullptr);
    EXPECT_EQ(FindJsonValue(object, u"name"), nullptr); // names are case-sensitive
    EXPECT_EQ(JsonAsString(GetJsonValue(object, u"Name"), false, false), u"a"_s);
    // Unlike FindJsonValue, GetJsonValue raises when the name is absent, with the name quoted in
    // the message.
    EXPECT_EQ(RaisedBy([&] { (void)GetJsonValue(object, u"Products"); }),
              uR"(EJsonReadingError: Pair with name "Products" is missing in object)"_s);
}

TEST(KapiJson, ArrayItemsAreCheckedAgainstBothBounds) {
    const TJsonValue array = Json(R"(["a","b"])");
    EXPECT_EQ(JsonAsString(JsonArrayItem(array, 1), false, false), u"b"_s);
    // Both -1 and 2, which equals the size, are refused, and an empty array refuses even index 0.
    EXPECT_EQ(RaisedBy([&] { (void)JsonArrayItem(array, -1); }),
              u"EJsonReadingError: Array index -1 out of bounds"_s);
    EXPECT_EQ(RaisedBy([&] { (void)JsonArrayItem(array, 2); }),
              u"EJsonReadingError: Array index 2 out of bounds"_s);
    EXPECT_EQ(RaisedBy([&] { (void)JsonArrayItem(Json("[]"), 0); }),
              u"EJsonReadingError: Array index 0 out of bounds"_s);
}

TEST(KapiJson, AddedMembersKeepTheirOrder) {
    TJsonValue root = TJsonValue::object();
    AddJsonString(root, u"Zeta", u"Žluťoučký kůň");
    // AddJsonObject returns a reference to the new inner object, so Count lands inside Alpha
    // rather than in root.
    TJsonValue& inner = AddJsonObject(root, u"Alpha");
    AddJsonInteger(inner, u"Count", -7);
    AddJsonValue(root, u"Middle", Json("[1,true,null]"));
    // Indent -1 writes one line, and ensure_ascii false keeps the non-ASCII text unescaped. Keys
    // must come out as added, Zeta before Alpha, so the value type has to keep insertion order.
    EXPECT_EQ(root.dump(-1, ' ', false),
              R"({"Zeta":"Žluťoučký kůň","Alpha":{"Count":-7},"Middle":[1,true,null]})");
}

TEST(KapiJson, AddingAMemberTwiceIsAProgrammingError) {
    TJsonValue root = TJsonValue::object();
    AddJsonString(root, u"Version", u"1");
    // The duplicate raises EPureAssertionFailed rather than a reading error, and only part of its
    // message is checked. FAIL is reached only when nothing was raised.
    try {
        AddJsonInteger(root, u"Version", 2);
        FAIL() << "must raise";
    } catch (const EPureAssertionFailed& error) {
        EXPECT_TRUE(error.Message().contains(uR"(Pair with name "Version" already exists)"_s))
            << error.what();
    }
    EXPECT_EQ(root.dump(), R"({"Version":"1"})"); // the first value stays
}
