/*
 * Tests MethodSettings and MethodMenu: the dialog's defaults, number settings that keep the typed
 * text beside the parsed number, filter index limits, menu enabling for differentiation and
 * smoothing, page visibility and help rules, noise parameter defaults, setup from an SDFdata
 * series, and spline section lengths. The last group saves and loads the non-Gaussian smoother's
 * parameters as an INI section with CRLF lines, checking key order, empty values and byte-exact
 * round trips. Each test builds its own MethodMenu over a ScriptedPrompter, and file tests work
 * inside a TempDir.
 */
#include "analysis/services/model/MethodMenu.h"
#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace methods;
namespace fs = std::filesystem;

namespace {

// The directory name depends only on the process id, so every TempDir in one process uses the same
// directory and the tests create them one at a time; the destructor removes it with all contents.
struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("methods_test_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(dir); }
    ~TempDir() { fs::remove_all(dir); }
    // Gives the full path text of a file inside the directory.
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

} // namespace

TEST(MethodSettings, DefaultsOfTheDialog) {
    MethodSettings s;
    EXPECT_EQ(s.Method, smMovingAverage);
    EXPECT_EQ(s.Lagrange.Order.Text(), "2");
    EXPECT_EQ(s.MovingAverage.Kind, maSMA);
    EXPECT_EQ(s.Spline.Intervals.Text(), "1000");
    EXPECT_EQ(s.NonGaussian.SystemNoiseKind, 0);
    EXPECT_EQ(s.NonGaussian.ObservationNoiseKind, 1);
    // Field 6 starts as "1" and field 7 as empty text.
    EXPECT_EQ(s.NonGaussian.ObservationParm[6].Text(), "1");
    EXPECT_EQ(s.NonGaussian.ObservationParm[7].Text(), "");
    EXPECT_EQ(s.Trend.Rule, 1);
    EXPECT_EQ(s.Prediction.Rule, 0);
    EXPECT_EQ(s.Anomaly.Method, 2);
    EXPECT_EQ(s.Trend.Order.Value(), 3);
    EXPECT_DOUBLE_EQ(s.Spline.OutlierLimit.Value(), 2.5);
    // "3.5" is stored as text; only reading it as an integer throws.
    EXPECT_THROW(IntSetting::FromText("3.5").Value(), core::ConversionError);
    EXPECT_THROW(RealSetting::FromText("abc").Value(), core::ConversionError);
}

TEST(SetFilterRange, TableOfCases) {
    struct Case {
        const char* name;
        float DTsec;
        int ND;
        bool low;
        const char* lowText;
        bool high;
        const char* highText;
        bool result;
        int Nhigh, Nlow; // 77 / 88 = left unchanged
    };
    // Judging by the table, each index is ND·DT divided by a period: 100 samples at 0.5 s span 50
    // s, so periods 2 and 10 give Nlow 25 and Nhigh 5, and a low-pass period of 20 gives 2.5,
    // shown as 3.
    const Case cases[] = {
        {"both off: Nyquist", 0.5f, 100, false, "x", false, "x", true, 0, 50},
        {"both off: one sample", 0.5f, 1, false, "", false, "", true, 0, 1},
        {"both off: no sample", 0.5f, 0, false, "", false, "", false, 0, 0},
        {"zero interval", 0.0f, 100, false, "", false, "", false, 77, 88},
        {"negative interval", -1.0f, 100, false, "", false, "", false, 77, 88},
        {"low-pass period zero", 0.5f, 100, true, "0", false, "", false, 77, 88},
        {"low-pass period negative", 0.5f, 100, true, "-2", false, "", false, 77, 88},
        {"high-pass period zero", 0.5f, 100, false, "", true, "0", false, 77, 88},
        {"high-pass period negative", 0.5f, 100, false, "", true, "-10", false, 77, 88},
        {"band", 0.5f, 100, true, "2", true, "10", true, 5, 25},
        {"high-pass longer than record", 0.5f, 100, false, "", true, "1000", true, 0, 50},
        {"empty band sets both", 0.5f, 100, true, "20", true, "10", false, 5, 3},
        {"equal limits", 0.5f, 100, true, "10", true, "10", false, 5, 5},
        {"low-pass period beyond single range", 0.5f, 100, true, "1e50", false, "", false, 0, 0},
    };
    // A fresh prompter and menu per case keep one case's settings from reaching the next.
    for (const auto& c : cases) {
        core::ScriptedPrompter p;
        MethodMenu menu(p);
        menu.Settings.Filter.LowPass = c.low;
        menu.Settings.Filter.LowPassPeriod = RealSetting::FromText(c.lowText);
        menu.Settings.Filter.HighPass = c.high;
        menu.Settings.Filter.HighPassPeriod = RealSetting::FromText(c.highText);
        // Sentinels that show whether the call wrote each index.
        int Nhigh = 77, Nlow = 88;
        EXPECT_EQ(menu.SetFilterRange(c.DTsec, c.ND, Nhigh, Nlow), c.result) << c.name;
        EXPECT_EQ(Nhigh, c.Nhigh) << c.name;
        EXPECT_EQ(Nlow, c.Nlow) << c.name;
    }
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    menu.Settings.Filter.LowPass = true;
    // With the low-pass flag on, a period text that is no number throws when the range is
    // computed.
    menu.Settings.Filter.LowPassPeriod = RealSetting::FromText("abc");
    int a = 0, b = 0;
    EXPECT_THROW(menu.SetFilterRange(0.5f, 100, a, b), core::ConversionError);
}

TEST(MethodMenu, DefaultSmoothedItemSubByMethod) {
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    // Indices outside the list of methods, here 6 and -1, give an empty suffix.
    const std::pair<int, const char*> methods[] = {{0, "(LI)"},  {2, "(BS)"}, {3, "(DF)"}, {4, "(FIS)"},
                                                   {5, "(NGS)"}, {6, ""},     {-1, ""}};
    for (auto [m, want] : methods) {
        menu.Settings.Method = static_cast<SmoothingMethod>(m);
        EXPECT_EQ(menu.DefaultSmoothedItemSub(), want) << m;
    }
    menu.Settings.Method = smMovingAverage;
    // Suffixes listed in the order of the MovingAverageKind values 0 … 4.
    const char* kinds[] = {"(SMA)", "(TMA)", "(2/3DMA)", "(PMA)", "(PMA2)"};
    for (uint8_t k = 0; k < 5; ++k) {
        menu.Settings.MovingAverage.Kind = static_cast<MovingAverageKind>(k);
        EXPECT_EQ(menu.DefaultSmoothedItemSub(), kinds[k]);
    }
}

TEST(MethodMenu, DifferentialThenSmoothingMenu) {
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    auto& s = menu.Settings;
    s.Method = smLagrange;
    // Lagrange cannot differentiate, so the differential menu moves to the moving average of kind
    // maSG and disables the items that cannot be used.
    menu.SetDifferentialMenu();
    EXPECT_EQ(s.Method, smMovingAverage);
    EXPECT_EQ(s.MovingAverage.Kind, maSG);
    EXPECT_EQ(s.MethodItemEnabled, (std::array<bool, 6>{false, true, true, true, false, false}));
    EXPECT_EQ(s.MovingAverage.KindEnabled, (std::array<bool, 5>{false, false, true, false, false}));
    EXPECT_FALSE(s.MovingAverage.RepeatShown);
    EXPECT_EQ(menu.DefaultSmoothedItemSub(), "(2/3DMA)");
    // Going back to smoothing re-enables every item but keeps the method and kind already chosen.
    menu.SetSmoothingMenu();
    EXPECT_EQ(s.Method, smMovingAverage);
    EXPECT_EQ(s.MovingAverage.Kind, maSG);
    EXPECT_EQ(s.MethodItemEnabled, (std::array<bool, 6>{true, true, true, true, true, true}));
    EXPECT_EQ(s.MovingAverage.KindEnabled, (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_TRUE(s.MovingAverage.RepeatShown);
    // A method that can differentiate stays chosen.
    s.Method = smBayesSpline;
    menu.SetDifferentialMenu();
    EXPECT_EQ(s.Method, smBayesSpline);
}

TEST(MethodMenu, OkRuleForPolynomialMovingAverages) {
    struct Case {
        int method;
        uint8_t kind;
        const char *order, *width;
        bool ok;
    };
    // Only with method 1 (moving average) and a kind using a polynomial must the window exceed
    // order + 1: 3/5 passes, 3/4 and 4/5 fail, and maSG or another method is not checked.
    const Case cases[] = {
        {1, maPMA, "3", "5", true},  {1, maPMA, "3", "4", false}, {1, maPMA2, "4", "5", false},
        {1, maPMA2, "1", "3", true}, {1, maSG, "3", "3", true},   {2, maPMA, "7", "3", true},
    };
    for (const auto& c : cases) {
        core::ScriptedPrompter p;
        MethodMenu menu(p);
        menu.Settings.Method = static_cast<SmoothingMethod>(c.method);
        menu.Settings.MovingAverage.Kind = static_cast<MovingAverageKind>(c.kind);
        menu.Settings.MovingAverage.PolynomialDim = IntSetting::FromText(c.order);
        menu.Settings.MovingAverage.NumPoints = IntSetting::FromText(c.width);
        std::string error;
        EXPECT_EQ(menu.OkAllowed(error), c.ok) << c.order << " " << c.width;
        // On success the error text is left empty.
        EXPECT_EQ(error, c.ok ? "" : "ウィンドウ幅＞多項式の次数+1\nでなければなりません。");
    }
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    menu.Settings.MovingAverage.Kind = maPMA;
    // A window text that is not an integer throws instead of failing quietly.
    menu.Settings.MovingAverage.NumPoints = IntSetting::FromText("five");
    std::string error;
    EXPECT_THROW(menu.OkAllowed(error), core::ConversionError);
}

TEST(MethodMenu, VisibilityRules) {
    MethodSettings s;
    // Methods 0 and 3 host no range controls and never show the anomaly tab.
    for (int method : {0, 3}) {
        s.Method = static_cast<SmoothingMethod>(method);
        s.Range.Kind = methods::rgScore;
        auto v = ViewOfSmoothing(s);
        EXPECT_EQ(v.rangeHost, -1);
        EXPECT_FALSE(v.anomalyTabVisible);
    }
    const struct {
        int range;
        bool group, threshold, tab;
    } ranges[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, true}};
    for (int method : {1, 2, 4, 5})
        for (auto r : ranges) {
            s.Method = static_cast<SmoothingMethod>(method);
            s.Range.Kind = static_cast<methods::RangeKind>(r.range);
            auto v = ViewOfSmoothing(s);
            EXPECT_EQ(v.rangeHost, method);
            EXPECT_EQ(v.rangeGroupVisible, r.group);
            EXPECT_EQ(v.thresholdVisible, r.threshold);
            EXPECT_EQ(v.anomalyTabVisible, r.tab);
        }
    // s still holds method 5 and range kind 2 from the last loop step.
    s.MovingAverage.Kind = maSG;
    EXPECT_FALSE(ViewOfSmoothing(s).maCondGroupVisible);
    s.MovingAverage.Kind = maPMA;
    EXPECT_TRUE(ViewOfSmoothing(s).polynomialDimVisible);
    EXPECT_FALSE(ViewOfSmoothing(s).tau1Visible);
    s.MovingAverage.Kind = maPMA2;
    EXPECT_TRUE(ViewOfSmoothing(s).tau1Visible);
    s.Method = smDigitalFilter;
    s.Filter.RemoveTrend = true;
    EXPECT_TRUE(ViewOfSmoothing(s).trendTabVisible);
    s.Anomaly.Method = methods::amZScore;
    // Of the outlier fields, plain z-score shows neither zmax nor discounting, the adaptive one
    // shows zmax, and ChangeFinder shows discounting only.
    EXPECT_FALSE(ViewOfOutlier(s).zmaxVisible);
    EXPECT_FALSE(ViewOfOutlier(s).discountingVisible);
    s.Anomaly.Method = methods::amAdaptiveZScore;
    EXPECT_TRUE(ViewOfOutlier(s).zmaxVisible);
    s.Anomaly.Method = methods::amChangeFinder;
    EXPECT_TRUE(ViewOfOutlier(s).discountingVisible);
    EXPECT_FALSE(ViewOfOutlier(s).zmaxVisible);

    // Help topics depend on page and item index; an item without a topic gives an empty string.
    EXPECT_EQ(HelpTopic(MethodPage::Smoothing, 1), "MovingAverage");
    EXPECT_EQ(HelpTopic(MethodPage::Smoothing, 4), "");
    EXPECT_EQ(HelpTopic(MethodPage::Prediction, 4), "Menu_Analysis");
    EXPECT_EQ(HelpTopic(MethodPage::Outlier, 0), "AnomalyScore");
    EXPECT_FALSE(HelpButtonVisible(MethodPage::Smoothing, 0));
    EXPECT_TRUE(HelpButtonVisible(MethodPage::Smoothing, 5));
    EXPECT_FALSE(HelpButtonVisible(MethodPage::Trend, 1));
    EXPECT_EQ(OrderLabel(orMinimumAIC), "最大次数：");
    EXPECT_EQ(OrderLabel(orGiven), "指定次数：");
}

TEST(MethodMenu, NoiseFieldsAndDefaults) {
    auto mix = ObservedNoiseFields(3);
    // A mixture of observation noise (kind 3) shows fields 2 to 5 and hides 6 and 7.
    EXPECT_TRUE(mix[2].shown && mix[3].shown && mix[4].shown && mix[5].shown);
    EXPECT_FALSE(mix[6].shown || mix[7].shown);
    EXPECT_EQ(mix[3].label, "異常値の発生確率:");
    EXPECT_FALSE(ObservedNoiseFields(2)[2].shown);
    auto pearson = SystemNoiseFields(2);
    EXPECT_EQ(pearson[2].label, "τ2：");
    EXPECT_EQ(pearson[3].label, "b：");
    // System noise is τ2 whatever its density, observation noise σ2.
    EXPECT_EQ(SystemNoiseFields(0)[2].label, "τ2：");
    EXPECT_EQ(ObservedNoiseFields(0)[2].label, "σ2：");
    EXPECT_EQ(ObservedNoiseFields(1)[6].label, "σ2：");

    core::ScriptedPrompter p;
    MethodMenu menu(p);
    auto& s = menu.Settings;
    menu.ApplyNoiseDefaults(); // Pearson observation noise: b gets 1, σ2 keeps its text
    EXPECT_EQ(s.NonGaussian.ObservationParm[6].Text(), "1");
    EXPECT_EQ(s.NonGaussian.ObservationParm[7].Text(), "1");
    s.NonGaussian.ObservationNoiseKind = methods::obsMixture;
    s.NonGaussian.ObservationParm[3] = 0.2;
    // For the mixture, fields 2, 4 and 5 come out as 1, 0 and 1, while the 0.2 set in field 3 is
    // kept.
    menu.ApplyNoiseDefaults();
    EXPECT_EQ(s.NonGaussian.ObservationParm[2].Text(), "1");
    EXPECT_EQ(s.NonGaussian.ObservationParm[3].Text(), "0.2");
    EXPECT_EQ(s.NonGaussian.ObservationParm[4].Text(), "0");
    EXPECT_EQ(s.NonGaussian.ObservationParm[5].Text(), "1");
    s.NonGaussian.SystemNoiseKind = methods::sysPearson;
    s.NonGaussian.SystemParm2 = RealSetting::FromText("");
    s.NonGaussian.SystemParm3 = RealSetting::FromText("");
    // Pearson system noise fills an empty parameter 2 with 1 and leaves parameter 3 empty.
    menu.ApplyNoiseDefaults();
    EXPECT_EQ(s.NonGaussian.SystemParm2.Text(), "1");
    EXPECT_EQ(s.NonGaussian.SystemParm3.Text(), "");
}

TEST(MethodMenu, InitialTakesFilterPeriodsFromTheSeries) {
    core::SDFdata sdf;
    // 100 msec intervals over 1024 samples make a 102.4 s record.
    sdf.DT = 100;
    sdf.SampInterUnit = 1; // msec
    sdf.NS = 1024;
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    menu.Settings.Spline.SectionsSpin = 4;
    menu.Settings.Spline.Sections = 9;
    menu.Settings.Filter.LowPass = true;
    // The low-pass period becomes twice the interval (0.2 s) and the high-pass period twice the
    // record (204.8 s); Sections takes the spin value, and the LowPass flag is untouched.
    menu.Initial(sdf);
    EXPECT_EQ(menu.Settings.Filter.LowPassPeriod.Text(), "0.2");
    EXPECT_EQ(menu.Settings.Filter.HighPassPeriod.Text(), "204.8");
    EXPECT_EQ(menu.Settings.Spline.Sections.Text(), "4");
    EXPECT_TRUE(menu.Settings.Filter.LowPass);
    sdf.DT = 1;
    sdf.SampInterUnit = 4; // hr
    sdf.NS = 8760;
    // One-hour intervals: 2 × 3600 = 7200 s, and 2 × 8760 × 3600 = 63072000 s, written as
    // 6.3072E07.
    menu.Initial(sdf);
    EXPECT_EQ(menu.Settings.Filter.LowPassPeriod.Text(), "7200");
    EXPECT_EQ(menu.Settings.Filter.HighPassPeriod.Text(), "6.3072E07");
}

TEST(MethodMenu, SectionLengths) {
    MethodSettings s;
    s.Spline.Sections = 3;
    // 1000 samples over 3 sections give 333 per section; with the default 1000 intervals that is
    // 0.333 per interval.
    UpdateSectionLengths(s, 1000);
    EXPECT_EQ(SamplesPerSectionText(s.Spline), "333");
    EXPECT_EQ(SamplesPerIntervalText(s.Spline), "0.333");
    s.Spline.Intervals = IntSetting::FromText("abc");
    s.Spline.Sections = 2;
    // With no readable interval count, only the per-section text is rewritten.
    UpdateSectionLengths(s, 1000);
    EXPECT_EQ(SamplesPerSectionText(s.Spline), "500");
    EXPECT_EQ(SamplesPerIntervalText(s.Spline), "0.333"); // not rewritten without a count
}

TEST(NGModelFile, SavesKeysInOrderWithEmptyValues) {
    TempDir tmp;
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    auto& s = menu.Settings;
    s.NonGaussian.Intervals = 400;
    s.Range.Kind = methods::rgScore;
    s.Range.ScoreThreshold = 2.5;
    s.NonGaussian.SystemNoiseKind = methods::sysCauchy;
    s.NonGaussian.SystemParm3 = RealSetting::FromText("");
    s.NonGaussian.ObservationNoiseKind = methods::obsMixture;
    // Eight entries for indices 0 … 7; {} leaves a field as empty text.
    s.NonGaussian.ObservationParm = {{{}, {}, 0.9, 0.05, {}, 1, {}, {}}};
    const std::string fl = tmp / "Default.ngs";
    menu.SaveNGModelPrm(fl);
    // Keys follow a fixed order with CRLF line ends, and an empty setting is written as "Key=".
    // Parameter n for observation noise is ObservationParm[n], and values not set in this test
    // come from the defaults.
    EXPECT_EQ(testfiles::ReadAll(fl), "[Non-Gaussian Smoother]\r\n"
                                      "Number of Intervals=400\r\n"
                                      "Set Range=2\r\n"
                                      "Anomaly Threshold=2.5\r\n"
                                      "Lower Limit=-3\r\n"
                                      "Upper Limit=3\r\n"
                                      "Type of System Noise=1\r\n"
                                      "Parameter 2 for System Noise=0.1\r\n"
                                      "Parameter 3 for System Noise=\r\n"
                                      "Type of Observation Noise=3\r\n"
                                      "Parameter 2 for Observation Noise=0.9\r\n"
                                      "Parameter 3 for Observation Noise=0.05\r\n"
                                      "Parameter 4 for Observation Noise=\r\n"
                                      "Parameter 5 for Observation Noise=1\r\n"
                                      "Parameter 6 for Observation Noise=\r\n"
                                      "Parameter 7 for Observation Noise=\r\n");

    // Loaded into fresh settings: the stored texts come back, empty ones
    // included; the mixture fields shown empty get their defaults.
    MethodMenu other(p);
    other.LoadNGModelPrm(fl);
    const auto& o = other.Settings;
    EXPECT_EQ(o.NonGaussian.Intervals.Text(), "400");
    EXPECT_EQ(o.Range.Kind, 2);
    EXPECT_EQ(o.Range.ScoreThreshold.Text(), "2.5");
    EXPECT_EQ(o.NonGaussian.SystemNoiseKind, 1);
    EXPECT_EQ(o.NonGaussian.SystemParm3.Text(), "");
    EXPECT_EQ(o.NonGaussian.ObservationNoiseKind, 3);
    EXPECT_EQ(o.NonGaussian.ObservationParm[2].Text(), "0.9");
    EXPECT_EQ(o.NonGaussian.ObservationParm[3].Text(), "0.05");
    // Field 4 was saved empty but loads as "0": the mixture defaults fill it, as they do field 5.
    EXPECT_EQ(o.NonGaussian.ObservationParm[4].Text(), "0");
    EXPECT_EQ(o.NonGaussian.ObservationParm[5].Text(), "1");
    EXPECT_EQ(o.NonGaussian.ObservationParm[6].Text(), "");
    EXPECT_EQ(o.NonGaussian.ObservationParm[7].Text(), "");

    // Saved again, the file keeps its key order and its empty values.
    other.Settings.NonGaussian.ObservationParm[4] = RealSetting::FromText("");
    const std::string again = tmp / "again.ngs";
    other.SaveNGModelPrm(again);
    EXPECT_EQ(testfiles::ReadAll(again), testfiles::ReadAll(fl));
}

TEST(NGModelFile, MissingFileBadIntervalsAndOtherSections) {
    TempDir tmp;
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    menu.Settings.NonGaussian.Intervals = 321;
    // Loading a missing file changes no setting.
    menu.LoadNGModelPrm(tmp / "none.ngs");
    EXPECT_EQ(menu.Settings.NonGaussian.Intervals.Text(), "321");

    const std::string bad = tmp / "bad.ngs";
    {
        std::ofstream out(bad, std::ios::binary);
        out << "[Non-Gaussian Smoother]\r\nNumber of Intervals=many\r\nLower Limit=-9\r\nType of Observation "
               "Noise=7\r\n";
    }
    // An interval count that is no integer makes the whole load fail: the lower limit keeps -3
    // even though the file has -9.
    EXPECT_THROW(menu.LoadNGModelPrm(bad), core::ConversionError);
    EXPECT_EQ(menu.Settings.NonGaussian.Intervals.Text(), "321");
    EXPECT_EQ(menu.Settings.Range.Lower.Text(), "-3"); // nothing half-loaded

    const std::string partial = tmp / "partial.ngs";
    {
        std::ofstream out(partial, std::ios::binary);
        // The section name is matched regardless of case, and other sections are ignored.
        out << "[Other]\r\nKey=1\r\n\r\n[non-gaussian smoother]\r\nLower Limit=-9\r\nType of Observation "
               "Noise=7\r\n";
    }
    menu.LoadNGModelPrm(partial);
    EXPECT_EQ(menu.Settings.Range.Lower.Text(), "-9");
    EXPECT_EQ(menu.Settings.NonGaussian.Intervals.Text(), "321"); // absent key: unchanged
    // A noise type outside the list is not applied.
    EXPECT_EQ(menu.Settings.NonGaussian.ObservationNoiseKind, 1); // out of the list: unchanged
    // Saving over an existing file keeps its other sections.
    menu.SaveNGModelPrm(partial);
    core::IniFile back(partial);
    EXPECT_EQ(back.ReadString("Other", "Key", ""), "1");
    // The section found under another case is rewritten in place, not added a second time.
    EXPECT_EQ(back.Sections().size(), 2u);
}

TEST(NGModelFile, LoadedThenSavedKeepsEveryByte) {
    // Texts as a user may have typed them (spaces, signs, trailing zeros,
    // exponents): the file keeps them as they stand, not as numbers.
    const std::string files[] = {
        "[Non-Gaussian Smoother]\r\n"
        "Number of Intervals=0500\r\n"
        "Set Range=1\r\n"
        "Anomaly Threshold=3.0\r\n"
        "Lower Limit=-2.50\r\n"
        "Upper Limit=+4\r\n"
        "Type of System Noise=2\r\n"
        "Parameter 2 for System Noise=1e-2\r\n"
        "Parameter 3 for System Noise=0.75\r\n"
        "Type of Observation Noise=0\r\n"
        "Parameter 2 for Observation Noise=1.000\r\n"
        "Parameter 3 for Observation Noise=\r\n"
        "Parameter 4 for Observation Noise=\r\n"
        "Parameter 5 for Observation Noise=\r\n"
        "Parameter 6 for Observation Noise=1\r\n"
        "Parameter 7 for Observation Noise=\r\n",
        "[Other]\r\n"
        "Key=1\r\n"
        "\r\n"
        "[Non-Gaussian Smoother]\r\n"
        "Number of Intervals=200\r\n"
        "Set Range=0\r\n"
        "Anomaly Threshold=3\r\n"
        "Lower Limit=-3\r\n"
        "Upper Limit=3\r\n"
        "Type of System Noise=0\r\n"
        "Parameter 2 for System Noise=0.1\r\n"
        "Parameter 3 for System Noise=1\r\n"
        "Type of Observation Noise=1\r\n"
        "Parameter 2 for Observation Noise=\r\n"
        "Parameter 3 for Observation Noise=\r\n"
        "Parameter 4 for Observation Noise=\r\n"
        "Parameter 5 for Observation Noise=\r\n"
        "Parameter 6 for Observation Noise=0.3\r\n"
        "Parameter 7 for Observation Noise=2\r\n",
        // Every number in a form of its own, some no number at all: they
        // come back as they stand (the smoother refuses the bad ones when
        // it runs).
        "[Non-Gaussian Smoother]\r\n"
        "Number of Intervals=+300\r\n"
        "Set Range=2\r\n"
        "Anomaly Threshold=2.50\r\n"
        "Lower Limit=-1E1\r\n"
        "Upper Limit=abc\r\n"
        "Type of System Noise=2\r\n"
        "Parameter 2 for System Noise=.5\r\n"
        "Parameter 3 for System Noise=1.\r\n"
        "Type of Observation Noise=3\r\n"
        "Parameter 2 for Observation Noise=0.10\r\n"
        "Parameter 3 for Observation Noise=5e-2\r\n"
        "Parameter 4 for Observation Noise=-0\r\n"
        "Parameter 5 for Observation Noise=1e+1\r\n"
        "Parameter 6 for Observation Noise=1,5\r\n"
        "Parameter 7 for Observation Noise=x\r\n",
    };
    TempDir tmp;
    core::ScriptedPrompter p;
    int n = 0;
    for (const std::string& text : files) {
        // Each text gets its own input and output file, so no save overwrites another case's file.
        const std::string in = tmp / ("in" + std::to_string(n) + ".ngs");
        const std::string out = tmp / ("out" + std::to_string(n) + ".ngs");
        // n is incremented before the checks, so failure messages count the files from 1.
        ++n;
        {
            std::ofstream f(in, std::ios::binary);
            f << text;
        }
        // A fresh menu per file, so nothing from an earlier file is carried into the save.
        MethodMenu menu(p);
        menu.LoadNGModelPrm(in);
        menu.SaveNGModelPrm(out);
        // A new file holds the smoother's section alone; saved over itself,
        // the file keeps its other sections too, byte for byte.
        EXPECT_EQ(testfiles::ReadAll(out), text.substr(text.find("[Non-Gaussian Smoother]"))) << n;
        // Saving over the file it was loaded from must reproduce it exactly, other sections
        // included.
        menu.SaveNGModelPrm(in);
        EXPECT_EQ(testfiles::ReadAll(in), text) << n;
    }
}

TEST(NGModelFile, LoadedTextsAreTheNumbersTheSmootherGets) {
    TempDir tmp;
    const std::string fl = tmp / "typed.ngs";
    {
        std::ofstream f(fl, std::ios::binary);
        f << "[Non-Gaussian Smoother]\r\nNumber of Intervals=+300\r\nSet Range=1\r\nLower Limit=-1E1\r\n"
             "Upper Limit=abc\r\nType of System Noise=2\r\nParameter 2 for System Noise=.5\r\n"
             "Parameter 3 for System Noise=1.\r\nType of Observation Noise=3\r\n"
             "Parameter 2 for Observation Noise=0.10\r\n";
    }
    core::ScriptedPrompter p;
    MethodMenu menu(p);
    menu.LoadNGModelPrm(fl);
    const NonGaussianSettings& g = menu.Settings.NonGaussian;
    EXPECT_EQ(g.Intervals.Value(), 300);
    // Set Range=1 selects rgLimits, System Noise type 2 is sysPearson, and Observation Noise type
    // 3 is obsMixture.
    EXPECT_EQ(menu.Settings.Range.Kind, rgLimits);
    EXPECT_DOUBLE_EQ(menu.Settings.Range.Lower.Value(), -10);
    EXPECT_EQ(g.SystemNoiseKind, sysPearson);
    EXPECT_DOUBLE_EQ(g.SystemParm2.Value(), 0.5);
    EXPECT_DOUBLE_EQ(g.SystemParm3.Value(), 1);
    EXPECT_EQ(g.ObservationNoiseKind, obsMixture);
    EXPECT_DOUBLE_EQ(g.ObservationParm[2].Value(), 0.1);
    // The number is 0.1 while the text keeps its trailing zero.
    EXPECT_EQ(g.ObservationParm[2].Text(), "0.10");
    // A text that is no number is kept, and refused when it is read, with
    // the message a conversion of that text gives.
    EXPECT_FALSE(menu.Settings.Range.Upper.HasValue());
    EXPECT_EQ(menu.Settings.Range.Upper.Text(), "abc");
    try {
        menu.Settings.Range.Upper.Value();
        ADD_FAILURE() << "no error";
    } catch (const core::ConversionError& e) {
        // The message names the text that could not be converted.
        EXPECT_STREQ(e.what(), "'abc' は数値ではありません。");
    }
}

TEST(NumberSetting, KeepsItsTextAndGivesTheNumber) {
    // Set from a number: its shortest exact text.
    EXPECT_EQ(RealSetting(0.1).Text(), "0.1");
    EXPECT_EQ(RealSetting(-3).Text(), "-3");
    EXPECT_EQ(RealSetting(0.01).Text(), "0.01");
    EXPECT_EQ(IntSetting(1000).Text(), "1000");
    EXPECT_DOUBLE_EQ(RealSetting(2.5).Value(), 2.5);

    // From a text: the text as it stands, the number it holds.
    const struct {
        const char* text;
        bool number;
        double value;
    } reals[] = {{"0.10", true, 0.1}, {" 2 ", true, 2},  {"+4", true, 4},   {"1e-2", true, 0.01},
                 {"", false, 0},      {"abc", false, 0}, {"1,5", false, 0}, {"inf", false, 0}};
    for (const auto& c : reals) {
        const RealSetting r = RealSetting::FromText(c.text);
        EXPECT_EQ(r.Text(), c.text);
        EXPECT_EQ(r.HasValue(), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(r.Value(), c.value) << c.text;
        } else {
            // The message of the conversion the field always used.
            std::string want;
            // The reference message comes from core::StrToFloat on the same text.
            try {
                core::StrToFloat(c.text);
            } catch (const core::ConversionError& e) {
                want = e.what();
            }
            // Makes sure StrToFloat really rejected the text before its message is compared.
            ASSERT_FALSE(want.empty()) << c.text;
            try {
                r.Value();
                ADD_FAILURE() << c.text;
            } catch (const core::ConversionError& e) {
                EXPECT_EQ(e.what(), want);
            }
            // ValueOr gives the fallback whenever the text is no number.
            EXPECT_DOUBLE_EQ(r.ValueOr(7), 7);
        }
    }
    const IntSetting i = IntSetting::FromText("3.5");
    EXPECT_FALSE(i.HasValue());
    EXPECT_EQ(i.ValueOr(-1), -1);
    try {
        i.Value();
        ADD_FAILURE();
    } catch (const core::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'3.5' は整数ではありません。");
    }
    // Leading zeros still convert to 7, while the text stays "007".
    EXPECT_EQ(IntSetting::FromText("007").Value(), 7);
    EXPECT_EQ(IntSetting::FromText("007").Text(), "007");
    // An empty setting is no number, as an empty field was.
    EXPECT_THROW(RealSetting().Value(), core::ConversionError);
    // A default-built setting equals one made from empty text.
    EXPECT_TRUE(RealSetting() == RealSetting::FromText(""));
    // ... with the message an empty field gives, whether made empty or read empty.
    const auto message = [](const auto& setting) {
        try {
            setting.Value();
        } catch (const core::ConversionError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(RealSetting()), message(RealSetting::FromText("")));
    EXPECT_EQ(message(IntSetting()), message(IntSetting::FromText("")));
    // An empty integer setting must throw, not read as zero.
    EXPECT_NE(message(IntSetting()), "no error");
    EXPECT_TRUE(IntSetting() == IntSetting::FromText(""));
}
