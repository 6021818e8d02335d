/*
 * Checks how TCliProgressLine throttles and formats its output, using a writer that collects the
 * bytes and a clock that the test moves forward by hand. In terminal mode each shown line is
 * written as a carriage return, an erase-to-end-of-line sequence and then the text, and the line
 * is erased when the object is destroyed. In plain mode whole lines end in a newline and come at
 * most every ten seconds. Each line object lives in its own scope, so the destructor's output is
 * in the buffer before it is compared.
 */
#include "TCliProgressLine.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Traced from 1000 ms: the first Show writes. At +50 ms and then +99 ms less than 100 ms has
// passed since that write, so both are dropped. At +100 ms the fourth text is written. A forced
// Show writes at once even 0 ms later, but the same text forced a second time is not written
// again.
TEST(TCliProgressLine, AtMostTenUpdatesASecondUnlessForced) {
    QByteArray written;
    std::chrono::milliseconds now{1000};
    {
        TCliProgressLine line(
            true, [&](const QByteArray& bytes) { written += bytes; }, [&] { return now; });
        line.Show(u"1,0 / 9,0 MB"_s);
        now += 50ms;
        line.Show(u"2,0 / 9,0 MB"_s); // too soon
        now += 49ms;
        line.Show(u"3,0 / 9,0 MB"_s); // still too soon
        now += 1ms;
        line.Show(u"4,0 / 9,0 MB"_s);
        line.Show(u"9,0 / 9,0 MB"_s, true); // the last amount shows at once
        line.Show(u"9,0 / 9,0 MB"_s, true); // and only once
    }
    EXPECT_EQ(written, "\r\x1b[K"
                       "1,0 / 9,0 MB"
                       "\r\x1b[K"
                       "4,0 / 9,0 MB"
                       "\r\x1b[K"
                       "9,0 / 9,0 MB"
                       "\r\x1b[K"); // erased when done, so that the next output starts clean
}

// With output disabled, neither a forced Show, nor Clear, nor the destructor writes a single byte.
TEST(TCliProgressLine, DisabledWritesNothing) {
    QByteArray written;
    {
        TCliProgressLine line(false, [&](const QByteArray& bytes) { written += bytes; });
        line.Show(u"Stahování souborů..."_s, true);
        line.Clear();
    }
    EXPECT_TRUE(written.isEmpty());
}

TEST(TCliProgressLine, PlainLinesAtMostEveryTenSecondsWithoutTerminalControls) {
    QByteArray written;
    std::chrono::milliseconds now{1000};
    {
        TCliProgressLine line(
            psPlain, [&](const QByteArray& bytes) { written += bytes; }, [&] { return now; });
        line.Show(u"Přihlašování..."_s, true); // a short run says nothing
        EXPECT_FALSE(line.Due(true));
        now += 10s;
        EXPECT_TRUE(line.Due());
        line.Show(u"Stahování souborů... 12,0 / 90,0 MB"_s);
        now += 2s;
        line.Show(u"Stahování souborů... 13,0 / 90,0 MB"_s, true); // forced, but too soon for a log
        now += 7999ms;
        line.Show(u"Stahování souborů... 50,0 / 90,0 MB"_s);
        now += 1ms;
        line.Show(u"Stahování souborů... 51,0 / 90,0 MB"_s);
        line.Clear();
    }
    EXPECT_EQ(written, "Stahování souborů... 12,0 / 90,0 MB\n"
                       "Stahování souborů... 51,0 / 90,0 MB\n");
}
