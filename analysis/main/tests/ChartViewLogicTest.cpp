// The chart's window logic without widgets: time-axis window, nearest-point
// search, calendar steps, command enabling and file names.
#include "analysis/main/ChartViewLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace velmora;

namespace {

// Exact ties go to the even integer (2.5 to 2, 47.5 to 48, -2.5 to -2) while other values round to
// the nearest, so 3.4 gives 3; the scroll-bar bounds below rely on this for their half-step
// values.
TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(47.5), 48);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(3.4), 3);
}

// A record of 600 s (601 samples at 1 s).
TimeScroll Record600() {
    TimeScroll t;
    t.TL = 600;
    // Not calendar, origin 0, window off; the record is 600 units long, so every bound in the
    // tests below can be traced from 600.
    t.Reset(false, 0, false);
    return t;
}

// With the window off, the width is the whole record (600) and the step is a tenth of it (60). The
// bar runs from -5 to 5 around position 0.
TEST(TimeScroll, OffTheWindowIsTheWholeRecordInTenSteps) {
    TimeScroll t = Record600();
    EXPECT_DOUBLE_EQ(t.Xwidth, 600);
    EXPECT_DOUBLE_EQ(t.Xinc, 60);
    EXPECT_EQ(t.Min, -5);
    EXPECT_EQ(t.Max, 5);
    EXPECT_EQ(t.Position, 0);
}

TEST(TimeScroll, TickingTheBoxWithWidth60GivesStep6AndRangeMinus5To95) {
    TimeScroll t = Record600();
    // Switching on applies the width, then the window is reset with it.
    ASSERT_EQ(t.ApplyWidth(60), TimeScroll::WidthResult::Applied);
    // Reset with the window on takes a tenth of the width 60 as the step, 6. The bar then runs
    // from -(60 / 6) / 2 = -5 to 600 / 6 - 5 = 95.
    t.Reset(false, 0, true);
    EXPECT_DOUBLE_EQ(t.Xinc, 6);
    EXPECT_EQ(t.Min, -5);
    EXPECT_EQ(t.Max, 95);
    // Typing the width again: step w / 5, and 2.5 and 47.5 go to the even neighbour.
    ASSERT_EQ(t.ApplyWidth(60), TimeScroll::WidthResult::Applied);
    // A second ApplyWidth on a window that is already on takes w / 5 = 12 as the step. Half a
    // window is 60 / 12 / 2 = 2.5 steps, so Min is -2.5 → -2 and Max is 600 / 12 - 2.5 = 47.5 →
    // 48.
    EXPECT_DOUBLE_EQ(t.Xinc, 12);
    EXPECT_EQ(t.Min, -2);
    EXPECT_EQ(t.Max, 48);
    // Position 48 puts the lower edge at 48 × 12 = 576 and the upper edge at 576 + 60 = 636, past
    // the end of the record.
    t.ScrollTo(48);
    EXPECT_DOUBLE_EQ(t.Lower(), 576);
    EXPECT_DOUBLE_EQ(t.Upper(), 636);
    // Beyond the maximum the position is held at it.
    t.ScrollTo(60);
    EXPECT_EQ(t.Position, 48);
}

// In calendar mode TL is in days, so the step is 0.5 / 10 = 0.05 day. X0 is the start passed to
// Reset, so position 2 puts Lower at 45000.25 + 2 × 0.05.
TEST(TimeScroll, CalendarOriginIsTheShownStart) {
    TimeScroll t;
    t.TL = 0.5; // half a day
    t.Reset(true, 45000.25, false);
    t.ScrollTo(2);
    EXPECT_DOUBLE_EQ(t.X0, 45000.25);
    EXPECT_DOUBLE_EQ(t.Lower(), 45000.25 + 0.1);
}

// Each refused width returns its reason and leaves width, step and maximum untouched. The last
// case shows that a record of length 0 is reported as NoRecord, although 10 would also exceed it.
TEST(TimeScroll, RefusedWidthsChangeNothing) {
    struct Case {
        double tl, w;
        TimeScroll::WidthResult expect;
    };
    const Case cases[] = {{600, 601, TimeScroll::WidthResult::TooLong},
                          {600, 0, TimeScroll::WidthResult::NotPositive},
                          {600, -10, TimeScroll::WidthResult::NotPositive},
                          {0, 10, TimeScroll::WidthResult::NoRecord}};
    for (const Case& c : cases) {
        TimeScroll t;
        t.TL = c.tl;
        t.Reset(false, 0, false);
        // A copy taken before ApplyWidth, so the fields can be compared one by one afterwards.
        const TimeScroll before = t;
        EXPECT_EQ(t.ApplyWidth(c.w), c.expect) << c.w;
        EXPECT_EQ(t.Xwidth, before.Xwidth);
        EXPECT_EQ(t.Xinc, before.Xinc);
        EXPECT_EQ(t.Max, before.Max);
    }
}

// A single sample gives a length of 0. There is nothing to scroll, so step and bar range stay at 0
// even with the window asked on, and ScrollTo leaves Xmin at 0.
TEST(TimeScroll, ARecordWithoutLengthCannotBeScrolled) {
    TimeScroll t;
    t.TL = 0; // one sample
    t.Reset(false, 0, true);
    EXPECT_FALSE(t.Scrollable());
    EXPECT_EQ(t.Xinc, 0);
    EXPECT_EQ(t.Min, 0);
    EXPECT_EQ(t.Max, 0);
    t.ScrollTo(3);
    EXPECT_EQ(t.Xmin, 0);
}

TEST(TimeScroll, WidthMessageQuotesTheLength) {
    // The length is quoted exactly as the text passed in; no number formatting is applied.
    EXPECT_EQ(WidthTooLongMessage("600"), "幅は全長 600 より短くして下さい。");
}

// Two curves over a 100 × 100 pixel plot with data 0..10 on both axes.
struct Pick : ::testing::Test {
    // x maps 0..10 onto pixels 0..100, so 2 lands on 20. The left and right axes count upwards
    // from pixel 100, so left 5 lands on 50 and right 5.2 on 94.8.
    PixelAxis x{0, 10, 0, 100, false, false};
    PixelAxis left{0, 10, 100, 100, true, false};
    PixelAxis right{0, 100, 100, 100, true, false};
    std::vector<TLineSeries> curves;
    void SetUp() override {
        TLineSeries a;
        a.Active = true;
        a.X = {1, 2, 3};
        a.Y = {5, 5, 5};
        TLineSeries b = a;
        // Curve b is 0.2 above a at the first two points, which on the left axis is 2 pixels
        // higher: a's point 1 sits at (20, 50) and b's at (20, 48).
        b.Y = {5.2, 5.2, 7};
        curves = {a, b};
    }
};

TEST_F(Pick, PixelsFollowTheAxes) {
    EXPECT_DOUBLE_EQ(x.ToPixel(2), 20);
    EXPECT_DOUBLE_EQ(left.ToPixel(5), 50);
    // lg spans 1..100 over 200 pixels and puts 10, one decade of two, at pixel 100, as a
    // logarithmic scale does.
    PixelAxis lg{1, 100, 0, 200, false, true};
    EXPECT_DOUBLE_EQ(lg.ToPixel(10), 100);
}

TEST_F(Pick, TheLowerNumberedCurveWinsWithinThreePixels) {
    // From (21, 52), a's point 1 is 1 pixel off in x and 2 in y, so it is within reach. b's point
    // 1 is 4 pixels off in y.
    PickResult r = FindNearestPoint(curves, 2, x, left, right, 21, 52);
    ASSERT_TRUE(r.Found());
    EXPECT_EQ(r.Curve, 0);
    EXPECT_EQ(r.Point, 1u);
    EXPECT_EQ(r.Px, 20);
    EXPECT_EQ(r.Py, 50);
    // Four pixels away is out of reach.
    EXPECT_FALSE(FindNearestPoint(curves, 2, x, left, right, 24, 50).Found());
    EXPECT_FALSE(FindNearestPoint(curves, 2, x, left, right, 20, 54).Found());
}

TEST_F(Pick, HiddenCurvesAndTheRightAxisAreRespected) {
    curves[0].Active = false;
    PickResult r = FindNearestPoint(curves, 2, x, left, right, 20, 48);
    ASSERT_TRUE(r.Found());
    EXPECT_EQ(r.Curve, 1);
    // On the right axis 5.2 sits at pixel 94.8 → 95.
    curves[1].Look.VertAxis = TVertAxis::Right;
    // On the right axis, b's point 1 rounds to pixel 95, 2 below the cursor at 93. Curve a is
    // inactive and is skipped.
    r = FindNearestPoint(curves, 2, x, left, right, 20, 93);
    ASSERT_TRUE(r.Found());
    EXPECT_EQ(r.Py, 95);
    // Curves beyond the count in use are not searched.
    EXPECT_FALSE(FindNearestPoint(curves, 1, x, left, right, 20, 93).Found());
}

TEST_F(Pick, LongSortedAndUnsortedCurvesGiveTheFirstPointInReach) {
    // 10001 points over 0..10: about 10 points per pixel.
    TLineSeries dense;
    dense.Active = true;
    // X runs from 0 to 10 in steps of 0.001 with Y fixed at 5, so many points share each pixel
    // around (50, 50).
    for (int i = 0; i <= 10000; ++i) {
        dense.X.push_back(i / 1000.0);
        dense.Y.push_back(5);
    }
    TLineSeries shuffled = dense;
    // Reversing only X makes the keys descend, so the search cannot assume sorted keys.
    std::reverse(shuffled.X.begin(), shuffled.X.end());
    for (const TLineSeries& c : {dense, shuffled}) {
        const std::vector<TLineSeries> one = {c};
        const PickResult r = FindNearestPoint(one, 1, x, left, right, 50, 50);
        ASSERT_TRUE(r.Found());
        // The first point in point order whose pixel is within 3 of 50.
        std::size_t expect = 0;
        // The expected index comes from a plain scan in storage order, so the search must return
        // the first point in reach, not the closest one.
        while (std::abs(std::round(x.ToPixel(c.X[expect])) - 50) > 3)
            ++expect;
        EXPECT_EQ(r.Point, expect);
        EXPECT_LE(std::abs(r.Px - 50), 3);
    }
}

TEST(ReadOut, SampleIndexTextAndEditorRule) {
    // In calendar mode, (45000.5 - 45000) / 0.25 gives sample 2; a step of 0 yields -1. In these
    // cases the editor opens only when the first number is at least 0 and below the third, and the
    // second is not negative.
    EXPECT_EQ(PickedSampleIndex(2.5, false, 0, 1), 3); // halves away from zero
    EXPECT_EQ(PickedSampleIndex(45000.5, true, 45000.0, 0.25), 2);
    EXPECT_EQ(PickedSampleIndex(1, false, 0, 0), -1);
    EXPECT_EQ(ReadOutText("12.5", "s", "Level", "0.25", "m"), "t=12.5s, Level=0.25m");
    EXPECT_TRUE(PickOpensDataEditor(1, 0, 2));
    EXPECT_FALSE(PickOpensDataEditor(2, 0, 2)); // a calculated item or result
    EXPECT_FALSE(PickOpensDataEditor(-1, 5, 2));
    EXPECT_FALSE(PickOpensDataEditor(0, -1, 2));
}

TEST(CalendarStep, FirstLetterFoundInOrderSNHDMY) {
    // The letters are tried in the order s, n, h, d, m, y and the first one present in the format
    // decides. So "yyyy/mm/dd" is Day because d is tried before m, and "Q" contains none of them.
    const std::pair<const char*, CalendarStep> cases[] = {
        {"hh:nn:ss", CalendarStep::Second}, {"hh:nn", CalendarStep::Minute},
        {"yyyy/mm/dd", CalendarStep::Day},  {"m/d", CalendarStep::Day},
        {"yy/mm", CalendarStep::Month},     {"mmm yy", CalendarStep::Month},
        {"yy", CalendarStep::Year},         {"Q", CalendarStep::None}};
    for (const auto& [f, step] : cases)
        EXPECT_EQ(CalendarStepOfFormat(f), step) << f;
    // Steps are measured in days: a minute is 1/1440 and a year is taken as 365.
    EXPECT_DOUBLE_EQ(CalendarStepDays(CalendarStep::Minute), 1.0 / 1440);
    EXPECT_DOUBLE_EQ(CalendarStepDays(CalendarStep::Year), 365);
}

TEST(Enabling, NothingFileDependentWithoutAFile) {
    // A default state has no file loaded, and every file-dependent switch stays off.
    const CommandEnabling e = EnablingFor({});
    EXPECT_FALSE(e.CloseFile || e.Print || e.GraphMenu || e.DataMenu || e.AnalysisMenu || e.ToolMenu ||
                 e.FileButtons || e.ChartVisible || e.MonthlyAna || e.ContAna);
}

TEST(Enabling, PeriodStatisticsAndBurstBatchFollowTheFile) {
    struct Case {
        int iteration, ns;
        double dt;
        int unit;
        bool monthly, contAna;
    };
    // MonthlyAna needs one burst spanning at least a day: 1440 samples of a minute reach it
    // exactly, while 1440 × 59 s = 84960 s falls short. ContAna follows from several bursts,
    // whatever their length.
    const Case cases[] = {
        {1, 1440, 1, 3, true, false},   // one day of minutes
        {1, 1440, 59, 2, false, false}, // 59 s steps: just under a day
        {3, 100000, 1, 3, false, true}, // several bursts, whatever their length
        {1, 2, 1, 5, true, false},      // two days
    };
    for (const Case& c : cases) {
        LoadedFileState s;
        s.Loaded = true;
        s.Iteration = c.iteration;
        s.NS = c.ns;
        s.DT = c.dt;
        s.SampInterUnit = c.unit;
        s.NumFile = 1;
        s.FromFile = true;
        const CommandEnabling e = EnablingFor(s);
        EXPECT_EQ(e.MonthlyAna, c.monthly) << c.ns << " " << c.dt;
        EXPECT_EQ(e.ContAna, c.contAna);
        EXPECT_TRUE(e.CloseFile && e.GraphMenu && e.ToolMenu && e.AnalysisMenu && e.HeaderInfo &&
                    e.MultiFile);
    }
    LoadedFileState memory;
    // Loaded but not read from a file, so header information and the multi-file command stay off.
    memory.Loaded = true;
    EXPECT_FALSE(EnablingFor(memory).HeaderInfo); // data not from a file
    EXPECT_FALSE(EnablingFor(memory).MultiFile);
}

TEST(FileNames, ImageAndGraphFormatExtensions) {
    // Only the extension of the last path part is removed; the dot in the folder x.y is kept.
    EXPECT_EQ(PathWithoutExtension("/d/x.y/run1.sdf"), "/d/x.y/run1");
    EXPECT_EQ(ChartImageFileName("/d/run1", ChartImageKind::Svg), "/d/run1.svg");
    // An existing extension is replaced, not appended to; a name without one gets it added.
    EXPECT_EQ(ChartImageFileName("/d/run1.svg", ChartImageKind::Bmp), "/d/run1.bmp");
    EXPECT_EQ(ChartImageFileName("/d/run1.bmp", ChartImageKind::Png), "/d/run1.png");
    EXPECT_EQ(GraphFormatFileName("/d/mine"), "/d/mine.gft");
    // The graph format name ends in .gft whether or not another extension was typed.
    EXPECT_EQ(GraphFormatFileName("/d/mine.txt"), "/d/mine.gft");
}

} // namespace
