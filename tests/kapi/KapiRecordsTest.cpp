/*
 * Checks the small records of the session: the JSON members that client and authorization records
 * write, and the Info texts the records give for logs. Versions print each part with a minimum
 * width of one, two, three and four digits, padded with zeros and never cut.
 */
#include "../support/QtPrinters.h"
#include "KapiTestSupport.h"
#include "TKapiAuthorization.h"
#include "TKapiClient.h"
#include "TKapiCompany.h"
#include "TKapiFile.h"
#include "TKapiFileLink.h"
#include "TKapiProduct.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(KapiRecords, ClientAndAuthorizationWriteTheirMembersInOrder) {
    const auto client = PureNew<TKapiClient>(TPureVersion::Create(1, 1, 0, 630), clCZ);
    EXPECT_EQ(client->ToJson().dump(), R"({"Version":"1.01.000.0630","Language":"CZ"})");
    EXPECT_EQ(PureNew<TKapiClient>(TPureVersion::Create(12, 345, 6789, 12345), clSK)->ToJson().dump(),
              R"({"Version":"12.345.6789.12345","Language":"SK"})");

    // Credentials travel unchanged, blanks and all.
    const auto authorization = PureNew<TKapiAuthorization>(u" jan "_s, u""_s);
    EXPECT_EQ(authorization->ToJson().dump(), R"({"UserId":" jan ","Password":""})");
}

// The password is masked with one asterisk per character as counted in code points. An
// 11-character password gives 11 asterisks, and a string of letter, emoji and letter gives 3 even
// though the emoji takes two UTF-16 units.
TEST(KapiRecords, InfoTextsNeverShowThePassword) {
    const struct {
        QString userId;
        QString password;
        QString info;
    } cases[] = {
        {u"jan"_s, u"tajné heslo"_s, uR"(<TKapiAuthorization: UserId="jan", Password="***********">)"_s},
        {u"jan"_s, u""_s, uR"(<TKapiAuthorization: UserId="jan", Password="">)"_s},
        {u""_s, u"a😀b"_s, uR"(<TKapiAuthorization: UserId="", Password="***">)"_s},
    };
    for (const auto& c : cases) {
        const auto authorization = PureNew<TKapiAuthorization>(c.userId, c.password);
        // The %o placeholder formats the object as its Info text.
        EXPECT_EQ(FormatWithObjects(u"%o", authorization), c.info);
        // Masking touches only the text; the stored password is still the one given.
        EXPECT_EQ(authorization->Password(), c.password);
    }
}

TEST(KapiRecords, InfoTexts) {
    // The expected dates follow the current locale's short format, so the test holds on any
    // machine locale.
    const auto date = [](int year, int month, int day) {
        return QLocale().toString(QDate(year, month, day), QLocale::ShortFormat);
    };
    EXPECT_EQ(PureNew<TKapiClient>(TPureVersion::Create(1, 1, 0, 630), clSK)->Info(),
              u"<TKapiClient: Version=1.01.000.0630, Language=SK>"_s);
    EXPECT_EQ(PureNew<TKapiCompany>(Json(R"({"Name":"Novák & syn","IC":"123"})"))->Info(),
              uR"(<TKapiCompany: Name="Novák & syn", IC="123">)"_s);

    const auto product = PureNew<TKapiProduct>(u"Mzdy"_s, TPureVersion::Create(2024, 3, 1),
                                               QDate(2024, 11, 20), u"L-7"_s, QDate(2025, 12, 31), true);
    EXPECT_EQ(product->Info(),
              uR"(<TKapiProduct: Name="Mzdy", LicenseNumber="L-7", Version=2024.03.001, ReleaseDate=)"_s +
                  date(2024, 11, 20) + u", SubscriptionEndDate="_s + date(2025, 12, 31) +
                  u", SubscriptionValid=true>"_s);
    // A null release date is shown as nil rather than as an empty date.
    const auto undated = PureNew<TKapiProduct>(u"Mzdy"_s, TPureVersion::Create(1, 0), nullptr, u"L-7"_s,
                                               QDate(2025, 12, 31), false);
    EXPECT_TRUE(undated->Info().contains(u"ReleaseDate=nil, "_s));
    EXPECT_TRUE(undated->Info().endsWith(u"SubscriptionValid=false>"_s));

    // FileName is the last path segment of the URL without its query. A link with no Size member
    // shows Size as nil.
    EXPECT_EQ(
        PureNew<TKapiFileLink>(Json(R"({"Url":"https://dl.example/a/setup.exe?x=1","Size":42})"))->Info(),
        uR"(<TKapiFileLink: FileName="setup.exe", Size=42, Url="https://dl.example/a/setup.exe?x=1">)"_s);
    EXPECT_EQ(PureNew<TKapiFileLink>(Json(R"({"Url":"https://dl.example/a.cab"})"))->Info(),
              uR"(<TKapiFileLink: FileName="a.cab", Size=nil, Url="https://dl.example/a.cab">)"_s);

    const YPureData content = DataFromBytes(QByteArray("MZ"));
    // The file's Info embeds the Info of its data object unchanged.
    EXPECT_EQ(PureNew<TKapiFile>(u"setup.exe"_s, content)->Info(),
              uR"(<TKapiFile: Name="setup.exe", Content=)"_s + content->Info() + u">"_s);
}
