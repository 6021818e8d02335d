/*
 * Tests the string, path and temporary-file helpers from Pure.h with Google Test. Most tests are
 * tables: a local struct array holds inputs and expected results, a loop checks every row, and the
 * row's input is streamed into the failure message. File-system tests work inside a QTemporaryDir.
 * ScopedEnvironment points XDG_DATA_HOME, XDG_CONFIG_HOME or TMPDIR at that folder for the test
 * and restores the variable afterwards. The unique-name tests pass a ListedNumbers source to the
 * PureDetail variants, so the numbers drawn are known and can be made to collide with names that
 * already exist.
 */
#include "Pure.h"

#include "../support/QtPrinters.h"

#include <optional>
#include <sys/stat.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    // The old value is saved before qputenv so the destructor can tell an unset variable from one
    // set to an empty string. The new value is encoded with the file-name encoding because callers
    // pass paths.
    ScopedEnvironment(const char* name, const QString& value)
        : fName(name) {
        if (qEnvironmentVariableIsSet(name))
            fPrevious = qgetenv(name);
        qputenv(name, QFile::encodeName(value));
    }
    // A saved value is put back; otherwise the variable is removed rather than left set to an
    // empty string.
    ~ScopedEnvironment() {
        if (fPrevious)
            qputenv(fName, *fPrevious);
        else
            qunsetenv(fName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. Every use in this file passes
    // a string literal.
    const char* fName;
    // Empty when the variable was not set before construction.
    std::optional<QByteArray> fPrevious;
};

// Uses lstat rather than stat, so a symbolic link reports its own mode. The mask keeps the
// permission, setuid, setgid and sticky bits. A path that cannot be examined gives -1, which never
// equals an expected mode such as 0600.
int PermissionsOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// Returns the marker "<missing>" instead of failing when the file cannot be opened, so a
// comparison shows a readable value.
QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Because a gtest ASSERT needs a void function, a failed open ends only this helper, not the
// calling test.
void CreateFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A number source that hands out the given numbers in turn and counts the draws.
struct ListedNumbers {
    // Handed out in order and repeated from the start once used up, so a one-element list gives
    // the same number on every draw.
    std::vector<std::uint32_t> numbers;
    // Counts every call, so a test can check that the code under test drew more than once.
    int draws = 0;
    // The lambda captures this, so the ListedNumbers object must outlive the returned source.
    // Example: {42, 43, 10'000'044} yields 42, 43, 10000044 and then 42 again.
    PureDetail::TPureNumberSource Source() {
        return [this] { return numbers[std::size_t(draws++) % numbers.size()]; };
    }
};

} // namespace

// Only a CR LF pair becomes <br>; a lone CR or a lone LF is kept. In "\r\r\n\n" the first CR is
// lone, the following CR LF pair turns into <br>, and the last LF stays. "&amp;" is escaped a
// second time, so the input is treated as plain text, not as HTML.
TEST(TextToHtml, EscapesMarkupAndJoinsOnlyCrLfLines) {
    const struct {
        const char16_t* text;
        const char16_t* html;
    } cases[] = {
        {u"a\"b&c<d>e", u"a&quot;b&amp;c&lt;d&gt;e"},
        {u"one\r\ntwo", u"one<br>two"},
        {u"one\ntwo", u"one\ntwo"},
        {u"one\rtwo", u"one\rtwo"},
        {u"\r\r\n\n", u"\r<br>\n"},
        {u"&amp;", u"&amp;amp;"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToHtml(QString::fromUtf16(c.text)), QString::fromUtf16(c.html));
}

// The name is escaped before it is wrapped, so a "<" in it cannot close or open a tag inside the
// font element.
TEST(HighlightedHtml, KeepsTheNameEscapedInsideTheColour) {
    EXPECT_EQ(HighlightedHtml(u"a<b & \"c\""),
              u"<font color=\"#0000A4\">a&lt;b &amp; &quot;c&quot;</font>"_s);
}

// The index is 1-based; 0 or an index past the last item gives an empty string. An empty text has
// 0 items, while ";" has 2 empty ones. In "a;\"b;c\";d" with no quote characters, all three
// semicolons split, giving 4 items whose second is "\"b". With '"' as the quote, the middle
// semicolon is quoted, giving 3 items whose second is "b;c". keepQuotes keeps the quotes in that
// item.
TEST(CountItems, CountsAndExtractsItemsOutsideQuotes) {
    const struct {
        const char16_t* text;
        const char16_t* separators;
        const char16_t* quotes;
        int count;
        int index;
        bool keepQuotes;
        const char16_t* item;
    } cases[] = {
        {u"", u";", u"", 0, 1, false, u""},
        {u";", u";", u"", 2, 2, false, u""},
        {u"a;b", u";", u"", 2, 3, false, u""},
        {u"a;b", u";", u"", 2, 0, false, u""},
        {u"a,b;c", u";,", u"", 3, 3, false, u"c"},
        {u"a;\"b;c\";d", u";", u"", 4, 2, false, u"\"b"},
        {u"a;\"b;c\";d", u";", u"\"", 3, 2, false, u"b;c"},
        {u"a;\"b;c\";d", u";", u"\"", 3, 2, true, u"\"b;c\""},
        {u"a;'x'y;'z", u";", u"'", 3, 3, false, u"z"}, // an unclosed quote runs to the end
        {u" a ; b ", u";", u"", 2, 2, false, u" b "},  // no trimming
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString separators = QString::fromUtf16(c.separators);
        const QString quotes = QString::fromUtf16(c.quotes);
        EXPECT_EQ(CountItems(text, separators, quotes), c.count) << text.toStdString();
        EXPECT_EQ(ExtractItem(text, separators, c.index, quotes, c.keepQuotes), QString::fromUtf16(c.item))
            << text.toStdString() << " item " << c.index;
    }
}

// JoinTexts adds the separator only when both sides are non-empty. AppendFormatted formats its
// printf-style arguments first and then joins the result the same way, so an empty start gives
// just "3 files".
TEST(JoinTexts, UsesTheSeparatorOnlyBetweenTwoTexts) {
    EXPECT_EQ(JoinTexts(u"", u", ", u"b"), u"b"_s);
    EXPECT_EQ(JoinTexts(u"a", u", ", u""), u"a"_s);
    EXPECT_EQ(JoinTexts(u"a", u", ", u"b"), u"a, b"_s);
    EXPECT_EQ(AppendFormatted(u"", u"; ", u"%d files", 3), u"3 files"_s);
    EXPECT_EQ(AppendFormatted(u"Done", u"; ", u"%d files in %s", 3, u"/tmp"_s), u"Done; 3 files in /tmp"_s);
}

// Positions are 1-based and 0 means not found. "CD" in "abcdcd" is found at 3, the first match
// ignoring case. An empty needle is never found. The last argument of ContainsChars chooses
// between needing every listed character (true) and any one of them (false).
TEST(TextHelpers, KeepPositionsAndCases) {
    EXPECT_EQ(Trimmed(u"\t a b \r\n"), u"a b"_s);
    EXPECT_EQ(TextFrom(u"abcdef", 3), u"cdef"_s); // positions count from 1
    EXPECT_EQ(TextFrom(u"abcdef", 7), u""_s);
    EXPECT_EQ(PosIgnoreCase(u"CD", u"abcdcd"), 3);
    EXPECT_EQ(PosIgnoreCase(u"x", u"abc"), 0);
    EXPECT_EQ(PosIgnoreCase(u"", u"abc"), 0);
    EXPECT_FALSE(ContainsText(u"abc", u""));
    EXPECT_TRUE(StartsWithTextIgnoreCase(u"HTTPS://host", u"https:"));
    EXPECT_FALSE(StartsWithText(u"HTTPS://host", u"https:"));
    EXPECT_EQ(WithoutPrefix(u"ab", u"abc"), u"c"_s);
    EXPECT_EQ(WithoutPrefix(u"AB", u"abc"), u"abc"_s);
    EXPECT_EQ(WithoutSuffix(u".htm", u"page.htm"), u"page"_s);
    EXPECT_EQ(WithoutSuffix(u".htm", u"page.html"), u"page.html"_s);
    // The result is the 0-based index in the list, so "http" at index 1 wins over the longer
    // "https"; -1 means no entry fits.
    EXPECT_EQ(PrefixIndex(u"https://x", {u"ftp:"_s, u"http"_s, u"https"_s}), 1); // the first that fits
    EXPECT_EQ(PrefixIndex(u"file://x", {u"ftp:"_s, u"http"_s}), -1);
    EXPECT_TRUE(ContainsChars(u"a/b:c", u":/", true));
    EXPECT_FALSE(ContainsChars(u"a/b", u":/", true));
    EXPECT_TRUE(ContainsChars(u"a/b", u":/", false));
    EXPECT_FALSE(ContainsChars(u"ab", u":/", false));
    EXPECT_EQ(RemoveChars(u"a-b_c-", u"-_"), u"abc"_s);
    EXPECT_EQ(RepeatText(u"ab", 3), u"ababab"_s);
    // A negative count gives an empty text rather than raising.
    EXPECT_EQ(RepeatText(u"ab", -1), u""_s);
    // One character for one character: no "SS" for the sharp s, and letters outside the BMP map.
    EXPECT_EQ(UpperCaseText(u"Straße 𐐨"), u"STRAßE 𐐀"_s);
    EXPECT_EQ(LowerCaseText(u"ÁBC 𐐀"), u"ábc 𐐨"_s);
}

// The replacement is always "+". The two flags choose replacing every occurrence and matching
// without case. Without ignoreCase, "AB" matches neither "Ab" nor "ab", so the text is returned
// unchanged.
TEST(ReplaceText, ReplacesFirstOrEveryOccurrence) {
    const struct {
        const char16_t* text;
        const char16_t* search;
        bool all;
        bool ignoreCase;
        const char16_t* result;
    } cases[] = {
        {u"a-b-c", u"-", false, false, u"a+b-c"},
        {u"a-b-c", u"-", true, false, u"a+b+c"},
        {u"Ab ab AB", u"ab", true, true, u"+ + +"},
        {u"Ab ab AB", u"AB", false, true, u"+ ab AB"},
        {u"Ab ab", u"AB", true, false, u"Ab ab"},
        {u"", u"x", true, false, u"+"}, // an empty text gives the replacement
        {u"", u"", false, false, u"+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ReplaceText(QString::fromUtf16(c.text), QString::fromUtf16(c.search), u"+", c.all, c.ignoreCase),
            QString::fromUtf16(c.result))
            << QString::fromUtf16(c.text).toStdString();
    // An empty search in a non-empty text must throw EPureStringError with this exact message,
    // unlike the empty-text row above, which returned the replacement.
    try {
        (void)ReplaceText(u"abc", u"", u"+", true, false);
        FAIL() << "a blank search must raise";
    } catch (const EPureStringError& error) {
        EXPECT_EQ(error.Message(), u"Search string cannot be blank"_s);
    }
}

// Returns the text before the first separator and removes both it and the separator from the
// argument. With no separator, the whole text is returned and the argument is emptied.
TEST(TakeToken, CutsTheTokenAndTheSeparatorFromTheText) {
    QString text = u"GET,/x,y"_s;
    EXPECT_EQ(TakeToken(text, u','), u"GET"_s);
    EXPECT_EQ(text, u"/x,y"_s);
    text = u",tail"_s;
    EXPECT_EQ(TakeToken(text, u','), u""_s);
    EXPECT_EQ(text, u"tail"_s);
    text = u"whole"_s;
    EXPECT_EQ(TakeToken(text, u','), u"whole"_s);
    EXPECT_EQ(text, u""_s);
}

// Lengths decide first, so "99" comes before "100". Characters are compared only at equal lengths:
// ignoring case, "b" is after "A" and "ABC" equals "abc"; with case, "ABC" is less than "abc".
TEST(CompareTextsByLength, LengthFirstThenCharacters) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool caseSensitive;
        int sign;
    } cases[] = {
        {u"99", u"100", false, -1}, {u"abc", u"ab", true, 1},   {u"abc", u"abd", true, -1},
        {u"ABC", u"abc", false, 0}, {u"ABC", u"abc", true, -1}, {u"b", u"A", false, 1},
        {u"", u"", true, 0},
    };
    for (const auto& c : cases) {
        const int result =
            CompareTextsByLength(QString::fromUtf16(c.a), QString::fromUtf16(c.b), c.caseSensitive);
        // Reduces any result to -1, 0 or 1, so the table needs only the sign.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << QString::fromUtf16(c.a).toStdString() << " vs " << QString::fromUtf16(c.b).toStdString();
    }
    EXPECT_EQ(CompareTextsByLength(u"ab", u"abcd", true), -2); // the length difference itself
}

// Runs of digits compare by value, so 9 comes before 10 and "2.10" after "2.9", while letters
// ignore case. With a leading zero the digits compare one by one: in "x010" against "x09", '1' is
// less than '9'. Equal digits with more zeros sort later, as "x0" before "x00". A plus sign is
// ignored, so "x+5" equals "x5".
TEST(NaturalCompareText, OrdersNumbersByValue) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"Program 9", u"Program 10", -1},
        {u"a2", u"A10", -1},
        {u"X1", u"x1", 0},
        {u"x9", u"x10", -1},
        {u"x010", u"x09", -1}, // a leading zero: digit by digit
        {u"x01", u"x1", -1},
        {u"x0", u"x00", -1},
        {u"x99999999999999999999", u"x100000000000000000000", -1}, // beyond any integer type
        {u"x-5", u"x5", -1},                                       // a minus sign is less
        {u"x -5", u"x 3", -1},
        {u"x+5", u"x5", 0},
        {u"Tool-2", u"Tool-10", -1},
        {u"a 5", u"a5", 0}, // white space before a number is part of it
        {u"abc", u"ABD", -1},
        {u"ab", u"abc", -1},
        {u"a-", u"a-b", -1}, // a sign without digits is a character
        {u"", u"", 0},
        {u"", u"0", -1},
        {u"Verze 2.10", u"Verze 2.9", 1},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        const int forward = NaturalCompareText(a, b);
        // Each row is also checked with the arguments swapped, which must flip the sign, so the
        // comparison is antisymmetric on every row.
        const int backward = NaturalCompareText(b, a);
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << a.toStdString() << " vs " << b.toStdString();
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << b.toStdString() << " vs " << a.toStdString();
    }
}

// Blanks around the path are trimmed before exactly one slash is ensured. A blank-only text
// becomes empty rather than "/".
TEST(IncludeTrailingSlash, TrimsAndAppendsOneSlash) {
    EXPECT_EQ(IncludeTrailingSlash(u""), u""_s);
    EXPECT_EQ(IncludeTrailingSlash(u"   "), u""_s);
    EXPECT_EQ(IncludeTrailingSlash(u"/tmp"), u"/tmp/"_s);
    EXPECT_EQ(IncludeTrailingSlash(u"/tmp/"), u"/tmp/"_s);
    EXPECT_EQ(IncludeTrailingSlash(u" /my files  "), u"/my files/"_s);
}

// Each call works inside its own temporary root.
TEST(ForceFolders, CreatesEveryMissingLevel) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString deep = root.path() + u"/one/two/three"_s;
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ForceFolders(deep + u'/')); // existing: true at once
    // The folder made is the folder asked for: a blank belongs to a level's name.
    EXPECT_TRUE(ForceFolders(root.path() + u"// a /b "_s));
    EXPECT_TRUE(QFileInfo(root.path() + u"/ a /b "_s).isDir());
    EXPECT_FALSE(QFileInfo::exists(root.path() + u"/a"_s));

    CreateFile(root.path() + u"/file"_s, "x");
    // A regular file in the way of a level makes the call fail instead of being replaced.
    EXPECT_FALSE(ForceFolders(root.path() + u"/file/sub"_s));
    EXPECT_FALSE(ForceFolders(QString()));
    // A relative path is refused, and, as the next line checks in the working folder, nothing is
    // created for it.
    EXPECT_FALSE(ForceFolders(u"tandrel-relative-level/child"_s));
    EXPECT_FALSE(QFileInfo::exists(u"tandrel-relative-level"_s));
}

// Each character is written as two bytes, low byte first, with no byte order mark: "A" gives 41 00
// and U+20AC gives AC 20.
TEST(WriteTextFile, WritesUtf16LittleEndianWithoutBom) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.path() + u"/page.htm"_s;
    WriteTextFile(path, u"A\u00E9\u20AC");
    EXPECT_EQ(ContentOf(path), QByteArray("A\0\xE9\0\xAC\x20", 6));
    WriteTextFile(path, u""); // truncates, writes nothing
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ContentOf(path), QByteArray());
    // A missing parent folder is not created; the write throws EPureFileError.
    EXPECT_THROW(WriteTextFile(root.path() + u"/missing/page.htm"_s, u"x"), EPureFileError);
}

// Both XDG variables point at fresh folders, so the results can be predicted. The first flag picks
// the data home (true) or the config home (false). Blanks around the version part are trimmed, and
// each part becomes a level ending in a slash. The last flag decides whether the folder is created
// or only named.
TEST(UserDataFolderPath, BuildsOnTheXdgFolders) {
    QTemporaryDir data;
    QTemporaryDir config;
    ASSERT_TRUE(data.isValid() && config.isValid());
    ScopedEnvironment dataHome("XDG_DATA_HOME", data.path());
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path());
    EXPECT_EQ(SpecialFolderPath(sfLocalData), QString(data.path() + u'/'));

    const QString local = UserDataFolderPath(true, u"Velmora/Tandrel", u" CZ/1.01 ", true);
    EXPECT_EQ(local, QString(data.path() + u"/Velmora/Tandrel/CZ/1.01/"));
    EXPECT_TRUE(QFileInfo(local).isDir());
    const QString roaming = UserDataFolderPath(false, u"Velmora", u"", false);
    EXPECT_EQ(roaming, QString(config.path() + u"/Velmora/"));
    EXPECT_FALSE(QFileInfo::exists(roaming));
}

// The value of XDG_DATA_HOME is used exactly, trailing blank included, so "data " is created and
// no "data" folder appears beside it.
TEST(UserDataFolderPath, KeepsADataHomeWithABlankExactly) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ScopedEnvironment dataHome("XDG_DATA_HOME", root.path() + u"/data "_s);
    EXPECT_EQ(SpecialFolderPath(sfLocalData), QString(root.path() + u"/data /"));
    const QString local = UserDataFolderPath(true, u"Velmora/Tandrel", u"CZ/1.01", true);
    EXPECT_EQ(local, QString(root.path() + u"/data /Velmora/Tandrel/CZ/1.01/"));
    EXPECT_TRUE(QFileInfo(local).isDir());
    EXPECT_FALSE(QFileInfo::exists(root.path() + u"/data"_s));
}

// Members are built in declaration order, so fTemp exists before fTempDir points TMPDIR at it.
// They are destroyed in reverse, so TMPDIR is restored before the folder is removed.
class UniqueTempNames : public testing::Test {
protected:
    QTemporaryDir fTemp;
    ScopedEnvironment fTempDir{"TMPDIR", fTemp.path()};
    // Ends in a slash, the form TempFolderPath returns, so the two can be compared directly.
    QString Temp() const { return fTemp.path() + u'/'; }
    QString InTemp(QStringView name) const { return Temp() + name; }
};

// Names are eight digits plus the given extension; folders end in a slash. The file is created
// empty with mode 0600 and the folder with 0700, so only the owner has access.
TEST_F(UniqueTempNames, CreatesOwnerOnlyFileAndFolder) {
    ASSERT_EQ(TempFolderPath(), Temp());
    const QString file = CreateUniqueTempFile(u".htm");
    EXPECT_TRUE(QRegularExpression(u"^"_s + QRegularExpression::escape(Temp()) + u"\\d{8}\\.htm$"_s)
                    .match(file)
                    .hasMatch())
        << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(PermissionsOf(file), 0600);

    const QString folder = CreateUniqueTempFolder();
    EXPECT_TRUE(QRegularExpression(u"^"_s + QRegularExpression::escape(Temp()) + u"\\d{8}/$"_s)
                    .match(folder)
                    .hasMatch())
        << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(PermissionsOf(folder), 0700);
}

// With 42 and 43 taken, the third draw is used, and it gives the name 00000044.
TEST_F(UniqueTempNames, NeverTakesOverAnExistingName) {
    // A file and a planted link on the first two numbers: both are skipped and left untouched.
    CreateFile(InTemp(u"00000042.htm"), "someone else's");
    ASSERT_TRUE(QFile::link(InTemp(u"target"), InTemp(u"00000043.htm")));
    ListedNumbers numbers{{42, 43, 10'000'044}};
    // 00000043.htm is a link to a missing target. It must count as taken and must not be followed;
    // the target still not existing afterwards shows no file was created through it.
    EXPECT_EQ(PureDetail::CreateUniqueTempFile(u".htm", numbers.Source()), InTemp(u"00000044.htm"));
    EXPECT_EQ(ContentOf(InTemp(u"00000042.htm")), QByteArray("someone else's"));
    EXPECT_FALSE(QFileInfo::exists(InTemp(u"target")));

    // The same for folders: an existing folder, a file and a link to a folder.
    ASSERT_TRUE(QDir().mkdir(InTemp(u"00000001")));
    CreateFile(InTemp(u"00000002"), "");
    ASSERT_TRUE(QFile::link(InTemp(u"00000001"), InTemp(u"00000003")));
    ListedNumbers folderNumbers{{1, 2, 3, 4}};
    // The existing folder, the file and the link to a folder are each treated as taken, so 4 is
    // the first number used.
    EXPECT_EQ(PureDetail::CreateUniqueTempFolder(folderNumbers.Source()), InTemp(u"00000004/"));
    EXPECT_EQ(PermissionsOf(InTemp(u"00000004")), 0700);
}

// The source always yields 7 and that name is taken, so the function must stop and throw. More
// than one draw shows it retried before giving up.
TEST_F(UniqueTempNames, GivesUpWithAFileError) {
    CreateFile(InTemp(u"00000007.htm"), "");
    ListedNumbers numbers{{7}};
    try {
        (void)PureDetail::CreateUniqueTempFile(u".htm", numbers.Source());
        FAIL() << "must give up when every name is taken";
    } catch (const EPureFileError& error) {
        EXPECT_TRUE(error.Message().startsWith(u"Cannot create a unique temporary file in"_s))
            << error.Message().toStdString();
    }
    EXPECT_GT(numbers.draws, 1);

    // The message names the folder that could not be used, as TMPDIR gives it.
    for (const QString& unusable : {InTemp(u"missing"), InTemp(u"00000007.htm"), u"relative/tmp"_s}) {
        // Scoped to one iteration, so TMPDIR goes back to the fixture's folder after each case.
        ScopedEnvironment variable("TMPDIR", unusable);
        try {
            (void)CreateUniqueTempFolder();
            ADD_FAILURE() << "must fail without a temporary folder: " << unusable.toStdString();
        } catch (const EPureFileError& error) {
            EXPECT_TRUE(error.Message().startsWith(u"Cannot create a unique temporary folder: the temporary "
                                                   u"folder \""_s +
                                                   unusable + u"/\" is not available."_s))
                << error.Message().toStdString();
        }
    }
}

// TempFolderPath adds one slash to TMPDIR without trimming it or checking that the folder exists.
// An empty TMPDIR falls back to "/tmp/".
TEST(TempFolderPath, IsTmpdirExactlyAsSet) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A folder whose name ends in a blank beside one without: the blank picks the folder.
    ASSERT_TRUE(QDir().mkpath(root.path() + u"/tmp "_s) && QDir().mkpath(root.path() + u"/tmp"_s));
    const struct {
        QString variable;
        QString path;
    } cases[] = {
        {root.path() + u"/tmp "_s, root.path() + u"/tmp /"_s},
        {root.path() + u"/tmp/"_s, root.path() + u"/tmp/"_s},
        {root.path() + u"/missing"_s, root.path() + u"/missing/"_s}, // named, not dropped
        {u" /tmp"_s, u" /tmp/"_s},                                   // not absolute: refused by its users
        {QString(), u"/tmp/"_s},
    };
    for (const auto& c : cases) {
        ScopedEnvironment variable("TMPDIR", c.variable);
        EXPECT_EQ(TempFolderPath(), c.path) << c.variable.toStdString();
    }
    // A folder made with a blank-ended TMPDIR goes under "tmp ", and the look-alike "tmp" stays
    // empty.
    ScopedEnvironment blank("TMPDIR", root.path() + u"/tmp "_s);
    const QString folder = CreateUniqueTempFolder();
    EXPECT_TRUE(folder.startsWith(root.path() + u"/tmp /"_s)) << folder.toStdString();
    EXPECT_EQ(QDir(root.path() + u"/tmp"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}
