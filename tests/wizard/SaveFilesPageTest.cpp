/*
 * Tests TWizardSaveFilesFrame, which writes a TKapiFileList into a target folder after Presented()
 * and reports the outcome once, through a done callback or a failed callback. SavingPage builds
 * the page with two files and counts calls to each callback in a TSaved. The tests wait with
 * WaitUntil and then check the folder's contents.
 */
#include "../support/QtPrinters.h"
#include "../support/WaitUntil.h"
#include "TWizardSaveFilesFrame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Puts a one-byte file into the target so the folder is not empty.
void MakeFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Counts calls to both callbacks; Calls() sums them, so a test can wait for either outcome.
struct TSaved {
    int doneCalls = 0;
    int failedCalls = 0;
    YKapiFriendlyError error;
    [[nodiscard]] int Calls() const { return doneCalls + failedCalls; }
};

// megabytes sets the size of Setup.exe, so 50 gives 50,000,000 bytes and makes saving take long
// enough to cancel it partway. The callbacks hold saved by reference, so saved must outlive the
// page.
std::unique_ptr<TWizardSaveFilesFrame> SavingPage(const QString& folder, TSaved& saved, int megabytes = 1) {
    const auto files = PureNew<TKapiFileList>();
    files->Add(PureNew<TKapiFile>(u"Setup.exe"_s, PureNew<TPureData>(QByteArray(megabytes * 1000000, 'x'))));
    files->Add(PureNew<TKapiFile>(u"Popis instalace.htm"_s, PureNew<TPureData>(QByteArray("<html></html>"))));
    auto page = std::make_unique<TWizardSaveFilesFrame>(
        files, folder, [&saved] { ++saved.doneCalls; },
        [&saved](const YKapiFriendlyError& error) {
            ++saved.failedCalls;
            saved.error = error;
        });
    page->show();
    return page;
}

} // namespace

TEST(SaveFilesPage, SavesInTheBackgroundAndReportsOnce) {
    QTemporaryDir target;
    // A nested folder whose name has accented letters and a space, and which does not exist yet.
    const QString folder = target.filePath(u"Nová/Velmora Sklad"_s);
    TSaved saved;
    const auto page = SavingPage(folder, saved);
    EXPECT_EQ(page->MainTitle(), u"Příprava instalace"_s);
    EXPECT_EQ(page->SubTitle(), u"Probíhá ukládání instalačních souborů"_s);
    EXPECT_EQ(page->Persistence(), fpTransient);
    EXPECT_TRUE(page->findChild<QWidget*>(u"SpinnerImage"_s)->isVisible());
    page->Presented();
    EXPECT_EQ(saved.Calls(), 0) << "the saving runs on a worker";
    ASSERT_TRUE(WaitUntil([&] { return saved.Calls() > 0; }, 30s));
    // Events keep being processed after the first report, so a second report would still be
    // counted.
    ProcessEventsFor(50ms);
    EXPECT_EQ(saved.doneCalls, 1);
    EXPECT_EQ(saved.failedCalls, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({u"Popis instalace.htm"_s, u"Setup.exe"_s}));
}

TEST(SaveFilesPage, AFolderThatHoldsFilesFailsWithTheSavingsError) {
    QTemporaryDir target;
    MakeFile(target.filePath(u"cizí.txt"_s));
    TSaved saved;
    const auto page = SavingPage(target.path(), saved);
    page->Presented();
    ASSERT_TRUE(WaitUntil([&] { return saved.Calls() > 0; }, 30s));
    ASSERT_EQ(saved.failedCalls, 1);
    EXPECT_EQ(saved.error->Identifier(), eiSaveFilesError);
    EXPECT_EQ(saved.error->Title(), u"Složka není prázdná"_s);
    // After the failure the foreign file is still the only file there.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList({u"cizí.txt"_s}));
}

TEST(SaveFilesPage, CanceledLeavesNothingInTheTargetAndReportsNothing) {
    QTemporaryDir target;
    const QString folder = target.filePath(u"Instalace"_s);
    TSaved saved;
    {
        const auto page = SavingPage(folder, saved, 50);
        page->Presented();
        page->Canceled();
        ProcessEventsFor(2000ms);
    }
    EXPECT_EQ(saved.Calls(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
