/*
 * Tests TTaskbarProgress, which publishes progress as launcher entry Update signals, by listening
 * on the private session bus through TLauncherEntryListener. The first test checks that each
 * change gives exactly one signal, in order, and that destroying the progress hides it. The second
 * gives the progress an unconnected bus and checks how min, max and position stay in range, and
 * that no signal reaches the listener.
 */
#include "TTaskbarProgress.h"

#include "../support/QtPrinters.h"
#include "../support/TPrivateSessionBus.h"
#include "../support/WaitUntil.h"
#include "TLauncherEntryListener.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

TEST(TTaskbarProgress, ShowsTheDownloadOnTheTaskbarAndHidesItWhenGone) {
    TLauncherEntryListener taskbar(TSessionBusEnvironment::Address());
    ASSERT_TRUE(taskbar.Listening());
    {
        const auto progress = PureNew<TTaskbarProgress>(u"cz.velmora.Tandrel"_s);
        progress->SetMax(1000);
        // Indeterminate is published as progress not visible, which is the first "hidden"
        // expected.
        progress->Show(psIndeterminate);
        progress->Show(psDeterminate);
        // The repeated 250 must produce no signal. Each fraction is position over max: 250/1000
        // gives 0.25 and 1000/1000 gives 1.
        for (const int position : {0, 250, 250, 500, 1000})
            progress->SetPosition(position);
    }
    // The final "hidden" comes from the progress being destroyed at the end of the block above.
    const QStringList expected = {u"hidden"_s, u"0"_s, u"0.25"_s, u"0.5"_s, u"1"_s, u"hidden"_s};
    EXPECT_TRUE(WaitUntil([&] { return taskbar.seen.size() >= expected.size(); }));
    ProcessEventsFor(100ms); // and nothing more
    EXPECT_EQ(taskbar.seen, expected) << "each change once, in order";
    EXPECT_EQ(taskbar.entries, QStringList(expected.size(), u"application://cz.velmora.Tandrel.desktop"_s));
}

TEST(TTaskbarProgress, KeepsTheRangeInOrderAndIsSilentWithoutABus) {
    // What the progress does where the desktop has no session bus: nothing reaches a taskbar.
    TLauncherEntryListener taskbar(TSessionBusEnvironment::Address());
    // A connection named by a name that was never connected stands for a desktop with no session
    // bus.
    const auto progress = PureNew<TTaskbarProgress>(u"cz.velmora.Tandrel"_s, QDBusConnection(u"no-bus"_s));
    progress->Show(psDeterminate);
    // Worked case: SetMin(300) with max 100 pulls min and position to 100. Later, SetMax(50) below
    // min 100 leaves max at 100 and pulls position 700 down to 100.
    const struct {
        void (TTaskbarProgress::*set)(int);
        int value;
        int min, max, position;
    } steps[] = {
        {&TTaskbarProgress::SetPosition, 150, 0, 100, 100},
        {&TTaskbarProgress::SetPosition, -5, 0, 100, 0},
        {&TTaskbarProgress::SetMin, 40, 40, 100, 40},
        {&TTaskbarProgress::SetMin, 300, 100, 100, 100},
        {&TTaskbarProgress::SetMax, 1000, 100, 1000, 100},
        {&TTaskbarProgress::SetPosition, 700, 100, 1000, 700},
        {&TTaskbarProgress::SetMax, 50, 100, 100, 100},
    };
    for (const auto& step : steps) {
        (progress.get()->*step.set)(step.value);
        EXPECT_EQ(progress->Min(), step.min) << step.value;
        EXPECT_EQ(progress->Max(), step.max) << step.value;
        EXPECT_EQ(progress->Position(), step.position) << step.value;
    }
    // Section 1 skips the text before the first space.
    EXPECT_EQ(progress->Info().section(u' ', 1), u"State=Determinate, Min=100, Max=100, Position=100>"_s);
    ProcessEventsFor(100ms);
    EXPECT_EQ(taskbar.seen, QStringList());
}
