// The template's plain Run on a shown series made of vectors: the means and
// departures, the samples and channels chosen, missing samples, the errors
// it raises and a cancel. No window, no QApplication.
#include "analysis/template/MeanWindow/MeanOfShown.h"
#include "analysis/main/testing/ShownSeriesDouble.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

namespace {

// Shorthand for the missing-sample marker in the test data.
constexpr double M = core::MissingValue;

// Level has four present samples with mean (0+0.5+1+1.5)/4 = 0.75; temp misses samples 1 and 3, so
// its mean is (20+22)/2 = 21 from 2 samples.
velmoratest::ShownSeriesDouble TwoChannels() {
    return velmoratest::ShownSeriesDouble(
        {{"level", "m", {0, 0.5, 1, 1.5}}, {"temp", "degC", {20, M, 22, M}}});
}

// Settings built from typed text, as the window's edits give them; an empty last means the burst's
// end.
meanwindow::MeanSettings Samples(const std::string& first, const std::string& last,
                                 std::vector<int> ch = {}) {
    meanwindow::MeanSettings s;
    s.First = methods::IntSetting::FromText(first);
    s.Last = methods::IntSetting::FromText(last);
    s.Channels = std::move(ch);
    return s;
}

TEST(MeanOfShown, MeansAndDeparturesOfTheChosenSamplesMissingOnesLeftOut) {
    const auto shown = TwoChannels();
    core::NullProgress progress;
    struct Case {
        const char* name;
        meanwindow::MeanSettings settings;
        int first, last;
        std::vector<double> means;
        std::vector<int> present;
    };
    // For samples 1..2, level averages 0.5 and 1 to 0.75, while temp has only 22 present, giving
    // 22 from 1 sample; "one channel" picks channel 1 alone.
    const Case cases[] = {
        {"whole burst, every channel", Samples("0", ""), 0, 3, {0.75, 21}, {4, 2}},
        {"samples 1..2", Samples("1", "2"), 1, 2, {0.75, 22}, {2, 1}},
        {"one channel", Samples("0", "3", {1}), 0, 3, {21}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = meanwindow::Run(c.settings, shown, progress);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->First, c.first);
        EXPECT_EQ(r->Last, c.last);
        ASSERT_EQ(r->Means.size(), c.means.size());
        for (std::size_t k = 0; k < c.means.size(); ++k) {
            EXPECT_DOUBLE_EQ(r->Means[k].Mean, c.means[k]);
            EXPECT_EQ(r->Means[k].Present, c.present[k]);
            EXPECT_EQ(r->Means[k].Departure.size(), static_cast<std::size_t>(c.last - c.first + 1));
        }
    }
    // Temp's departures are 20−21 and 22−21, with missing samples kept missing; the bar ends at
    // 100 after the last channel.
    const auto r = meanwindow::Run(Samples("0", ""), shown, progress);
    EXPECT_EQ(r->Means[1].Departure, (std::vector<double>{-1, M, 1, M}));
    EXPECT_EQ(progress.last, 100);
}

TEST(MeanOfShown, AChannelWithNoSampleHasNoMeanAndNoDeparture) {
    // A channel whose samples are all missing still appears in the result, with count 0 and every
    // departure missing.
    const velmoratest::ShownSeriesDouble shown({{"gone", "m", {M, M}}});
    core::NullProgress progress;
    const auto r = meanwindow::Run(Samples("0", ""), shown, progress);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Means[0].Present, 0);
    EXPECT_EQ(r->Means[0].Departure, (std::vector<double>{M, M}));
}

TEST(MeanOfShown, RefusesWhatItWouldMisread) {
    const auto shown = TwoChannels();
    core::NullProgress progress;
    // "x" is no number; Last 4 lies past a four-sample burst; First 3 comes after Last 1; channel
    // 2 is not shown when there are only two.
    EXPECT_THROW(meanwindow::Run(Samples("x", ""), shown, progress), core::ConversionError);
    EXPECT_THROW(meanwindow::Run(Samples("0", "4"), shown, progress), core::RangeError);
    EXPECT_THROW(meanwindow::Run(Samples("3", "1"), shown, progress), core::RangeError);
    EXPECT_THROW(meanwindow::Run(Samples("0", "", {2}), shown, progress), core::RangeError);
}

TEST(MeanOfShown, ACancelGivesNoResult) {
    const auto shown = TwoChannels();
    core::NullProgress progress;
    // A cancel set from step 0 must give nullopt, never a partial result.
    progress.cancelAtStep = 0;
    EXPECT_FALSE(meanwindow::Run(Samples("0", ""), shown, progress));
}

} // namespace
