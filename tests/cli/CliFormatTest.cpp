/*
 * Tests how the command line formats what it prints, calling each formatting function directly
 * with hand-built products, companies and errors, so no network or process is involved. Server
 * HTML becomes plain terminal text, and friendly errors become a title, a body and an indented
 * details section. Product lists are printed as aligned columns and as JSON. Control and
 * bidirectional characters are masked on the terminal but escaped in JSON, download amounts follow
 * the default locale, and each error category maps to an exit code.
 */
#include "CliFormat.h"

#include "../support/QtPrinters.h"
#include "Pure.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a product straight from its fields; a null release date leaves the text column blank and
// becomes null in JSON, as the products test shows.
YKapiProduct Product(const QString& name, YPureVersion version, Opt<QDate> releaseDate,
                     const QString& licence, QDate end, bool valid) {
    return PureNew<TKapiProduct>(name, std::move(version), std::move(releaseDate), licence, end, valid);
}

// Parses a JSON literal into a company; its Name and IC keys are what the text header and the JSON
// Company object show.
YKapiCompany Company(const char* json) {
    return PureNew<TKapiCompany>(TJsonValue::parse(json));
}

} // namespace

// Tags are dropped and <br> becomes a line break. Named and numeric entities are decoded. A link
// shows its text followed by its target in parentheses, unless the two are equal. Runs of white
// space, CR and LF collapse to one blank, and a blank next to a line break is removed. An unknown
// entity or a lone < passes through unchanged. Decoding happens once, so &amp;lt; gives &lt; and
// not <.
TEST(CliFormat, HtmlBecomesPlainText) {
    const struct {
        QString html;
        QString text;
    } cases[] = {
        {u"<b>Titul</b><br>Vysvětlení"_s, u"Titul\nVysvětlení"_s},
        {u"První odstavec.<br><br>Druhý <b>tučně</b>."_s, u"První odstavec.\n\nDruhý tučně."_s},
        {u"A &amp; B &lt;x&gt; &quot;c&quot; &#269;&#x10D; &nbsp;|"_s, u"A & B <x> \"c\" čč \u00A0|"_s},
        {u"Klikněte na <a href=\"https://kelvo.example/upgrade\">www.velmora.example</a>."_s,
         u"Klikněte na www.velmora.example (https://kelvo.example/upgrade)."_s},
        {u"<a href='https://x.example/'>https://x.example/</a>"_s, u"https://x.example/"_s},
        {u"Program <font color=\"#0000A4\">Sklad &amp; Co</font> nemáte."_s, u"Program Sklad & Co nemáte."_s},
        {u"Řádek\r\n  zalomený\tv   HTML<br> další"_s, u"Řádek zalomený v HTML\ndalší"_s},
        {u"&bogus; a < b"_s, u"&bogus; a < b"_s},
        {u"&amp;lt;"_s, u"&lt;"_s},
    };
    // The HTML is attached to a failure so the failing case can be identified in the table.
    for (const auto& each : cases)
        EXPECT_EQ(PlainTextFromHtml(each.html), each.text) << each.html.toStdString();
}

TEST(CliFormat, FriendlyErrorShowsTitleSolutionAndDetails) {
    auto details = TPureStringList::CreateWithItems(
        {u"EJsonReadingError: \"ApiBaseUrl\" missing"_s, u"HTTP/1.1 200 OK\x1b[2J"_s});
    const auto error = PureNew<TKapiFriendlyError>(
        eiCommunicationError,
        u"Problém při komunikaci se systémem Velmora|Server Kelvo neodpověděl správně.<br><br>Zkuste to "
        u"<b>později</b>."_s,
        details);
    // The text before | is the title line, and the body's <br><br> gives a blank line. The details
    // heading follows a blank line, with each technical line indented by two spaces and ESC shown
    // as U+FFFD like any other control character.
    EXPECT_EQ(FriendlyErrorText(error), u"Problém při komunikaci se systémem Velmora\n"
                                        u"Server Kelvo neodpověděl správně.\n"
                                        u"\n"
                                        u"Zkuste to později.\n"
                                        u"\n"
                                        u"Podrobnosti pro odborníky:\n"
                                        u"  EJsonReadingError: \"ApiBaseUrl\" missing\n"
                                        u"  HTTP/1.1 200 OK\uFFFD[2J\n"_s);

    // Without technical lines there is no heading, as the dialog shows no details area.
    const auto plain =
        PureNew<TKapiFriendlyError>(eiAccessDenied, u"Titul|Text"_s, PureNew<TPureStringList>());
    EXPECT_EQ(FriendlyErrorText(plain), u"Titul\nText\n"_s);
}

TEST(CliFormat, ProductsInColumnsAndAsJson) {
    auto products = PureNew<TKapiProductList>();
    // Build 1234 is left out of the text column, so this version prints as 5.01.007: minor in two
    // digits, release in three.
    products->Add(Product(u"Velmora Sklad"_s, TPureVersion::Create(5, 1, 7, 1234), QDate(2025, 5, 3),
                          u"VS-1"_s, QDate(2026, 1, 31), true));
    products->Add(Product(u"Kniha\x1b]0;x\x07"_s, TPureVersion::Create(2024, 12, 100), nullptr, u"KJ-22"_s,
                          QDate(2024, 6, 30), false));
    const YKapiCompany company = Company(R"({"Name":"Horák s.r.o.","IC":"26194732"})");

    // Each column is padded to its widest entry plus two blanks. The names are 13 and 11
    // characters wide, so the second name gets four blanks. A missing release date fills its whole
    // column with blanks. The control characters in the second name are counted after being
    // replaced by U+FFFD.
    EXPECT_EQ(ProductsText(company, products),
              u"Horák s.r.o.\n"
              u"IČ: 26194732\n"
              u"\n"
              u"Velmora Sklad  5.01.007     3.5.2025  VS-1   předplatné do 31.1.2026\n"
              u"Kniha\uFFFD]0;x\uFFFD    2024.12.100            KJ-22  "
              u"předplatné skončilo 30.6.2024\n"_s);
    // With no products, the company header is followed directly by one sentence, without the blank
    // line and the table.
    EXPECT_EQ(ProductsText(company, PureNew<TKapiProductList>()),
              u"Horák s.r.o.\nIČ: 26194732\nHorák s.r.o. aktuálně nemá předplaceny žádné programy.\n"_s);

    EXPECT_EQ(JsonOutput(ProductsJson(company, products)).toStdString(), R"({
  "Company": {
    "Name": "Horák s.r.o.",
    "IC": "26194732"
  },
  "Products": [
    {
      "Name": "Velmora Sklad",
      "Version": "5.1.7.1234",
      "ReleaseDate": "2025-05-03",
      "LicenseNumber": "VS-1",
      "SubscriptionEndDate": "2026-01-31",
      "SubscriptionValid": true
    },
    {
      "Name": "Kniha\u001b]0;x\u0007",
      "Version": "2024.12.100.0",
      "ReleaseDate": null,
      "LicenseNumber": "KJ-22",
      "SubscriptionEndDate": "2024-06-30",
      "SubscriptionValid": false
    }
  ]
}
)");
}

// Bidirectional overrides, isolates and marks, the C1 controls U+009B and U+0085, and DEL each
// become U+FFFD in terminal text, while accented letters, dashes and symbols stay as they are.
TEST(CliFormat, ControlsThatCouldDisguiseTextAreNeitherShownNorEmittedRaw) {
    // A right-to-left override makes "Setup\u202Eexe.txt" look like "Setuptxt.exe".
    const QString hostile = u"Setup\u202Eexe.txt\u2066x\u2069\u200F\u061C|\u009B2J|\u007F|\u0085"_s;
    EXPECT_EQ(TerminalSafeText(hostile),
              u"Setup\uFFFDexe.txt\uFFFDx\uFFFD\uFFFD\uFFFD|\uFFFD2J|\uFFFD|\uFFFD"_s);
    EXPECT_EQ(TerminalSafeText(u"Účetnictví – 2025 ✓"_s), u"Účetnictví – 2025 ✓"_s);

    nlohmann::ordered_json json;
    json["Name"] = hostile.toStdString();
    json["Plain"] = "Účetnictví\t\x1b";
    EXPECT_EQ(JsonOutput(json).toStdString(),
              "{\n"
              "  \"Name\": \"Setup\\u202eexe.txt\\u2066x\\u2069\\u200f\\u061c|\\u009b2J|\\u007f|\\u0085\",\n"
              "  \"Plain\": \"Účetnictví\\t\\u001b\"\n"
              "}\n");
    // Parsing the output gives back the original string exactly.
    EXPECT_EQ(nlohmann::ordered_json::parse(JsonOutput(json).toStdString())["Name"], hostile.toStdString());
}

// Amounts are bytes divided by one million with one decimal, in the default QLocale. For example,
// 1234567 gives 1,2 in Czech, and 1234567890 gives 1 234,6 with a no-break space between groups.
// DownloadProgressText takes the total first and the amount done second. A zero total shows the
// amount done alone, and zero done shows 0,0 before the total.
TEST(CliFormat, AmountsInMillionsWithTheUsersNumberFormat) {
    // The default locale is process-wide, so it is saved here and restored at the end, leaving
    // later tests the format they expect.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    EXPECT_EQ(DownloadAmountText(1234567), u"1,2"_s);
    EXPECT_EQ(DownloadAmountText(1234567890), u"1\u00A0234,6"_s);
    EXPECT_EQ(DownloadProgressText(0, 1234567), u"1,2 MB"_s);
    EXPECT_EQ(DownloadProgressText(1234567890, 0), u"0,0 / 1\u00A0234,6 MB"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DownloadProgressText(45400000, 12345678), u"12.3 / 45.4 MB"_s);
    QLocale::setDefault(saved);
}

// The program tests check the same codes end to end: 3 access denied, 4 proxy login, 5 service or
// download unavailable, 6 communication, 7 saving.
TEST(CliFormat, ExitCodesFollowTheErrorCategory) {
    EXPECT_EQ(ExitCodeFor(eiAccessDenied), 3);
    EXPECT_EQ(ExitCodeFor(eiProxyAuthorizationError), 4);
    EXPECT_EQ(ExitCodeFor(eiServiceUnavailable), 5);
    EXPECT_EQ(ExitCodeFor(eiDownloadUnavailable), 5);
    EXPECT_EQ(ExitCodeFor(eiCommunicationError), 6);
    EXPECT_EQ(ExitCodeFor(eiSaveFilesError), 7);
}
