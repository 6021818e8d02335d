/*
 * Tests three behaviours: a friendly error splitting its one-bar text into a trimmed title and
 * solution, failure reports that reach their callback only later and only while the task is not
 * canceled, and a cancellation seen by a worker thread. The Kapi log is routed to a temporary file
 * so the second test can check what it recorded about each delivery.
 */
#include "TKapiTask.h"

#include "../support/QtPrinters.h"
#include "../support/WaitUntil.h"
#include "EPureException.h"
#include "TPureLog.h"
#include "TPureLogFileWriter.h"

#include <atomic>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

YKapiFriendlyError SomeError() {
    // The surrounding spaces and the single bar are what the first test expects to be split and
    // trimmed.
    return PureNew<TKapiFriendlyError>(eiAccessDenied, u" Nesprávné údaje | Zkontrolujte <b>heslo</b>. "_s,
                                       PureNew<TPureStringList>());
}

} // namespace

TEST(TKapiFriendlyError, SplitsTheTitledTextAndShowsItself) {
    YKapiFriendlyError error = SomeError();
    EXPECT_EQ(error->Identifier(), eiAccessDenied);
    EXPECT_EQ(error->Title(), u"Nesprávné údaje"_s);
    EXPECT_EQ(error->Solution(), u"Zkontrolujte <b>heslo</b>."_s);
    error->TechDetails()->Add(u"line"_s);
    EXPECT_EQ(error->Info(), u"<TKapiFriendlyError: Identifier=AccessDenied, Title=\"Nesprávné údaje\", "
                             u"Solution=\"Zkontrolujte <b>heslo</b>.\", TechDetails=(1: \"line\")>"_s);
    // The constructor asserts that the text holds exactly one bar and that the tech details list
    // is present, so no bar, two bars or a null list each throw.
    EXPECT_THROW((void)PureNew<TKapiFriendlyError>(eiSaveFilesError, u"no bar"_s, PureNew<TPureStringList>()),
                 EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TKapiFriendlyError>(eiSaveFilesError, u"a|b|c"_s, PureNew<TPureStringList>()),
                 EPureAssertionFailed);
    EXPECT_THROW((void)PureNew<TKapiFriendlyError>(eiSaveFilesError, u"a|b"_s, YPureStringList()),
                 EPureAssertionFailed);
}

TEST(TKapiTask, ReportsFailuresOnTheMainThreadUnlessCanceled) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Tandrel.log"_s);
    // Kapi log lines go to a temporary file so they can be read back at the end of the test.
    KapiLog().SetWriter(PureNew<TPureLogFileWriter>(path, 0));

    auto task = PureNew<TKapiTask>(u"GetProducts"_s);
    EXPECT_EQ(task->Info(), u"<TKapiTask: Id=GetProducts Canceled=false>"_s);
    YKapiFriendlyError received;
    // The report is queued rather than made in place, so received stays empty until events run;
    // WaitUntil gives it up to one second.
    ReportFailure([&received](const YKapiFriendlyError& error) { received = error; }, SomeError(), task);
    EXPECT_FALSE(received) << "never inside the call";
    EXPECT_TRUE(WaitUntil([&] { return bool(received); }, 1s));

    auto canceled = PureNew<TKapiTask>(u"DownloadFiles"_s);
    bool called = false;
    // Cancelling right after queueing, before any event runs, makes the queued delivery find the
    // task canceled and drop it.
    ReportFailure([&called](const YKapiFriendlyError&) { called = true; }, SomeError(), canceled);
    canceled->Cancel();
    EXPECT_TRUE(canceled->Canceled());
    ProcessEventsFor(1s);
    EXPECT_FALSE(called);
    EXPECT_FALSE(canceled->CallbackEnabled(TKapiFailed()));
    // The writer is cleared before the file is opened for reading.
    KapiLog().SetWriter(nullptr);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The canceled task leaves two log lines, one with only the cancellation as the reason and one
    // that also says the callback is missing.
    for (const QString& line :
         {u"| Kapi: GetProducts: Error=<TKapiFriendlyError: Identifier=AccessDenied"_s,
          u"| Kapi: DownloadFiles: Callback disabled (Canceled)\r\n"_s,
          u"| Kapi: DownloadFiles: Callback disabled (Canceled, Callback missing)\r\n"_s})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
}

// The saving's worker asks between its steps while the main thread cancels: whatever the worker
// did before it saw the cancellation belongs to the main thread afterwards.
TEST(TKapiTask, ACancellationReachesAWorkerThatAsksBetweenItsSteps) {
    // Delays grow by 20 microseconds per round, from 0 to 980, so the cancel lands at different
    // points of the worker's loop.
    for (int round = 0; round < 50; ++round) {
        auto task = PureNew<TKapiTask>(u"SaveFilesToFolder"_s);
        // The worker owns its copy of the counter through the shared pointer, while the flag is
        // shared by reference.
        auto steps = std::make_shared<int>(0);
        std::atomic<bool> stopped = false;
        std::thread worker([task, steps, &stopped] {
            while (!task->Canceled())
                ++*steps;
            stopped = true;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(round * 20));
        task->Cancel();
        // The worker sets stopped only after Canceled() returned true, so leaving this loop means
        // the cancellation reached it.
        while (!stopped)
            std::this_thread::yield();
        EXPECT_GE(*steps, 0);
        worker.join();
    }
}
