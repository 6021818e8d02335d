/*
 * Tests TPureVersion, a version of four integer components (major, minor, release and build)
 * reached through YPureVersion handles. It is built either from numbers or by parsing text split
 * at a set of separator characters. The tests cover which texts parse and what a failed parse
 * raises. They also check how Info and printf-style formats print the components, how comparisons
 * stop at a chosen component, and that versions compare, hash and copy as values.
 */
#include "TPureVersion.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"

#include <array>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Components missing from the text read as zero, and blanks around an item are accepted. Signs are
// allowed, while hexadecimal and 2147483648, one past the int maximum, make the text invalid.
TEST(TPureVersion, ParsesTextAtSeparators) {
    const struct {
        const char16_t* text;
        const char16_t* separators;
        bool valid;
        std::array<int, 4> components;
    } cases[] = {
        {u"1.2.3.4", u".", true, {1, 2, 3, 4}},
        {u"3.10", u".", true, {3, 10, 0, 0}},
        {u"1. 2 .3", u".", true, {1, 2, 3, 0}},
        {u"\t7\r\n", u".", true, {7, 0, 0, 0}},
        {u"1.2.3.4.x", u".", true, {1, 2, 3, 4}}, // items after the fourth are ignored
        {u"5-1_2", u"-_", true, {5, 1, 2, 0}},
        {u"-1.+2", u".", true, {-1, 2, 0, 0}},
        {u"1.x", u".", false, {}},
        {u"", u".", false, {}},
        {u"1..3", u".", false, {}}, // two adjacent separators give an empty item
        {u"1.2.", u".", false, {}},
        {u"0x10", u".", false, {}},
        {u"2147483648", u".", false, {}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const YPureVersion version =
            TPureVersion::TryCreateFromString(text, QString::fromUtf16(c.separators));
        // ASSERT ends the test at the first case whose validity differs, and the streamed text
        // names that case.
        ASSERT_EQ(bool(version), c.valid) << text.toStdString();
        if (version) {
            // The four components are read in major, minor, release, build order so that one array
            // comparison checks them all.
            EXPECT_EQ((std::array<int, 4>{version->Components(vcMajor), version->Components(vcMinor),
                                          version->Components(vcRelease), version->Components(vcBuild)}),
                      c.components)
                << text.toStdString();
        }
    }
}

// Where TryCreateFromString returns an empty handle, Create from text throws EPureConversionError,
// and its message quotes the text.
TEST(TPureVersion, FailedParsingRaisesTheConversionError) {
    try {
        (void)TPureVersion::Create(u"1.x", u".");
        // This line is reached only if Create returned instead of throwing.
        FAIL() << "must raise";
    } catch (const EPureConversionError& error) {
        EXPECT_EQ(error.Message(), u"Text \"1.x\" can not convert to TPureVersion."_s);
    }
}

// Minor, release and build are padded to at least 2, 3 and 4 digits; 123 keeps all three. Release
// and build are printed only when build or release is nonzero. For example, {1, 2, 0, 4} still
// prints release as 000.
TEST(TPureVersion, InfoShowsOnlyTheComponentsThatMatter) {
    const struct {
        std::array<int, 4> components;
        const char16_t* info;
    } cases[] = {
        {{1, 2, 0, 0}, u"1.02"},    {{1, 2, 3, 0}, u"1.02.003"},        {{1, 2, 0, 4}, u"1.02.000.0004"},
        {{2, 0, 0, 0}, u"2.00"},    {{2, 0, 0, 7}, u"2.00.000.0007"},   {{10, 12, 0, 0}, u"10.12"},
        {{1, 123, 0, 0}, u"1.123"}, {{1, 1, 0, 630}, u"1.01.000.0630"},
    };
    for (const auto& c : cases) {
        const auto [major, minor, release, build] = c.components;
        const YPureVersion version = TPureVersion::Create(major, minor, release, build);
        EXPECT_EQ(version->Info(), QString::fromUtf16(c.info));
        EXPECT_EQ(FormatWithObjects(u"%o", version), QString::fromUtf16(c.info));
    }
    // The format takes the components in order, so with three conversions the build 1234 is never
    // printed.
    EXPECT_EQ(TPureVersion::Create(5, 1, 7, 1234)->ToStringWithFormat(u"%d.%.2d.%.3d"), u"5.01.007"_s);
    EXPECT_EQ(TPureVersion::Create(1, 1, 0, 630)->ToStringWithFormat(u"%d.%.2d.%.3d.%.4d"),
              u"1.01.000.0630"_s);
}

// The component argument sets how far a comparison looks. At vcMinor, 1.2 equals 1.2.5; at
// vcRelease, 0 < 5 decides.
TEST(TPureVersion, ComparesUpToTheResolution) {
    const YPureVersion v12 = TPureVersion::Create(u"1.2");
    const YPureVersion v125 = TPureVersion::Create(u"1.2.5");
    EXPECT_TRUE(v12->IsEqual(v125, vcMinor));
    EXPECT_FALSE(v12->IsLessThan(v125, vcMinor));
    EXPECT_TRUE(v12->IsGreaterOrEqual(v125, vcMinor));
    EXPECT_FALSE(v12->IsEqual(v125, vcRelease));
    EXPECT_TRUE(v12->IsLessThan(v125, vcRelease));
    EXPECT_TRUE(v12->IsLessOrEqual(v125, vcRelease));
    EXPECT_FALSE(v12->IsGreaterOrEqual(v125, vcRelease));
    EXPECT_TRUE(v125->IsGreaterThan(v12, vcBuild));
    EXPECT_TRUE(v125->IsNewerThan(v12, vcRelease));
    EXPECT_TRUE(v12->IsOlderOrEqual(v125, vcBuild));

    // The first differing component decides, whatever follows it.
    const YPureVersion v2 = TPureVersion::Create(2, 0);
    const YPureVersion v1_99 = TPureVersion::Create(1, 99, 999, 9999);
    // The major 2 > 1 decides, even though every later component of 1.99.999.9999 is larger.
    EXPECT_TRUE(v2->IsGreaterThan(v1_99, vcBuild));
    EXPECT_TRUE(v2->IsGreaterThan(v1_99, vcMajor));
    EXPECT_TRUE(TPureVersion::Create(1, 2, 3, 4)->IsLessThan(TPureVersion::Create(1, 2, 3, 5), vcBuild));

    // A default handle holds no version. Each comparison with it is false, including IsLessOrEqual
    // and IsGreaterOrEqual, so these are not complements of each other here.
    const YPureVersion none;
    EXPECT_FALSE(v12->IsEqual(none, vcBuild));
    EXPECT_FALSE(v12->IsLessThan(none, vcBuild));
    EXPECT_FALSE(v12->IsLessOrEqual(none, vcBuild));
    EXPECT_FALSE(v12->IsGreaterThan(none, vcBuild));
    EXPECT_FALSE(v12->IsGreaterOrEqual(none, vcBuild));
}

TEST(TPureVersion, IsAValueAndItsOwnCopy) {
    const YPureVersion a = TPureVersion::Create(1, 2, 3, 4);
    const YPureVersion b = TPureVersion::Create(u"1.2.3.4");
    // The version built from numbers and the one parsed from text must be equal and share one
    // Hash.
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(ObjectsAreEqual(a, b));
    EXPECT_EQ(a->Hash(), b->Hash());
    EXPECT_FALSE(a->IsEqual(TPureVersion::Create(1, 2, 3, 5)));
    // Comparing with an object that is not a version gives false rather than an error.
    EXPECT_FALSE(a->IsEqual(PureNew<TPureObject>()));
    EXPECT_EQ(CopyOf(a), a); // immutable: the copy is the object itself
    // ReleaseNumber returns the third component.
    EXPECT_EQ(a->ReleaseNumber(), 3);
}
