/*
 * Checks that TSavingLeftovers reports its target paths in the file list's order, and that
 * Remove(true) deletes only the listed files that were written and leaves every other entry. With
 * the flag false, the folder itself also goes when nothing else is left in it, and stays when a
 * foreign file remains.
 */
#include "TSavingLeftovers.h"

#include "../support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

YKapiFile FileOf(const QString& name, const QByteArray& bytes) {
    return PureNew<TKapiFile>(name, PureNew<TPureData>(bytes));
}

// Hidden and system entries are listed too, so that a dangling link such as install.txi still
// shows up; the result is sorted by name.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE here returns only from this helper, so a failed open is reported but the test
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TSavingLeftovers, RemovesOnlyWhatTheSavingAddedAndTheFolderItCreated) {
    QTemporaryDir base;
    auto files = PureNew<TKapiFileList>();
    for (const QString& name : {u"setup.exe"_s, u"install.txi"_s, u"Popis instalace.htm"_s})
        files->Add(FileOf(name, QByteArray("x")));

    // A folder the user gave, with one of the names already taken by a dangling link.
    const QString given = base.filePath(u"given/"_s);
    ASSERT_TRUE(QDir().mkpath(given));
    ASSERT_TRUE(QFile::link(base.filePath(u"missing"_s), given + u"install.txi"_s));
    const TSavingLeftovers inGiven(given, true, files);
    EXPECT_EQ(inGiven.Paths().first(), given + u"setup.exe"_s);
    Write(given + u"setup.exe"_s, "written");
    Write(given + u"Popis instalace.htm"_s, "written");
    inGiven.Remove(true);
    EXPECT_EQ(Entries(given), QStringList{u"install.txi"_s});

    // A folder the saving created goes when it is empty, and stays with anything foreign in it.
    for (const bool foreignFile : {false, true}) {
        const QString created = base.filePath(foreignFile ? u"created2/"_s : u"created1/"_s);
        // Built before the folder exists, as when the saving is about to create it.
        const TSavingLeftovers inCreated(created, false, files);
        ASSERT_TRUE(QDir().mkpath(created));
        Write(created + u"setup.exe"_s, "written");
        if (foreignFile)
            Write(created + u"other.txt"_s, "theirs");
        inCreated.Remove(true);
        EXPECT_EQ(QFileInfo::exists(created), foreignFile);
        if (foreignFile) {
            EXPECT_EQ(Entries(created), QStringList{u"other.txt"_s});
        }
    }
}
