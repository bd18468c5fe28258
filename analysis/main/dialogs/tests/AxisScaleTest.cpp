/*
 * Tests the pure scaling helpers behind the axis dialog. They cover rounding a numeric range
 * outward to a tidy tick interval, picking a time display unit from a burst's length, retitling
 * the time axis, and formatting clock-time labels with their titles and calendar steps. Each
 * helper is called directly with plain values, so no widget is needed. OptimizeTimeScale alone
 * works on a core::SDFdata, setting its DisplayUnit, TimeScale and SamplingInterval.
 */
#include "analysis/main/dialogs/AxisScale.h"
#include "core/SDFdata.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace chartdlg;

namespace {

// One outward-rounding case: the input range and tick count, then the range and count expected
// after OptimizeTickInterval changes them in place.
struct TickCase {
    const char* name;
    double min, max;
    int n;
    double wantMin, wantMax;
    int wantN;
};

TEST(OptimizeTickInterval, RoundsRangesOutward) {
    // Worked: 0..37 over 5 is a raw step of 7.4, rounded up to 10, so 0..40 holds 4 intervals.
    // -23..19 spans 42, also step 10, and the minimum drops to -30, giving 5. 0.0012..0.0047 spans
    // 0.0035, step 0.001, so 0.001..0.005 with 4. The -20.005 bound is half a thousandth of a step
    // from -20 and snaps to it rather than rounding down to -30.
    const TickCase cases[] = {
        {"0..37 in 10s", 0, 37, 5, 0, 40, 4},
        {"0..1 by 0.2, not 0.3", 0, 1, 5, 0, 1, 5},
        {"negative min within 0.001 interval stays", -20.005, 19.995, 5, -20, 20, 4},
        {"negative min rounds down", -23, 19, 5, -30, 20, 5},
        {"small range", 0.0012, 0.0047, 5, 0.001, 0.005, 4},
    };
    for (const TickCase& c : cases) {
        double mn = c.min, mx = c.max;
        int n = c.n;
        OptimizeTickInterval(mn, mx, n);
        EXPECT_NEAR(mn, c.wantMin, 1e-12) << c.name;
        EXPECT_NEAR(mx, c.wantMax, 1e-12) << c.name;
        EXPECT_EQ(n, c.wantN) << c.name;
    }
}

TEST(OptimizeTickInterval, ZeroToOneGivesIntervalPointTwo) {
    double mn = 0, mx = 1;
    int n = 5;
    OptimizeTickInterval(mn, mx, n);
    // The spacing is checked, not only the bounds: 1 over 5 steps must come out as 0.2.
    EXPECT_DOUBLE_EQ((mx - mn) / n, 0.2);
}

TEST(OptimizeTickInterval, InputOutsideTheContractIsLeftAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double min, max;
        int n;
    } cases[] = {{3, 3, 5}, {5, 1, 5}, {0, 10, 1}, {0, 10, 0}, {nan, 1, 5}, {0, inf, 5}, {-inf, 0, 5}};
    for (const auto& c : cases) {
        double mn = c.min, mx = c.max;
        int n = c.n;
        OptimizeTickInterval(mn, mx, n);
        // NaN never compares equal, so the minimum is checked with isnan instead.
        if (std::isnan(c.min))
            EXPECT_TRUE(std::isnan(mn));
        else
            EXPECT_EQ(mn, c.min);
        EXPECT_EQ(mx, c.max);
        EXPECT_EQ(n, c.n);
    }
    // Bounds too many intervals away from zero for a 32-bit count.
    double mn = 1e15, mx = 1e15 + 10;
    int n = 5;
    // For a span of 10 any step is of order one to ten, so a bound of 1e15 lies far more than 2^31
    // steps from zero and nothing is rounded.
    OptimizeTickInterval(mn, mx, n);
    EXPECT_EQ(mn, 1e15);
    EXPECT_EQ(n, 5);
}

TEST(OptimizeTimeScale, ChoosesUnitFromBurstLength) {
    // Arguments are the SI flag, the sample interval, its unit index and the sample count; unit 2
    // is seconds, 3 minutes, up to 8 years. A burst of 1000 s or more moves up from seconds, as
    // 999 and 1000 show.
    EXPECT_EQ(OptimalTimeUnit(false, 1, 2, 7200), 3); // 7200 s -> min
    EXPECT_EQ(OptimalTimeUnit(false, 1, 2, 999), 2);  // under 1000 s stays in s
    EXPECT_EQ(OptimalTimeUnit(false, 1, 2, 1000), 3);
    EXPECT_EQ(OptimalTimeUnit(false, 1000, 5, 1000), 8); // every unit up to yr: yr
    EXPECT_EQ(OptimalTimeUnit(false, 10, 0, 10000), 1);  // 0.1 s in usec -> msec
    // With SI units the choice stays at seconds however long the burst.
    EXPECT_EQ(OptimalTimeUnit(true, 1, 2, 7200), 2);     // SI: always s
    EXPECT_EQ(OptimalTimeUnit(true, 1000, 5, 1000), 2);
}

TEST(OptimizeTimeScale, SetsDisplayUnitOfTheSeries) {
    core::SDFdata d;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.NS = 7200;
    EXPECT_EQ(OptimizeTimeScale(d, false), 3);
    EXPECT_EQ(d.DisplayUnit, 3);
    EXPECT_EQ(d.TimeScale, "min");
    // The sampling interval is rescaled into the display unit: 1 s becomes 1/60 min.
    EXPECT_DOUBLE_EQ(d.SamplingInterval, 1.0 / 60.0);
    EXPECT_EQ(TimeAxisTitle(3, false), "Time (min)");
    EXPECT_EQ(TimeAxisTitle(2, true), "Time (s)");
    // Switching to SI reruns the choice on the same data and renames TimeScale to sec.
    EXPECT_EQ(OptimizeTimeScale(d, true), 2);
    EXPECT_EQ(d.TimeScale, "sec");
}

TEST(TimeAxisTitle, NamesTheUnitOfTheNumbersUnlessTheTitleIsTheUsersOwn) {
    struct Case {
        std::string title;
        int pos;
        bool si;
        std::string expected;
    } cases[] = {
        {"Time (min)", 2, true, "Time (s)"}, {"Time (s)", 3, false, "Time (min)"},
        {"Time", 1, true, "Time (ms)"},      {"", 4, true, "Time (h)"},
        {"Date", 5, false, "Time (days)"},   {"Time (s)", 6, true, "Time (wk)"},
        {"Time (s)", 8, true, "Time (yr)"},  {"Elapsed (min)", 2, true, "Elapsed (min)"},
        {"経過時間", 3, false, "経過時間"},
    };
    // Default titles (Time, Time with a unit, Date, empty) become Time with the new unit's text.
    // Any other title, such as Elapsed (min), counts as the user's own and is kept.
    for (const Case& c : cases)
        EXPECT_EQ(RetitledTimeAxis(c.title, DisplayUnitText(c.pos, c.si)), c.expected)
            << c.title << " " << c.pos;
}

TEST(TimeFormats, RenderEveryFormatAndItsTitle) {
    // Every field differs from the others, so a swapped token shows in the output.
    const core::TDateTime t = core::EncodeDateTime(2024, 3, 5, 7, 8, 9);
    const struct {
        const char* text;
        const char* title;
    } want[13] = {{"3/5", "Date"},
                  {"24/03", "Month"},
                  {"3月", "Month"},
                  {"24", "Year"},
                  {"07:08", "Time"},
                  {"2024/03/05", "Date"},
                  {"2024/03/05 07:08:09", "Time"},
                  {"2024年", "Year"},
                  {"MAR.", "Month"},
                  {"MAR. 24", "Month"},
                  {"03/05", "Date"},
                  {"5 MAR.", "Date"},
                  {"07:08:09", "Time"}};
    // The rows of want follow TimeFormats one to one, thirteen in all.
    for (size_t i = 0; i < TimeFormats.size(); ++i) {
        EXPECT_EQ(FormatChartDateTime(TimeFormats[i], t), want[i].text) << TimeFormats[i];
        EXPECT_EQ(TitleForTimeFormat(TimeFormats[i]), want[i].title) << TimeFormats[i];
    }
    // A format with no date or time token gets no title.
    EXPECT_EQ(TitleForTimeFormat("--"), "");
}

TEST(TimeFormats, MonthNamesAndOtherTokens) {
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(FormatChartDateTime("mmm", core::EncodeDateTime(2023, m, 1)), ShortMonthNames[m - 1]);
    EXPECT_EQ(ShortMonthNames[4], std::string("MAY"));
    const core::TDateTime t = core::EncodeDateTime(2001, 12, 31, 23, 59, 58, 7);
    // Lower-case tokens cover the numeric fields, and zzz pads milliseconds to three digits, so 7
    // gives 007.
    EXPECT_EQ(FormatChartDateTime("yyyy-mm-dd h:n:s.zzz", t), "2001-12-31 23:59:58.007");
    // Text in single or double quotes is copied literally.
    EXPECT_EQ(FormatChartDateTime("'at' hh\"h\"", t), "at 23h");
    // Upper-case tokens are accepted too, and MMMM spells the full month name.
    EXPECT_EQ(FormatChartDateTime("YYYY MMMM", t), "2001 December");
}

TEST(TimeFormats, CalendarStepFromFormat) {
    // The step is the finest unit the format shows, so seconds win over every coarser token.
    EXPECT_EQ(CalendarStepForFormat("yyyy/mm/dd hh:nn:ss"), CalendarStep::Second);
    EXPECT_EQ(CalendarStepForFormat("hh:nn"), CalendarStep::Minute);
    EXPECT_EQ(CalendarStepForFormat("m/d"), CalendarStep::Day);
    EXPECT_EQ(CalendarStepForFormat("mmm yy"), CalendarStep::Month);
    // The quoted character is literal text, which leaves yyyy as the finest token.
    EXPECT_EQ(CalendarStepForFormat("yyyy\"年\""), CalendarStep::Year);
    EXPECT_EQ(CalendarStepForFormat("--"), CalendarStep::None);
    EXPECT_DOUBLE_EQ(CalendarStepDays(CalendarStep::Hour), 1.0 / 24);
    // Month steps count as a nominal 30 days.
    EXPECT_DOUBLE_EQ(CalendarStepDays(CalendarStep::Month), 30);
}

} // namespace
