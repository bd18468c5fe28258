/*
 * Tests the channel list that turns a file's channels, calculated items and added results into
 * chart curves, and the span and reduction helpers used to draw file channels. A fake chart
 * records curve counts, points, axis titles and redraws, and a fake source gives calculated
 * values. Before each test, the ShownFile fixture builds a two-channel file and runs
 * TakeFileChannels, AssignDefaultAxes and ResetGraph in that order, so curves and titles already
 * exist. The free tests check the helpers against plain scans over pseudo-random data.
 */
#include "analysis/main/Channels.h"

#include "core/Errors.h"
#include "core/SDFdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace velmora;

namespace {

// Records what the channel list asks of the chart.
class FakeChart : public ChartSink {
  public:
    // Resizing here keeps the later at() calls in UpdateCurve within range; an index past the
    // count would throw.
    void SetCurveCount(int n) override { curves.resize(static_cast<std::size_t>(n)); }
    // A file channel's curve is kept as the points it draws.
    void UpdateCurve(int k, const TLineSeries& s) override {
        TLineSeries& c = curves.at(static_cast<std::size_t>(k));
        c = s;
        // Points() expands the curve to plain X and Y, and Samples is then cleared. Tests can so
        // compare vectors whether the curve reads the burst or holds its own points.
        s.Points(c.X, c.Y);
        c.Samples = {};
    }
    void SetVerticalAxisTitles(const std::string& l, const std::string& r) override {
        left = l;
        right = r;
    }
    void Replot() override { ++replots; }
    void ProcessMessages() override { ++pumps; }
    std::vector<TLineSeries> curves;
    std::string left, right;
    int replots = 0, pumps = 0;
};

class FakeCalItems : public CalItemSource {
  public:
    int NumberOfCalItems() const override { return static_cast<int>(items.size()); }
    TCalItem Item(int k) const override { return items.at(static_cast<std::size_t>(k)); }
    // A value made from item and sample: item 1 at sample 5 gives 2005, as the calculated-item
    // test expects.
    double CalItemValue(int k, int i) const override { return 1000.0 * (k + 1) + i; }
    std::vector<TCalItem> items;
};

// A shown file of two channels (m and degC), 30 samples at 0.5 s.
struct ShownFile : ::testing::Test {
    core::SDFdata sdf;
    FakeChart chart;
    // This member is built from sdf and chart, so those two must stay declared before it; members
    // are initialised in declaration order.
    ChannelList list{sdf, chart};
    TSeriesPropTable looks;

    void SetUp() override {
        // The default look table is seeded before the channels are taken, so the channels and
        // curves below get their looks from it.
        SetDefaultSeriesProps(looks);
        list.SeedLooks(looks);
        sdf.Nch = 2;
        sdf.NS = 30;
        sdf.SamplingInterval = 0.5;
        sdf.ChItem[0] = "Level";
        sdf.ChScale[0] = "m";
        sdf.ChItem[1] = "Temp";
        sdf.ChScale[1] = "degC";
        // A physical value is A × raw + B. For example, Level at sample 3 has raw 30, giving 0.01
        // × 30 + 1 = 1.3, and Temp's raw 200 gives 0.1 × 200 = 20.0.
        sdf.A[0] = 0.01f;
        sdf.B[0] = 1.0f;
        sdf.A[1] = 0.1f;
        sdf.B[1] = 0.0f;
        sdf.DataInt.assign(2, std::vector<int16_t>(30));
        for (int s = 0; s < 30; ++s) {
            sdf.DataInt[0][static_cast<std::size_t>(s)] = static_cast<int16_t>(s * 10);
            sdf.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(200 + s);
        }
        list.TakeFileChannels(0);
        list.AssignDefaultAxes();
        list.ResetGraph();
    }

    void Add(const std::string& item, const std::string& unit, std::vector<double> x, std::vector<double> y) {
        list.AddGraph(static_cast<int>(x.size()), x, y, 0.0f, 1.0f, item, unit);
    }
};

TEST_F(ShownFile, FileChannelsAreDrawnOnTheirUnitsAxes) {
    EXPECT_EQ(list.NumberOfChannel, 2);
    ASSERT_EQ(chart.curves.size(), 2u);
    EXPECT_EQ(chart.left, "m");
    EXPECT_EQ(chart.right, "degC");
    EXPECT_EQ(list.Channel[1].Line.VertAxis, TVertAxis::Right);
    EXPECT_EQ(chart.curves[0].X.size(), 30u);
    // Sample 3 at 0.5 s per sample lies at 1.5 s.
    EXPECT_DOUBLE_EQ(chart.curves[0].X[3], 1.5);
    EXPECT_NEAR(chart.curves[0].Y[3], 1.3, 1e-6);
    EXPECT_EQ(chart.curves[1].Look.Color, clBlue);
}

TEST_F(ShownFile, MissingSamplesGiveNoPointAndTheMissingMarker) {
    for (int s = 10; s <= 19; ++s)
        sdf.DataInt[0][static_cast<std::size_t>(s)] = core::ErrCode;
    std::vector<double> dat(10, 0.0);
    // All ten samples are missing, so none count as present.
    EXPECT_EQ(list.StoreData(0, 10, 19, dat), 0u);
    for (double v : dat) {
        EXPECT_EQ(v, core::MissingValue);
        EXPECT_NEAR(v / 3.3e38, 1.0, 1e-7);
    }
    list.ResetGraph();
    // The ten missing samples give no points, leaving 20 of the 30.
    EXPECT_EQ(chart.curves[0].X.size(), 20u);
}

TEST_F(ShownFile, StoreDataReadsPhysicalValuesWithTheFilesCoefficients) {
    std::vector<double> dat(3);
    // Raw values 200 and 202 times 0.1 give 20.0 and 20.2; all three samples are present.
    EXPECT_EQ(list.StoreData(1, 0, 2, dat), 3u);
    EXPECT_NEAR(dat[0], 20.0, 1e-5);
    EXPECT_NEAR(dat[2], 20.2, 1e-5);
}

TEST_F(ShownFile, StoreDataLimits) {
    std::vector<double> dat(5, 7.0);
    EXPECT_EQ(list.StoreData(0, 4, 3, dat), 0u); // i2 < i1
    // An empty request wrote nothing, so the marker 7.0 is still there.
    EXPECT_EQ(dat[0], 7.0);
    EXPECT_THROW(list.StoreData(2, 0, 1, dat), core::RangeError);  // no such channel
    EXPECT_THROW(list.StoreData(0, 0, 30, dat), core::RangeError); // beyond the burst
    // Samples 0 to 9 need ten places, but dat holds five.
    EXPECT_THROW(list.StoreData(0, 0, 9, dat), core::RangeError);  // array too short
}

TEST_F(ShownFile, AddedResultIsReadBackAtTheSampleOfItsTime) {
    // Added points are matched to samples by time. The last x is 1.48 s, which is 2.96 steps of
    // 0.5 s and lands on sample 3. Sample 4 gets no point, so four of the five are present.
    Add("Smoothed", "m", {0.0, 0.5, 1.0, 0.96 * 0.5 + 1.0}, {1.0, 2.0, 3.0, 4.0});
    ASSERT_EQ(list.NumberOfChannel, 3);
    std::vector<double> dat(5);
    EXPECT_EQ(list.StoreData(2, 0, 4, dat), 4u);
    EXPECT_EQ(dat[0], 1.0);
    EXPECT_EQ(dat[1], 2.0);
    EXPECT_EQ(dat[2], 3.0);
    EXPECT_EQ(dat[3], 4.0); // 0.96 of a step still lands on its sample
    EXPECT_EQ(dat[4], core::MissingValue);

    // 0.48 s is 0.96 of a step, so this point lands on sample 1.
    Add("Early", "m", {0.96 * 0.5}, {9.0});
    std::vector<double> one(2);
    list.StoreData(3, 0, 1, one);
    EXPECT_EQ(one[1], 9.0);
}

TEST_F(ShownFile, AddedValueAtTheMissingLimitGivesNoPoint) {
    // 3.0e38 is treated as missing: the curve draws two points and StoreData finds two present.
    Add("Gap", "m", {0.0, 0.5, 1.0}, {1.0, 3.0e38, 2.0});
    EXPECT_EQ(chart.curves.back().X.size(), 2u);
    std::vector<double> dat(3);
    EXPECT_EQ(list.StoreData(2, 0, 2, dat), 2u);
    EXPECT_EQ(dat[1], core::MissingValue);
}

TEST_F(ShownFile, AddedResultChoosesItsAxisByUnit) {
    // A unit equal to the left axis unit goes left, and one equal to the right unit goes right.
    Add("OnLeft", "m", {0.0}, {1.0});
    EXPECT_EQ(list.Channel[2].Line.VertAxis, TVertAxis::Left);
    Add("OnRight", "degC", {0.0}, {1.0});
    EXPECT_EQ(list.Channel[3].Line.VertAxis, TVertAxis::Right);

    // Neither unit while the left axis has a title and no right unit is set:
    // right axis, its title left as it is.
    list.RightUnit.clear();
    list.RightTitle.clear();
    Add("Other", "hPa", {0.0}, {1.0});
    EXPECT_EQ(list.Channel[4].Line.VertAxis, TVertAxis::Right);
    EXPECT_EQ(list.RightTitle, "");
    EXPECT_EQ(list.Channel[4].Scale, "hPa");
}

TEST_F(ShownFile, AddedNamesAreCutToTheirFieldWidths) {
    // The item is cut to its first 16 characters, "  A very long re", and then trimmed, giving "A
    // very long re". The unit is cut to 8, " unit-wi", and trimmed the same way. The title is only
    // trimmed.
    Add("  A very long result name  ", " unit-with-long-name ", {0.0}, {1.0});
    EXPECT_EQ(list.Channel[2].Item, "A very long re"); // cut to 16, then trimmed
    EXPECT_EQ(list.Channel[2].Line.Title, "A very long result name");
    EXPECT_EQ(list.Channel[2].Scale, "unit-wi");
    // Double-byte characters are never split.
    Add("水位水位水位水位水位", "m", {0.0}, {1.0});
    EXPECT_EQ(list.Channel[3].Item, "水位水位水位水位");
}

TEST_F(ShownFile, AddGraphRefusesShortArraysWithoutChangingAnything) {
    std::vector<double> x = {0.0, 0.5}, y = {1.0};
    // y holds one value for a count of two; the throw comes before any counter moves.
    EXPECT_THROW(list.AddGraph(2, x, y, 0, 1, "Bad", "m"), core::RangeError);
    EXPECT_EQ(list.NumberOfChannel, 2);
    EXPECT_EQ(list.NSeries, 2);
    EXPECT_EQ(list.NumberOfAddedChannels, 0);
}

TEST_F(ShownFile, AddGraphRefusesWhenTheListIsFull) {
    // The count is forced to the limit, so the next result has no room.
    list.NumberOfChannel = MaxChannels;
    std::vector<double> x = {0.0}, y = {1.0};
    EXPECT_THROW(list.AddGraph(1, x, y, 0, 1, "Full", "m"), core::RangeError);
    EXPECT_EQ(list.NumberOfChannel, MaxChannels);
}

TEST_F(ShownFile, HidingTheFirstOfThreeResultsKeepsTheOthersWithTheirLooks) {
    Add("R1", "m", {0.0}, {1.0});
    Add("R2", "m", {0.0, 0.5}, {2.0, 2.5});
    Add("R3", "m", {0.0, 0.5, 1.0}, {3.0, 3.5, 4.0});
    // The looks of R2 and R3 are kept so the test can check that they move down with them.
    const TColor c2 = list.Channel[3].Line.Color, c3 = list.Channel[4].Line.Color;
    // Deactivating R1 and then running ResetGraph removes it; R2 and R3 move into its place.
    list.Channel[2].Line.Active = false;
    list.ResetGraph();
    EXPECT_EQ(list.NumberOfAddedChannels, 2);
    EXPECT_EQ(list.NumberOfChannel, 4);
    EXPECT_EQ(list.Channel[2].Line.Title, "R2");
    EXPECT_EQ(list.Channel[3].Line.Title, "R3");
    EXPECT_EQ(list.Channel[2].Line.Color, c2);
    EXPECT_EQ(list.Channel[3].Line.Color, c3);
    ASSERT_EQ(chart.curves.size(), 4u);
    EXPECT_EQ(chart.curves[2].Y, (std::vector<double>{2.0, 2.5}));
    EXPECT_EQ(chart.curves[3].Y, (std::vector<double>{3.0, 3.5, 4.0}));
    EXPECT_EQ(c3, clBlack);
    EXPECT_EQ(chart.curves[3].Look.Color, 1u); // a black pen is given colour value 1
    EXPECT_EQ(chart.curves[3].SeriesColor, clBlack);
}

TEST_F(ShownFile, HiddenFileChannelMovesTheAddedCurvesDown) {
    Add("R1", "m", {0.0}, {1.0});
    // A hidden file channel gets LineNo -1, and the added result's curve moves from index 2 to 1.
    // StoreData still reads the result by its channel index.
    list.Channel[0].Line.Active = false;
    list.ResetGraph();
    EXPECT_EQ(list.NSeries, 2);
    EXPECT_EQ(list.Channel[0].LineNo, -1);
    EXPECT_EQ(list.Channel[2].LineNo, 1);
    EXPECT_EQ(chart.curves[1].Y, (std::vector<double>{1.0}));
    std::vector<double> dat(1);
    EXPECT_EQ(list.StoreData(2, 0, 0, dat), 1u);
}

TEST_F(ShownFile, RemovingOrChangingBurstDropsEveryResult) {
    bool enabled = false;
    list.ResultsChanged = [&](bool on) { enabled = on; };
    Add("R1", "m", {0.0}, {1.0});
    EXPECT_TRUE(enabled);
    // RemoveAddedResults reports false through ResultsChanged and cuts the chart back to the file
    // curves.
    list.RemoveAddedResults();
    EXPECT_FALSE(enabled);
    EXPECT_EQ(list.NumberOfChannel, 2);
    EXPECT_EQ(chart.curves.size(), 2u);

    Add("R2", "m", {0.0}, {1.0});
    // DropAddedResults also clears the added count, leaving only the two file channels.
    list.DropAddedResults();
    EXPECT_EQ(list.NumberOfAddedChannels, 0);
    EXPECT_EQ(list.NumberOfChannel, 2);
}

TEST_F(ShownFile, ItemDialogOnANewResultRedrawsOnOk) {
    int asked = -1;
    // The fake dialog records the channel, recolours it and returns 1. The curve must be redrawn
    // afterwards to show the new colour.
    list.OpenItemDialog = [&](int ich) {
        asked = ich;
        list.Channel[static_cast<std::size_t>(ich)].Line.Color = clGreen;
        return 1;
    };
    Add("R1", "m", {0.0}, {1.0});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(chart.curves[2].Look.Color, clGreen);
}

// A result given back as a curve opens no dialog of its own: the caller
// that wants the item dialog asks for it on the channel it got.
TEST_F(ShownFile, AddCurveOpensNoDialogTheCallerAsksForItByName) {
    int opened = 0;
    bool enabled = false;
    list.ResultsChanged = [&](bool on) { enabled = on; };
    list.OpenItemDialog = [&](int ich) {
        ++opened;
        list.Channel[static_cast<std::size_t>(ich)].Line.Color = clGreen;
        return 1;
    };
    // AddCurve is reached through the ResultCurves base. It returns the new channel's index and,
    // unlike AddGraph, opens no dialog.
    velmora::ResultCurves& results = list;
    const int ich = results.AddCurve(2, {0.0, 0.5}, {1.0, 2.0}, 0.5f, 0.25f, "R1", "m");
    EXPECT_EQ(ich, 2);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(enabled);
    // AddCurve passes 0.5 then 0.25. The checks show the first is stored as B and the second as A.
    EXPECT_EQ(list.Channel[2].A, 0.25f); // C1
    EXPECT_EQ(list.Channel[2].B, 0.5f);  // C0
    ASSERT_EQ(chart.curves.size(), 3u);
    EXPECT_EQ(chart.curves[2].X, (std::vector<double>{0.0, 0.5}));
    results.OpenItemDialogOn(ich);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(chart.curves[2].Look.Color, clGreen);
}

TEST_F(ShownFile, CalculatedItemsMoveAddedResultsAsABlock) {
    FakeCalItems cal;
    list.SetCalItemSource(&cal);
    Add("R1", "m", {0.0}, {1.0});
    Add("R2", "m", {0.0}, {2.0});
    Add("R3", "m", {0.0}, {3.0});

    // Two calculated items appear. Each call here passes the number of calculated items before the
    // change: 0 now, 2 when they are removed.
    cal.items = {{"C1", "m", "X1*2", 1, 0}, {"C2", "m", "X1*3", 1, 0}};
    list.CalItemCountChanged(0);
    // The calculated items sit right after the two file channels. The three results move behind
    // them as a block, to indices 4 to 6.
    EXPECT_EQ(list.NumberOfChannel, 7);
    EXPECT_EQ(list.Channel[2].Line.Title, "C1");
    EXPECT_EQ(list.Channel[3].Line.Title, "C2");
    EXPECT_EQ(list.Channel[4].Line.Title, "R1");
    EXPECT_EQ(list.Channel[6].Line.Title, "R3");
    list.ResetGraph();
    std::vector<double> dat(1);
    list.StoreData(6, 0, 0, dat);
    EXPECT_EQ(dat[0], 3.0);
    // Channel 3 is calculated item 1; at sample 5 the fake gives 1000 × 2 + 5 = 2005. Its curve
    // covers all 30 samples.
    list.StoreData(3, 5, 5, dat);
    EXPECT_EQ(dat[0], 2005.0);
    EXPECT_EQ(chart.curves[3].Y.size(), 30u);

    cal.items.clear();
    // Removing the items moves the results back to indices 2 to 4, and R3 still reads 3.0.
    list.CalItemCountChanged(2);
    list.ResetGraph();
    EXPECT_EQ(list.NumberOfChannel, 5);
    EXPECT_EQ(list.Channel[2].Line.Title, "R1");
    EXPECT_EQ(list.Channel[4].Line.Title, "R3");
    list.StoreData(4, 0, 0, dat);
    EXPECT_EQ(dat[0], 3.0);
    list.SetCalItemSource(nullptr);
}

TEST_F(ShownFile, VectorAxisCountsAsUsedAndIsTitledWhenNoCurveUsesIt) {
    // Level (m) is on the left, Temp (degC) on the right.
    struct Case {
        const char* name;
        bool hideLevel, hideTemp, on;
        TVertAxis axis;
        std::string left, right, leftUnit, rightUnit;
    };
    const Case cases[] = {
        {"no curve on the vector's axis", true, false, true, TVertAxis::Left, "Velocity (cm/s)", "degC", "m",
         "degC"},
        {"a curve keeps its title", false, false, true, TVertAxis::Right, "m", "degC", "m", "degC"},
        {"nothing shown: the other axis cleared", true, true, true, TVertAxis::Right, "", "Velocity (cm/s)",
         "", "degC"},
        {"overlay off: an unused axis is cleared", true, false, false, TVertAxis::Left, "", "degC", "",
         "degC"},
    };
    for (const Case& c : cases) {
        // The vector hook is cleared before AssignDefaultAxes, so each case starts from the plain
        // unit layout.
        list.VectorAxis = nullptr;
        list.LeftTitle.clear();
        list.RightTitle.clear();
        list.AssignDefaultAxes();
        list.Channel[0].Line.Active = !c.hideLevel;
        list.Channel[1].Line.Active = !c.hideTemp;
        // In the first case Level is hidden and the vector is on the left, so the left title
        // becomes the vector's. The units stay m and degC.
        list.VectorAxis = [&c] {
            ChannelList::VectorAxisUse v;
            v.on = c.on;
            v.axis = c.axis;
            v.title = "Velocity (cm/s)";
            return v;
        };
        list.ResetGraph();
        EXPECT_EQ(list.LeftTitle, c.left) << c.name;
        EXPECT_EQ(list.RightTitle, c.right) << c.name;
        EXPECT_EQ(chart.left, c.left) << c.name;
        EXPECT_EQ(chart.right, c.right) << c.name;
        EXPECT_EQ(list.LeftUnit, c.leftUnit) << c.name;
        EXPECT_EQ(list.RightUnit, c.rightUnit) << c.name;
    }
}

TEST_F(ShownFile, TimeAxisChangeRescalesAddedResults) {
    Add("R1", "m", {1.0}, {5.0});
    // The time unit switches from seconds to minutes.
    sdf.SamplingInterval = 0.5 / 60; // seconds to minutes
    // The result's x of 1 s becomes 1/60 minute. It still reads back at sample 2, because the
    // sampling interval changed by the same factor.
    list.TimeAxisChanged(1.0 / 60, false);
    EXPECT_NEAR(chart.curves[2].X[0], 1.0 / 60, 1e-12);
    std::vector<double> dat(3);
    list.StoreData(2, 0, 2, dat);
    EXPECT_EQ(dat[2], 5.0);

    sdf.SamplingInterval = 0.5 / 86400;
    list.DisplayedStartTime = 45000.0;
    // On a calendar axis the times become days added to DisplayedStartTime. For example, 1 s
    // becomes 45000 + 1/86400.
    list.TimeAxisChanged(60.0 / 86400, true);
    EXPECT_NEAR(chart.curves[2].X[0], 45000.0 + 1.0 / 86400, 1e-9);
    EXPECT_NEAR(chart.curves[0].X[1], 45000.0 + 0.5 / 86400, 1e-9);
    list.StoreData(2, 0, 2, dat);
    EXPECT_EQ(dat[2], 5.0);
}

TEST_F(ShownFile, AThirdUnitStartsHidden) {
    sdf.Nch = 3;
    sdf.ChItem[2] = "Press";
    sdf.ChScale[2] = "hPa";
    sdf.DataInt.push_back(std::vector<int16_t>(30, 5));
    // A third unit needs a fresh list. With Clear() and then TakeFileChannels, the hPa channel has
    // no axis of its own.
    list.Clear();
    EXPECT_FALSE(list.TakeFileChannels(0));
    // The hPa channel starts inactive, so only two curves are drawn.
    EXPECT_EQ(list.AssignDefaultAxes(), 1);
    EXPECT_FALSE(list.Channel[2].Line.Active);
    list.ResetGraph();
    EXPECT_EQ(chart.curves.size(), 2u);
}

TEST_F(ShownFile, SameLayoutNeedsEqualNamesUnitsAndChannelCount) {
    // With the same names, units and 2 channels, a call with 3 reports the same layout; a call
    // with 4 does not.
    EXPECT_TRUE(list.TakeFileChannels(3));
    EXPECT_FALSE(list.TakeFileChannels(4));
    sdf.ChItem[1] = "A name longer than sixteen";
    // The name stored here is cut to 16 characters. The next comparison against the file's full
    // name therefore fails.
    list.TakeFileChannels(3);
    EXPECT_FALSE(list.TakeFileChannels(3)); // the stored name is cut
}

// The span of the present samples, against a plain scan: every length
// around the 16-sample blocks, the missing code in every lane, and the
// extreme values next to it.
TEST(SpanOfPresent, SkipsMissingSamplesAtEveryPosition) {
    // The reference scan: it skips the missing code and tracks the minimum and maximum of the
    // rest.
    const auto plain = [](std::span<const int16_t> raw) {
        TRawSpan s;
        for (const int16_t r : raw) {
            if (r == core::ErrCode) continue;
            s.Min = s.Any ? std::min(s.Min, r) : r;
            s.Max = s.Any ? std::max(s.Max, r) : r;
            s.Any = true;
        }
        return s;
    };
    std::vector<int16_t> raw(100);
    uint32_t seed = 777;
    const int16_t specials[] = {core::ErrCode, INT16_MAX, INT16_MIN + 1, 0, -1};
    for (std::size_t n = 0; n <= raw.size(); ++n) {
        for (int round = 0; round < 20; ++round) {
            for (std::size_t i = 0; i < n; ++i) {
                // A linear congruential step. When the top four bits are below 6 (6 of 16 cases),
                // a special value is picked instead of a random one.
                seed = seed * 1664525u + 1013904223u;
                raw[i] = (seed >> 28) < 6 ? specials[(seed >> 8) % 5] : static_cast<int16_t>(seed >> 16);
            }
            const std::span<const int16_t> part(raw.data(), n);
            const TRawSpan want = plain(part), got = SpanOfPresent(part);
            ASSERT_EQ(got.Any, want.Any) << "length " << n;
            if (!want.Any) continue;
            ASSERT_EQ(got.Min, want.Min) << "length " << n;
            ASSERT_EQ(got.Max, want.Max) << "length " << n;
        }
    }
    // Forty missing samples give no span. A single present value at index 37 is then both the
    // minimum and the maximum, even at the extremes.
    const std::vector<int16_t> missing(40, core::ErrCode);
    EXPECT_FALSE(SpanOfPresent(missing).Any);
    std::vector<int16_t> one = missing;
    one[37] = INT16_MAX;
    EXPECT_EQ(SpanOfPresent(one).Min, INT16_MAX);
    one[37] = INT16_MIN + 1;
    EXPECT_EQ(SpanOfPresent(one).Max, INT16_MIN + 1);
}

// A file channel's curve reduced to pixel columns spans in every column
// exactly the values its samples span there, keeps the time order, carries
// the line on to the nearest present sample outside the range, and shows
// every present sample when few are visible.
TEST(ReduceSamples, EachColumnSpansWhatItsSamplesSpan) {
    core::SDFdata sdf;
    sdf.Nch = 1;
    sdf.NS = 200000;
    sdf.DataInt.assign(1, std::vector<int16_t>(200000));
    auto& raw = sdf.DataInt[0];
    uint32_t seed = 12345;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        raw[i] = static_cast<int16_t>(static_cast<int>(seed >> 16) - 32768);
        // Every seventh block of 1000 samples (3000 to 3999, 10000 to 10999, and so on) is
        // missing, as is any random draw equal to the missing code.
        if (raw[i] == core::ErrCode || (i / 1000) % 7 == 3) raw[i] = core::ErrCode; // gaps of 1000
    }
    // Sample 0 is forced present so that ranges reaching before the burst's start have a present
    // sample there.
    raw[0] = 5;
    struct Case {
        long double a, b;
        double x0, dx, lo, hi;
        int columns;
    };
    const Case cases[] = {
        {0.01L, 1, 0, 0.5, 0, 99999.5, 640},             // the whole burst
        {-0.25L, 3, 45000, 1e-5, 45000.3, 45001.7, 997}, // calendar days, falling scale, a part
        {1, 0, 0, 1, 123456.5, 150000.25, 1},            // one column
        {1, 0, 0, 1, 2000, 2000 + 900, 500},             // few samples: every one
        {1, 0, 0, 1, -500, 100, 300},                    // the range starts before the burst
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.columns);
        const TSampleSource src{&sdf, 0, raw.size(), k.a, k.b, k.x0, k.dx};
        std::vector<double> x, y;
        const TReduction red = ReduceSamples(src, k.lo, k.hi, k.columns, x, y);
        ASSERT_EQ(x.size(), y.size());
        ASSERT_TRUE(std::is_sorted(x.begin(), x.end()));
        // Columns have equal width and are clamped. For example, t equal to hi gives
        // floor(columns), which is pulled back to the last column.
        const auto columnOf = [&](double t) {
            return std::clamp(static_cast<int>(std::floor((t - k.lo) / (k.hi - k.lo) * k.columns)), 0,
                              k.columns - 1);
        };
        constexpr double inf = std::numeric_limits<double>::infinity();
        std::vector<double> wantLo(k.columns, inf), wantHi(k.columns, -inf), gotLo = wantLo, gotHi = wantHi;
        std::size_t visible = 0;
        // These record the nearest present samples outside the range. The reduction must run its
        // line on to them.
        long lastBefore = -1, firstAfter = -1;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == core::ErrCode) continue;
            const double t = src.Time(i), v = src.Value(raw[i]);
            if (t < k.lo) {
                lastBefore = static_cast<long>(i);
                continue;
            }
            if (t > k.hi) {
                if (firstAfter < 0) firstAfter = static_cast<long>(i);
                continue;
            }
            ++visible;
            const int c = columnOf(t);
            wantLo[c] = std::min(wantLo[c], v);
            wantHi[c] = std::max(wantHi[c], v);
        }
        std::size_t inside = 0;
        // Only points inside the range count toward the column spans; the continuation points
        // outside are left out.
        for (std::size_t p = 0; p < x.size(); ++p) {
            if (x[p] < k.lo || x[p] > k.hi) continue;
            ++inside;
            const int c = columnOf(x[p]);
            gotLo[c] = std::min(gotLo[c], y[p]);
            gotHi[c] = std::max(gotHi[c], y[p]);
        }
        for (int c = 0; c < k.columns; ++c) {
            ASSERT_EQ(gotLo[c], wantLo[c]) << "column " << c;
            ASSERT_EQ(gotHi[c], wantHi[c]) << "column " << c;
        }
        // It reports the visible samples and the span of their values.
        std::size_t first = raw.size(), end = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (src.Time(i) < k.lo || src.Time(i) > k.hi) continue;
            first = std::min(first, i);
            end = i + 1;
        }
        EXPECT_EQ(red.First, first);
        EXPECT_EQ(red.End, end);
        const double lowest = *std::min_element(wantLo.begin(), wantLo.end());
        const double highest = *std::max_element(wantHi.begin(), wantHi.end());
        ASSERT_EQ(red.Span.Any, visible > 0);
        // Span holds raw values. On a falling scale the lowest raw value gives the highest
        // physical one, so both ends are compared after conversion.
        EXPECT_EQ(std::min(src.Value(red.Span.Min), src.Value(red.Span.Max)), lowest);
        EXPECT_EQ(std::max(src.Value(red.Span.Min), src.Value(red.Span.Max)), highest);
        // Up to kFullResolutionPoints every visible sample is drawn. Above that, each column gives
        // at most four points.
        if (visible <= kFullResolutionPoints) {
            EXPECT_EQ(inside, visible);
        } else {
            EXPECT_LE(inside, 4u * static_cast<unsigned>(k.columns));
        }
        // The lines go on to the nearest present samples outside.
        EXPECT_EQ(x.front() < k.lo, lastBefore >= 0);
        if (lastBefore >= 0) {
            EXPECT_EQ(x.front(), src.Time(static_cast<std::size_t>(lastBefore)));
        }
        EXPECT_EQ(x.back() > k.hi, firstAfter >= 0);
        if (firstAfter >= 0) {
            EXPECT_EQ(x.back(), src.Time(static_cast<std::size_t>(firstAfter)));
        }
    }
}

// The curve of a file channel holds no copy of the burst: its points are
// the samples themselves, read when drawn, missing ones left out.
TEST_F(ShownFile, FileChannelCurvesDrawStraightFromTheSamples) {
    const TLineSeries& s = list.LineSeries[0];
    // A file channel's curve keeps no points of its own. Points() reads the burst when called, so
    // a sample made missing afterwards is already left out: 29 points remain.
    ASSERT_TRUE(s.FromSamples());
    EXPECT_TRUE(s.X.empty());
    EXPECT_TRUE(s.Y.empty());
    sdf.DataInt[0][4] = core::ErrCode;
    std::vector<double> x, y;
    s.Points(x, y);
    ASSERT_EQ(x.size(), 29u);
    // After sample 4 is dropped, point 4 is sample 5: 2.5 s, with 0.01 × 50 + 1 = 1.5.
    EXPECT_DOUBLE_EQ(x[4], 2.5);
    EXPECT_NEAR(y[4], 1.5, 1e-6);
    // An added result keeps its own points.
    Add("r", "m", {0, 1}, {2, 3});
    EXPECT_FALSE(list.LineSeries.back().FromSamples());
    EXPECT_EQ(list.LineSeries.back().Y, (std::vector<double>{2, 3}));
}

} // namespace
