/*
 * Tests the folder helpers that run before saving. They choose a folder name not yet taken by
 * visible content, and judge whether a path is a full folder path. They turn a command-line path
 * into an absolute target folder and create its missing levels, recording which ones were made.
 * They also report why a target cannot be used. The CommandLineFolders fixture makes a canonical
 * temporary folder current, so relative paths resolve under it and the expected texts match.
 */
#include "SavingFolders.h"

#include "../support/QtPrinters.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureFormat.h"
#include "Saving.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string Std(const QString& text) {
    return text.toStdString();
}

// Writes one byte; the assertion returns only from this helper, so the calling test continues when
// the file could not be made.
void MakeFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Std(path);
    file.write("x");
}

// Runs the test in a folder of its own as the current folder, as a command line would.
class CommandLineFolders : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fRoot.isValid());
        // The canonical path resolves links in the temporary location, so paths built with Path
        // match what the code derives from the current folder.
        fRootPath = QDir(fRoot.path()).canonicalPath();
        ASSERT_TRUE(QDir::setCurrent(fRootPath));
    }
    void TearDown() override { QDir::setCurrent(fPrevious); }

    [[nodiscard]] QString Path(const QString& relative) const { return fRootPath + u'/' + relative; }

    // Taken when the fixture is constructed, before SetUp changes folder, so TearDown can return
    // there.
    QString fPrevious = QDir::currentPath();
    QTemporaryDir fRoot;
    QString fRootPath;
};

} // namespace

TEST(SavingFolders, UniqueFolderNameSkipsFoldersThatHoldFiles) {
    QTemporaryDir parent;
    const QString root = parent.path();
    EXPECT_EQ(UniqueFolderName(root, u"Program"_s), u"Program"_s) << "a folder not made yet";

    ASSERT_TRUE(QDir(root).mkpath(u"Program"_s));
    MakeFile(root + u"/Program/.directory"_s);
    // Entries starting with a dot do not count as content, so the name stays free.
    EXPECT_EQ(UniqueFolderName(root, u"Program"_s), u"Program"_s) << "only hidden entries";

    MakeFile(root + u"/Program/Setup.exe"_s);
    // A trailing slash on the parent does not change the result.
    EXPECT_EQ(UniqueFolderName(root + u'/', u"Program"_s), u"Program (1)"_s);

    ASSERT_TRUE(QDir(root).mkpath(u"Program (1)/Data"_s));
    // An empty sub-folder is enough to take Program (1), so counting moves on to (2).
    EXPECT_EQ(UniqueFolderName(root, u"Program"_s), u"Program (2)"_s) << "a sub-folder counts";
}

TEST(SavingFolders, FullFolderPathsAreAbsoluteWithCharactersThatTravel) {
    const struct {
        QString path;
        bool full;
    } cases[] = {
        {u"/home/novak/Instalace"_s, true},
        {u"/"_s, true},
        {u"~/Instalace"_s, true},
        {u"/media/USB disk/Velmora Sklad (1)/"_s, true},
        {u"/tmp/Účetnictví:2025"_s, true},
        {u"Instalace"_s, false},
        {u"./Instalace"_s, false},
        {u"~"_s, false},
        {u"~novak/Instalace"_s, false},
        {u"C:\\Instalace"_s, false},
        {u"\\\\server\\share\\dir"_s, false},
        {u"/tmp/a|b"_s, false},
        {u"/tmp/x?y"_s, false},
        {u"/tmp/a*"_s, false},
        {u"/tmp/<a>"_s, false},
        {u"/tmp/\"a\""_s, false},
        {u"/tmp/a\tb"_s, false},
        {u"/tmp/a\u0085b"_s, false},
        {QString(), false},
    };
    // Full paths start with / or ~/. A bare ~, ~user, relative, Windows and UNC forms fail, as do
    // empty paths and paths holding | ? * < > " or control characters such as tab and U+0085.
    // Spaces, parentheses, a colon and accented letters are allowed.
    for (const auto& c : cases)
        EXPECT_EQ(IsFullFolderPath(c.path), c.full) << Std(c.path);
    EXPECT_EQ(ExpandedFolderPath(u"~/Instalace"_s), QDir::homePath() + u"/Instalace"_s);
    // Only a leading ~/ is expanded; a ~ elsewhere stays as written.
    EXPECT_EQ(ExpandedFolderPath(u"/srv/~/x"_s), u"/srv/~/x"_s);
}

TEST_F(CommandLineFolders, TheTargetIsTheGivenPathAsItStands) {
    MakeFile(Path(u"file.txt"_s));
    ASSERT_TRUE(QFile::link(Path(u"nowhere"_s), Path(u"dangling"_s)));
    ASSERT_TRUE(QDir().mkpath(Path(u"folder"_s)));
    ASSERT_TRUE(QFile::link(Path(u"folder"_s), Path(u"to-folder"_s)));

    // Targets end with a slash and resolve against the current folder with "..", "." and doubled
    // slashes folded, while links stay unresolved; an existing file or a dangling link gives no
    // target.
    const struct {
        QString given;
        std::optional<QString> target;
    } cases[] = {
        {u"Instalace"_s, Path(u"Instalace/"_s)},
        {u" x /y "_s, Path(u" x /y /"_s)},           // blanks around a name are part of it
        {u"~/Instalace"_s, Path(u"~/Instalace/"_s)}, // the shell expands "~", never the program
        {u"a/../b//c/"_s, Path(u"b/c/"_s)},
        {Path(u"folder"_s), Path(u"folder/"_s)},
        {u"to-folder"_s, Path(u"to-folder/"_s)},
        {u"x?y|z"_s, Path(u"x?y|z/"_s)}, // the wizard refuses these characters; a script may name them
        {u"file.txt"_s, std::nullopt},
        {u"dangling"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsoluteTargetFolder(c.given), c.target) << Std(c.given);
}

TEST_F(CommandLineFolders, MissingLevelsAreMadeUnderTheirExactNamesAndCheckedFirst) {
    QStringList created;
    // Both missing levels are made with their blanks kept and listed in order, and an empty string
    // means success.
    EXPECT_EQ(CreateTargetFolders(Path(u" a / b /"_s), created), QString());
    EXPECT_EQ(created, (QStringList{Path(u" a "_s), Path(u" a / b "_s)}));
    EXPECT_EQ(QDir(Path(u" a "_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u" b "_s});
    created.clear();
    EXPECT_EQ(CreateTargetFolders(Path(u" a / b /c/"_s), created), QString());
    EXPECT_EQ(created, QStringList{Path(u" a / b /c"_s)}) << "levels that exist are not the run's own";

    // A file where a level should be: the folder cannot be made, and nothing is signed in for it.
    MakeFile(Path(u"file.txt"_s));
    const QString underFile = Path(u"file.txt/new/"_s);
    created.clear();
    // The error names the first level that is a file, not the whole target.
    EXPECT_EQ(CreateTargetFolders(underFile, created),
              u"Cannot create folder \""_s + Path(u"file.txt"_s) + u"\". File exists"_s);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(UnwritableTargetReason(underFile), u"\""_s + Path(u"file.txt"_s) + u"\" is not a folder"_s);
    // A path whose levels do not exist yet has no reason to be unwritable.
    EXPECT_EQ(UnwritableTargetReason(Path(u"new/deeper/"_s)), QString());

    const YKapiFriendlyError unwritable = TargetFolderError(underFile);
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->Identifier(), eiSaveFilesError);
    EXPECT_EQ(unwritable->TechDetails()->ToStringList(),
              (QStringList{u"Target directory: \""_s + underFile + u'"',
                           u"\""_s + Path(u"file.txt"_s) + u"\" is not a folder"_s}));

    MakeFile(Path(u" a /readme.txt"_s));
    const YKapiFriendlyError notEmpty = TargetFolderError(Path(u" a /"_s));
    ASSERT_TRUE(notEmpty);
    // Title and solution together must equal the folder-not-empty text formatted with the
    // highlighted last folder name.
    EXPECT_EQ(notEmpty->Title() + u'|' + notEmpty->Solution(),
              FormatWithObjects(TitledFolderNotEmpty, HighlightedHtml(u" a "_s)));
    // The folder made empty by the earlier call counts as usable, so no error is returned.
    EXPECT_FALSE(TargetFolderError(Path(u" a / b /c/"_s))) << "an empty folder made above";
}
