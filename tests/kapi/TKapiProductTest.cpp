/*
 * Checks reading a product from a server JSON object, including trimming, member order of errors
 * and a release-date adjustment tied to the license prefix. It also checks the folder name and
 * HTML installation page built from a product, the frozen product list and reading a company.
 * ProductJson supplies one valid product and lets a case replace or drop a single member, so each
 * case changes only what it checks. ProductNamed builds a product from values directly, with no
 * JSON and so no adjustment.
 */
#include "TKapiProduct.h"

#include "../support/QtPrinters.h"
#include "KapiTestSupport.h"
#include "TKapiCompany.h"
#include "TKapiProductList.h"

#include <string>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A valid product object with one member replaced (or removed when value is null).
TJsonValue ProductJson(const char* member = nullptr, const char* value = nullptr) {
    // Name and LicenseNumber carry surrounding spaces so that reading is seen to trim them.
    TJsonValue product =
        Json(R"({"Name":" Velmora Q/T + Plus ","Version":"2024.3.1","ReleaseDate":"2024-11-20",
        "LicenseNumber":" QVX-123 ","SubscriptionEndDate":"2025-12-31","SubscriptionValid":true})");
    if (member) {
        // value is parsed as JSON text, so a string value must include its own quotes, and "null"
        // sets an explicit null rather than removing the member.
        if (value)
            product[member] = Json(value);
        else
            product.erase(member);
    }
    return product;
}

YKapiProduct ProductNamed(const QString& name, const char* version = "2024.3.1") {
    // Passes a null release date, a fixed license number and a valid subscription, so only the
    // name and the version vary between products.
    return PureNew<TKapiProduct>(name, TPureVersion::Create(QString::fromUtf8(version)), nullptr, u"L-1"_s,
                                 QDate(2025, 1, 1), true);
}

} // namespace

TEST(TKapiProduct, ReadsEveryMemberTrimmed) {
    const YKapiProduct product = PureNew<TKapiProduct>(ProductJson());
    EXPECT_EQ(product->Name(), u"Velmora Q/T + Plus"_s);
    EXPECT_TRUE(product->Version()->IsEqual(TPureVersion::Create(2024, 3, 1)));
    EXPECT_EQ(product->ReleaseDate().Value(), QDate(2024, 11, 20));
    EXPECT_EQ(product->LicenseNumber(), u"QVX-123"_s);
    EXPECT_EQ(product->SubscriptionEndDate(), QDate(2025, 12, 31));
    EXPECT_TRUE(product->SubscriptionValid());

    // A missing ReleaseDate and an explicit null both leave it empty. SubscriptionEndDate, by
    // contrast, must be a real date.
    EXPECT_FALSE(PureNew<TKapiProduct>(ProductJson("ReleaseDate"))->ReleaseDate().HasValue());
    EXPECT_FALSE(PureNew<TKapiProduct>(ProductJson("ReleaseDate", "null"))->ReleaseDate().HasValue());
}

TEST(TKapiProduct, TheFirstBadMemberRaises) {
    // Each case breaks one member of an otherwise valid object and expects the exact error.
    // Version text that is a string but not a version fails in conversion, not in JSON reading.
    const struct {
        const char* member;
        const char* value; // null: the member is missing
        const char16_t* error;
    } cases[] = {
        {"Name", nullptr, uR"(EJsonReadingError: Pair with name "Name" is missing in object)"},
        {"Name", "5", u"EJsonReadingError: String expected but number read"},
        {"Name", R"(" ")", u"EJsonReadingError: String cannot be empty"},
        {"Version", nullptr, uR"(EJsonReadingError: Pair with name "Version" is missing in object)"},
        {"Version", "2024", u"EJsonReadingError: String expected but number read"},
        {"Version", R"("")", u"EJsonReadingError: String cannot be empty"},
        {"Version", R"("2024.x")",
         uR"(EPureConversionError: Text "2024.x" can not convert to TPureVersion.)"},
        {"ReleaseDate", R"("2024-1-05")",
         uR"(EJsonReadingError: Cannot convert "2024-1-05" to date in format "yyyy-mm-dd")"},
        {"ReleaseDate", "false",
         uR"(EJsonReadingError: Date string in format "yyyy-mm-dd" expected but false read)"},
        {"LicenseNumber", nullptr,
         uR"(EJsonReadingError: Pair with name "LicenseNumber" is missing in object)"},
        {"LicenseNumber", R"("")", u"EJsonReadingError: String cannot be empty"},
        {"SubscriptionEndDate", nullptr,
         uR"(EJsonReadingError: Pair with name "SubscriptionEndDate" is missing in object)"},
        {"SubscriptionEndDate", "null",
         uR"(EJsonReadingError: Date string in format "yyyy-mm-dd" expected but null read)"},
        {"SubscriptionValid", nullptr,
         uR"(EJsonReadingError: Pair with name "SubscriptionValid" is missing in object)"},
        {"SubscriptionValid", R"("true")", u"EJsonReadingError: Bool expected but string read"},
    };
    for (const auto& c : cases) {
        const TJsonValue json = ProductJson(c.member, c.value);
        EXPECT_EQ(RaisedBy([&] { (void)PureNew<TKapiProduct>(json); }), QString::fromUtf16(c.error))
            << c.member << " = " << (c.value ? c.value : "missing");
    }

    // Members are read in order, so with both missing the name is reported.
    TJsonValue neither = ProductJson("LicenseNumber");
    // With LicenseNumber already removed, dropping Name too shows that Name is read, and reported,
    // first.
    neither.erase("Name");
    EXPECT_EQ(RaisedBy([&] { (void)PureNew<TKapiProduct>(neither); }),
              uR"(EJsonReadingError: Pair with name "Name" is missing in object)"_s);
}

TEST(TKapiProduct, QvxLicencesMoveEarlyReleaseDatesToTheThirdOfMay) {
    // In these cases the date moves to 3 May 2025 only when the license starts with the upper-case
    // prefix. Its year must also be at most 2025 and its month before May. So 2024-03-01 moves,
    // while 2024-11-20, 2025-06-02 and 2026-01-10 stay.
    const struct {
        const char* licenseNumber;
        const char* releaseDate;
        QDate expected; // null: no release date
    } cases[] = {
        {"QVX-123", R"("2025-04-02")", QDate(2025, 5, 3)},
        {"QVX-123", R"("2025-06-02")", QDate(2025, 6, 2)},
        {"qvx-123", R"("2025-04-02")", QDate(2025, 4, 2)}, // the prefix is case-sensitive
        {"QVX-123", R"("2024-03-01")", QDate(2025, 5, 3)},
        {"QVX-123", R"("2024-11-20")", QDate(2024, 11, 20)}, // year and month are tested separately
        {"QVX-123", R"("2026-01-10")", QDate(2026, 1, 10)},
        {"QVX-123", "null", QDate()},
        {"XQVX-1", R"("2025-01-01")", QDate(2025, 1, 1)},
    };
    for (const auto& c : cases) {
        TJsonValue json = ProductJson("ReleaseDate", c.releaseDate);
        // Only the license number is replaced here, keeping the rest of the valid product.
        json["LicenseNumber"] = c.licenseNumber;
        const YKapiProduct product = PureNew<TKapiProduct>(json);
        // ValueOr(QDate()) turns a missing date into the null QDate that the expected column uses.
        EXPECT_EQ(product->ReleaseDate().ValueOr(QDate()), c.expected)
            << c.licenseNumber << " " << c.releaseDate;
    }

    // Products made from values are taken as they are.
    const auto made = PureNew<TKapiProduct>(u"P"_s, TPureVersion::Create(1, 0), QDate(2025, 4, 2), u"QVX-1"_s,
                                            QDate(2026, 1, 1), false);
    EXPECT_EQ(made->ReleaseDate().Value(), QDate(2025, 4, 2));
}

TEST(TKapiProduct, FolderNameIsAUsableNameWithTheVersion) {
    const QString longName = QString(300, u'x');
    const QString splitPair = QString(254, u'a') + u"😀"_s + u"bbb"_s; // cut at 255 would halve the emoji
    // Characters not allowed in file names become hyphens. Trailing dots, spaces and plus signs
    // go. The name is cut to 255 UTF-16 units, and only 254 when the cut would split the emoji's
    // surrogate pair. The version prints as first part, two digits and three digits. A fourth part
    // is dropped and missing parts become zeros, so 5 gives 5.00.000.
    const struct {
        QString name;
        const char* version;
        QString expected;
    } cases[] = {
        {u"Velmora Q/T + Plus"_s, "2024.3.1", u"Velmora-QT 2024.03.001"_s},
        {u"VELMORA - q/t Profi"_s, "2024.3.1.7", u"Velmora-QT Profi 2024.03.001"_s},
        {u"velmora-Q/T"_s, "5", u"Velmora-QT 5.00.000"_s},
        {u"Účetnictví . . "_s, "2024.3.1", u"Účetnictví 2024.03.001"_s},
        {u"A<b>:c\"d*e?f|g\\h/i\tj"_s, "1.2.3", u"A-b--c-d-e-f-g-h-i-j 1.02.003"_s},
        {u"Sklad ?"_s, "1", u"Sklad - 1.00.000"_s},
        {u"Mzdy+"_s, "1", u"Mzdy 1.00.000"_s},
        {longName, "1", QString(255, u'x') + u" 1.00.000"_s},
        {splitPair, "1", QString(254, u'a') + u" 1.00.000"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductNamed(c.name, c.version)->FolderName(), c.expected) << c.name.left(40).toStdString();
}

TEST(TKapiProduct, InstallationDescriptionIsTheWholePageInUtf8) {
    // The page is compared byte for byte, so CRLF line ends, indentation and the Czech text are
    // all fixed. The date prints as day.month.year without leading zeros, 3.5.2025, and the
    // version as 2025.01.007.
    const auto product = PureNew<TKapiProduct>(u"Velmora Účetnictví"_s, TPureVersion::Create(2025, 1, 7),
                                               QDate(2025, 5, 3), u"QVX-1234"_s, QDate(2026, 1, 1), true);
    const QByteArray expected =
        "<html>\r\n"
        "<head>\r\n"
        "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
        "    <meta http-equiv=\"Content-Language\" content=\"cs\" />\r\n"
        "    <style type=\"text/css\">\r\n"
        "    <!--\r\n"
        "        BODY {font-family: Segoe UI, Tahoma, Arial, Sans-Serif; line-height: 140%; font-size: 75%; "
        "margin-top: 25px; margin-left: 30px;}\r\n"
        "        P {margin-bottom: 10px; margin-top: 5px;}\r\n"
        "        H4 {font-size: 120%; font-weight: bold; margin-bottom: 10px}\r\n"
        "        .navigate {font-weight: bold;}\r\n"
        "    -->\r\n"
        "    </style>\r\n"
        "    <title>Popis instalace</title>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "    <h4>Velmora Účetnictví</h4>\r\n"
        "    <p>\r\n"
        "        Verze: <b>2025.01.007</b>&nbsp;(ze dne 3.5.2025)\r\n"
        "    </p>\r\n"
        "    <p>\r\n"
        "        Vlastník licence: <b>Stavby Novák s.r.o.</b><br/>\r\n"
        "        Licenční číslo: <b>QVX-1234</b>\r\n"
        "    </p>\r\n"
        "    <p>\r\n"
        "        Instalaci spustíte otevřením souboru <b>Setup.exe</b>\r\n"
        "    </p>\r\n"
        "</body>\r\n"
        "</html>\r\n";
    // The company name and the start file name come from the caller, not from the product.
    EXPECT_EQ(product->InstallationDescriptionHtml(u"Stavby Novák s.r.o."_s, u"Setup.exe"_s)->Bytes(),
              expected);
}

TEST(TKapiProduct, InstallationDescriptionEscapesEveryValue) {
    // With a null release date, the version line ends right after the non-breaking space with no
    // date in brackets.
    const auto product =
        PureNew<TKapiProduct>(u"Q&A <Test>"_s, TPureVersion::Create(1, 2, 3), nullptr,
                              u"Q-1<script>alert(document.domain)</script>&1"_s, QDate(2026, 1, 1), true);
    const QString page = QString::fromUtf8(
        product->InstallationDescriptionHtml(u"\"Firma\" & syn\r\nPraha"_s, u"x<y>.exe"_s)->Bytes());
    // Each value has &, <, > and double quotes escaped, and the company's CRLF becomes <br>. So
    // the script in the license number appears as plain text.
    for (
        const QString& line :
        {u"\r\n    <h4>Q&amp;A &lt;Test&gt;</h4>\r\n"_s, u"\r\n        Verze: <b>1.02.003</b>&nbsp;\r\n"_s,
         u"\r\n        Vlastník licence: <b>&quot;Firma&quot; &amp; syn<br>Praha</b><br/>\r\n"_s,
         u"\r\n        Licenční číslo: <b>Q-1&lt;script&gt;alert(document.domain)&lt;/script&gt;&amp;1</b>\r\n"_s,
         u"\r\n        Instalaci spustíte otevřením souboru <b>x&lt;y&gt;.exe</b>\r\n"_s})
        EXPECT_TRUE(page.contains(line)) << line.toStdString() << page.toStdString();
}

TEST(TKapiProductList, ReadsProductObjectsInOrderAndIsFrozen) {
    TJsonValue array = TJsonValue::array();
    array.push_back(ProductJson());
    TJsonValue second = ProductJson();
    second["Name"] = "Mzdy";
    array.push_back(second);

    // Items keep array order, and the list comes back frozen.
    const YKapiProductList products = TKapiProductList::Create(array);
    ASSERT_EQ(products->Count(), 2);
    EXPECT_EQ(products->Item(0)->Name(), u"Velmora Q/T + Plus"_s);
    EXPECT_EQ(products->Item(1)->Name(), u"Mzdy"_s);
    EXPECT_TRUE(products->IsFrozen());
    // An empty array gives an empty list rather than raising.
    EXPECT_EQ(TKapiProductList::Create(Json("[]"))->Count(), 0);

    // One string among the objects fails the whole list.
    array.push_back("Mzdy");
    EXPECT_EQ(RaisedBy([&] { (void)TKapiProductList::Create(array); }),
              u"EJsonReadingError: Object expected but string read"_s);
    // An object where an array is expected is refused, not read as a single product.
    EXPECT_EQ(RaisedBy([&] { (void)TKapiProductList::Create(Json("{}")); }),
              u"EJsonReadingError: Array expected but object read"_s);
}

TEST(TKapiCompany, ReadsNameAndRegistrationNumber) {
    // A null error marks a case that must read. Both values are trimmed. A blank Name is replaced
    // by Firma, while a blank IC stays empty. IC must still be present and a string.
    const struct {
        const char* json;
        const char16_t* name;
        const char16_t* ic;
        const char16_t* error;
    } cases[] = {
        {R"({"Name":" Stavby Novák s.r.o. ","IC":" 12345678 "})", u"Stavby Novák s.r.o.", u"12345678",
         nullptr},
        {R"({"Name":"  ","IC":""})", u"Firma", u"", nullptr},
        {R"({"IC":"1"})", nullptr, nullptr,
         uR"(EJsonReadingError: Pair with name "Name" is missing in object)"},
        {R"({"Name":"A"})", nullptr, nullptr,
         uR"(EJsonReadingError: Pair with name "IC" is missing in object)"},
        {R"({"Name":"A","IC":12345678})", nullptr, nullptr,
         u"EJsonReadingError: String expected but number read"},
        {R"({"Name":null,"IC":"1"})", nullptr, nullptr, u"EJsonReadingError: String expected but null read"},
    };
    for (const auto& c : cases) {
        const TJsonValue json = Json(c.json);
        YKapiCompany company;
        const QString error = RaisedBy([&] { company = PureNew<TKapiCompany>(json); });
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf16(c.error)) << c.json;
            continue;
        }
        ASSERT_TRUE(company) << error.toStdString();
        EXPECT_EQ(company->Name(), QString::fromUtf16(c.name));
        EXPECT_EQ(company->IC(), QString::fromUtf16(c.ic));
    }
}
