/*
 * Tests the scalar wrappers TPureString and TPureInteger, the Opt optional value, and
 * TPureStringCursor. Each wrapper reserves a null marker value: Wrap turns it into an empty
 * handle, and unwrapping an empty handle gives the marker back. Equality and hashing follow a
 * compare mode. The cursor starts before the first character and keeps its position clamped to the
 * text.
 */
#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "Opt.h"
#include "TPureInteger.h"
#include "TPureString.h"
#include "TPureStringCursor.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(PureScalars, NullMarkersAreNotWrapped) {
    // The null marker round-trips through an empty handle, while the empty string is an ordinary
    // wrapped value.
    EXPECT_FALSE(TPureString::Wrap(u"{NULLstring}"_s));
    EXPECT_EQ(UnwrapString(YPureString()), u"{NULLstring}"_s);
    EXPECT_EQ(UnwrapString(TPureString::Wrap(u""_s)), u""_s);
    EXPECT_FALSE(TPureInteger::Wrap(-2147483648));
    EXPECT_EQ(UnwrapInteger(YPureInteger()), -2147483648);
    EXPECT_EQ(UnwrapInteger(TPureInteger::Wrap(0)), 0);

    // Constructing directly with the marker fails an assertion, whereas Wrap returns an empty
    // handle for it.
    try {
        (void)PureNew<TPureInteger>(-2147483648);
        FAIL() << "wrapping the null value must fail";
    } catch (const EPureAssertionFailed& error) {
        EXPECT_EQ(error.Message(), u"TPureInteger cannot wrap NULL value."_s);
    }
    try {
        (void)PureNew<TPureString>(u"{NULLstring}"_s);
        FAIL() << "wrapping the null marker must fail";
    } catch (const EPureAssertionFailed& error) {
        EXPECT_EQ(error.Message(), u"TPureString cannot wrap NULL value."_s);
    }
    // The unwrapping methods insist on their own type.
    QString text;
    // Unwrapped on a TPureInteger raises EPureError instead of converting it.
    EXPECT_THROW(TPureString::Unwrapped(TPureInteger::Wrap(1).get(), text), EPureError);
}

TEST(PureScalars, StringEqualityAndHashFollowTheCompareMode) {
    struct Case {
        QString first;
        QString second;
        bool equalSensitive;
        bool equalInsensitive;
    };
    const Case cases[] = {
        {u"Content-Type"_s, u"Content-Type"_s, true, true},
        {u"Content-Type"_s, u"content-TYPE"_s, false, true},
        {u"ŽLUŤOUČKÝ KŮŇ"_s, u"žluťoučký kůň"_s, false, true},
        {u"abc"_s, u"abcd"_s, false, false},
        {u""_s, u""_s, true, true},
        {u"a"_s, u"b"_s, false, false},
    };
    // Whenever two values are equal in a mode, their hashes in that mode match too, and every hash
    // is non-negative.
    for (const Case& c : cases) {
        const auto first = TPureString::Wrap(c.first);
        const auto second = TPureString::Wrap(c.second);
        EXPECT_EQ(first->IsEqual(second), c.equalSensitive) << c.first.toStdString();
        EXPECT_EQ(first->IsEqual(second.get(), cmCaseInsensitive), c.equalInsensitive)
            << c.first.toStdString();
        if (c.equalSensitive) {
            EXPECT_EQ(first->Hash(), second->Hash());
        }
        if (c.equalInsensitive) {
            EXPECT_EQ(first->Hash(cmCaseInsensitive), second->Hash(cmCaseInsensitive));
        }
        EXPECT_GE(first->Hash(), 0);
    }
    EXPECT_NE(TPureString::HashOf(u"Accept", cmCaseSensitive),
              TPureString::HashOf(u"accept", cmCaseSensitive));
    // Equality does not cross types: the string "1" is not the integer 1.
    EXPECT_FALSE(TPureString::Wrap(u"1"_s)->IsEqual(TPureInteger::Wrap(1)));

    EXPECT_TRUE(TPureInteger::Wrap(5)->IsEqual(TPureInteger::Wrap(5)));
    // An integer's hash is NormalizedHash of its value.
    EXPECT_EQ(TPureInteger::Wrap(-5)->Hash(), NormalizedHash(-5));
}

TEST(PureScalars, InfoAndCopy) {
    const auto text = TPureString::Wrap(u"a b"_s);
    // A string's Info is its text in quotes; an integer's Info is just its number.
    EXPECT_EQ(FormatWithObjects(u"%o", text), u"\"a b\""_s);
    EXPECT_EQ(FormatWithObjects(u"%o", TPureInteger::Wrap(-42)), u"-42"_s);
    // Immutable values are their own copies.
    EXPECT_EQ(CopyOf(text).get(), text.get());
}

TEST(PureScalars, OptionalValue) {
    Opt<std::int32_t> count;
    // An empty Opt compares equal to nullptr, Value raises EOptionalError, and ValueOr and ToText
    // give their fallbacks.
    EXPECT_FALSE(count.HasValue());
    EXPECT_TRUE(count == nullptr);
    try {
        (void)count.Value();
        FAIL() << "reading a missing value must fail";
    } catch (const EOptionalError& error) {
        EXPECT_EQ(ExceptionText(error), u"EOptionalError: Optional value not HasValue."_s);
    }
    EXPECT_EQ(count.ValueOr(7), 7);
    EXPECT_EQ(count.ToText([](int value) { return QString::number(value); }, u"nil"_s), u"nil"_s);

    // Zero is a real value, not the empty state.
    count = 0;
    EXPECT_TRUE(count != nullptr);
    EXPECT_EQ(count.Value(), 0);
    EXPECT_EQ(count.ToText([](int value) { return QString::number(value); }, u"nil"_s), u"0"_s);

    Opt<qint64> size = qint64(1) << 40;
    // The copy is independent, so clearing size leaves the copy holding 2^40.
    const Opt<qint64> copy = size;
    size = nullptr;
    EXPECT_FALSE(size.HasValue());
    EXPECT_EQ(copy.Value(), qint64(1) << 40);
    EXPECT_NE(copy, size);
}

TEST(PureScalars, CursorWalksTheText) {
    auto cursor = PureNew<TPureStringCursor>(u"ab"_s);
    // Position 0 is before the first character, where CurrentChar is null and NextChar is 'a'.
    // Position p then means character p: after two moves, position 2 is on 'b'.
    EXPECT_TRUE(cursor->Bof());
    EXPECT_EQ(cursor->CurrentChar(), QChar());
    EXPECT_EQ(cursor->NextChar(), u'a');
    EXPECT_EQ(cursor->InfoDetails(), u"Position=0, CurrentChar=\"\", AnalyzedString=\"ab\""_s);
    EXPECT_TRUE(cursor->MoveToNextChar());
    EXPECT_TRUE(cursor->MoveToNextChar());
    EXPECT_EQ(cursor->CurrentChar(), u'b');
    EXPECT_EQ(cursor->PreviousChar(), u'a');
    EXPECT_EQ(cursor->NextChar(), QChar());
    EXPECT_EQ(cursor->Info(), u"<TPureStringCursor: Position=2, CurrentChar=\"b\", AnalyzedString=\"ab\">"_s);
    // Moving past the last character returns false but still lands on Eof, position 3 for "ab".
    EXPECT_FALSE(cursor->MoveToNextChar());
    EXPECT_TRUE(cursor->Eof());
    // SetPosition clamps into 0 to length+1: 99 becomes 3 (Eof), and -5 becomes 0 (Bof).
    cursor->SetPosition(99);
    EXPECT_TRUE(cursor->Eof());
    EXPECT_EQ(cursor->Position(), 3);
    cursor->SetPosition(-5);
    EXPECT_TRUE(cursor->Bof());
    // Moving back from Bof fails and leaves the cursor where it was.
    EXPECT_FALSE(cursor->MoveOverChars(-1));
    EXPECT_TRUE(cursor->Bof());
}

TEST(PureScalars, CursorLooksAheadUnderItsCompareMode) {
    auto sensitive = PureNew<TPureStringCursor>(u"0x1F"_s);
    auto insensitive = PureNew<TPureStringCursor>(u"0x1F"_s, cmCaseInsensitive);
    // FollowingString returns at most that many characters starting after the current one: from
    // position 3 ('x'), a request for 5 gives the two left, "1F".
    EXPECT_EQ(sensitive->FollowingString(2), u"0x"_s); // from before the first character
    for (auto* cursor : {sensitive.get(), insensitive.get()})
        cursor->MoveOverChars(3);
    EXPECT_EQ(sensitive->FollowingString(5), u"1F"_s);
    EXPECT_TRUE(sensitive->FollowingStringIs(u"1F"));
    EXPECT_FALSE(sensitive->FollowingStringIs(u"1f"));
    // The compare mode applies to FollowingStringIs, and a string longer than what remains never
    // matches.
    EXPECT_TRUE(insensitive->FollowingStringIs(u"1f"));
    EXPECT_FALSE(insensitive->FollowingStringIs(u"1f0"));

    sensitive->MoveToNextChar();
    insensitive->MoveToNextChar();
    // On 'F' the lowercase set matches only under cmCaseInsensitive; on Eof the current character
    // is null, so it matches nothing.
    EXPECT_FALSE(sensitive->CurrentCharIsOneOf(u"abcdef"));
    EXPECT_TRUE(insensitive->CurrentCharIsOneOf(u"abcdef"));
    sensitive->MoveToNextChar();
    EXPECT_FALSE(sensitive->CurrentCharIsOneOf(u"F"));
}
