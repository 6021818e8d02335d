/*
 * Checks the staging folders. TKapiStagingFolder::Create makes an owner-only folder under TMPDIR
 * with a fixed name prefix and a marker file. The folder is removed when its last reference goes,
 * or by RemoveAllStagingFolders even while still held. RemoveStaleStagingFolders clears marked
 * folders left by earlier runs, and the second test pins every kind of entry it must leave alone.
 * The fixture points TMPDIR at its own temporary folder for each test and restores the previous
 * value afterwards.
 */
#include "KapiStaging.h"

#include "../support/QtPrinters.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A temporary folder of the test's own as TMPDIR.
class KapiStaging : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fTemp.isValid());
        // The path goes through the platform's file name encoding, since the variable holds bytes.
        qputenv("TMPDIR", QFile::encodeName(fTemp.path()));
    }
    void TearDown() override { qputenv("TMPDIR", fOriginalTemp); }

    [[nodiscard]] QString Path(const QString& name) const { return fTemp.filePath(name); }
    [[nodiscard]] QStringList Entries() const {
        return QDir(fTemp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // A folder with one file, and when marked the marker, last changed hoursAgo.
    void MakeFolder(const QString& name, bool marked, int hoursAgo) const {
        ASSERT_TRUE(QDir().mkpath(Path(name)));
        QFile part(Path(name + u"/0000"_s));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.close();
        if (marked) {
            QFile marker(Path(name + u"/.tandrel-staging"_s));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
            marker.close();
            Age(Path(name + u"/.tandrel-staging"_s), hoursAgo);
        }
    }
    // Sets both access and modification time to hoursAgo before now, so 25 hours becomes 90000
    // seconds back. AT_SYMLINK_NOFOLLOW changes a link itself, not its target.
    static void Age(const QString& path, int hoursAgo) {
        const std::time_t when = std::time(nullptr) - std::time_t(hoursAgo) * 3600;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    QTemporaryDir fTemp;
    const QByteArray fOriginalTemp = qgetenv("TMPDIR");
};

} // namespace

TEST_F(KapiStaging, AFolderIsOwnerOnlyMarkedAndGoesWithItsLastReference) {
    QString path;
    {
        const YKapiStagingFolder folder = TKapiStagingFolder::Create();
        // Path ends with a separator, which is why the marker and part names are appended directly
        // below.
        path = folder->Path();
        EXPECT_TRUE(path.startsWith(Path(u"tandrel-staging-"_s))) << path.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking with 07777 keeps the special bits too, so the mode must be exactly owner read,
        // write and search.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_TRUE(QFileInfo(path + u".tandrel-staging"_s).isFile());
        // A file left inside the folder must not keep it from being removed.
        QFile part(path + u"0000"_s);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // At the end of the program every folder goes, also one that is still referenced.
    const YKapiStagingFolder held = TKapiStagingFolder::Create();
    // held still references its folder, yet the folder must be gone after this call.
    RemoveAllStagingFolders();
    EXPECT_FALSE(QFileInfo::exists(held->Path()));
}

TEST_F(KapiStaging, OnlyMarkedFoldersOfEarlierRunsOlderThanADayAreRemoved) {
    // Only this folder qualifies, because it has the prefix, eight digits, a marker and a marker
    // older than 24 hours. The 23-hour one is too new, 0000004 has seven digits, and the link
    // counts as not followed.
    MakeFolder(u"tandrel-staging-00000001"_s, true, 25); // stale
    MakeFolder(u"tandrel-staging-00000002"_s, true, 23); // recent
    MakeFolder(u"tandrel-staging-00000003"_s, false, 0); // no marker
    MakeFolder(u"tandrel-staging-0000004"_s, true, 25);  // not the name
    MakeFolder(u"00000005"_s, true, 25);                 // a folder of an installation
    // A link to a stale folder is not followed.
    MakeFolder(u"elsewhere/tandrel-staging-00000006"_s, true, 25);
    ASSERT_EQ(::symlink(QFile::encodeName(Path(u"elsewhere/tandrel-staging-00000006"_s)).constData(),
                        QFile::encodeName(Path(u"tandrel-staging-00000007"_s)).constData()),
              0);
    // A folder of a run that is still going is in use, however old its marker.
    const YKapiStagingFolder live = TKapiStagingFolder::Create();
    // Even a 48-hour-old marker must not get the folder of a live staging object removed.
    Age(live->Path() + u".tandrel-staging"_s, 48);
    const QString liveName = QDir(live->Path()).dirName();

    // The return value counts removed folders, so exactly one here.
    EXPECT_EQ(RemoveStaleStagingFolders(), 1);
    QStringList expected = {u"00000005"_s,
                            u"elsewhere"_s,
                            u"tandrel-staging-00000002"_s,
                            u"tandrel-staging-00000003"_s,
                            u"tandrel-staging-0000004"_s,
                            u"tandrel-staging-00000007"_s,
                            liveName};
    expected.sort();
    EXPECT_EQ(Entries(), expected);
    // The target reached only through the link is intact, so removal did not descend through it.
    EXPECT_TRUE(QFileInfo::exists(Path(u"elsewhere/tandrel-staging-00000006/0000"_s)));
}
