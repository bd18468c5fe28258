// The chart's own axis ticker and rotated texts (on QCustomPlot types).
#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/AxisScale.h"
#include "analysis/main/dialogs/RotatedText.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace chartdlg;

namespace {

// Jan 10 to May 20 with a 30-day increment in exact mode: ticks land on the first of each month
// inside the range (Feb, Mar, Apr and May), four in all, since Jan 1 lies before the range.
TEST(ChartAxisTicker, ClockTimeMonthStepsFallOnMonthStarts) {
    ChartAxisTicker t;
    t.DateTime = true;
    t.ExactDateTime = true;
    t.DateTimeFormat = "mmm";
    t.Increment = 30;
    const double from = core::EncodeDateTime(2023, 1, 10), to = core::EncodeDateTime(2023, 5, 20);
    const QVector<double> ticks = t.Ticks(QCPRange(from, to));
    ASSERT_EQ(ticks.size(), 4);
    EXPECT_EQ(ticks[0], core::EncodeDateTime(2023, 2, 1));
    EXPECT_EQ(ticks[3], core::EncodeDateTime(2023, 5, 1));
    EXPECT_EQ(t.Label(ticks[0]), QString("FEB."));
    EXPECT_EQ(t.Label(ticks[2]), QString("APR."));
}

// Without an increment the step for a one-day range is chosen from whole hours, so every label
// ends in :00.
TEST(ChartAxisTicker, AutomaticClockStepIsRound) {
    ChartAxisTicker t;
    t.DateTime = true;
    t.DateTimeFormat = "hh:nn";
    const double day = core::EncodeDateTime(2023, 6, 1);
    const QVector<double> ticks = t.Ticks(QCPRange(day, day + 1));
    ASSERT_GE(ticks.size(), 3);
    for (double tick : ticks) {
        const QString label = t.Label(tick);
        EXPECT_TRUE(label.endsWith(":00")) << label.toStdString(); // whole hours
    }
}

TEST(ChartAxisTicker, FixedIncrementLogarithmicAndMinorTicks) {
    ChartAxisTicker t;
    t.Increment = 0.5;
    EXPECT_EQ(t.Ticks(QCPRange(0, 2)), (QVector<double>{0, 0.5, 1, 1.5, 2}));
    t.Increment = 1e-9; // far too fine: an automatic step instead
    // A step of 1e-9 over 0..2 would mean 2e9 ticks; fewer than 20 shows the fallback.
    EXPECT_LT(t.Ticks(QCPRange(0, 2)).size(), 20);
    ChartAxisTicker log;
    log.Logarithmic = true;
    // Logarithmic ticks fall on whole decades.
    EXPECT_EQ(log.Ticks(QCPRange(1, 1000)), (QVector<double>{1, 10, 100, 1000}));
    QVector<double> ticks, sub;
    ChartAxisTicker minor;
    minor.Increment = 1;
    minor.MinorTickCount = 4;
    // Only the sub-tick vector is asked for besides the ticks; labels are not.
    minor.generate(QCPRange(0, 2), QLocale::c(), 'g', 6, ticks, &sub, nullptr);
    EXPECT_EQ(sub.size(), 8); // 4 between 0 and 1, 4 between 1 and 2
}

TEST(RotatedText, EscapementAndAnchorShift) {
    // Angles become tenths of a degree with the fraction dropped: 12.34 gives 123, and -0.05 gives
    // 0 rather than -1.
    EXPECT_EQ(EscapementOf(12.34), 123);
    EXPECT_EQ(EscapementOf(-0.05), 0);
    EXPECT_EQ(EscapementOf(-90), -900);
    // The shift is back by half the size, so 9 gives -4, and anchor values 0 and 7 need no shift.
    EXPECT_EQ(AnchorShift(2, 10), -5);
    EXPECT_EQ(AnchorShift(2, 9), -4);
    EXPECT_EQ(AnchorShift(0, 10), 0);
    EXPECT_EQ(AnchorShift(7, 10), 0);
}

} // namespace
