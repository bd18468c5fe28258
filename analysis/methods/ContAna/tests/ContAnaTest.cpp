// The per-burst batch analysis without its dialog: the lists built from a
// file, the statistics of one burst, the velocity analyses, the output
// items and files, and the run with its refusals, stop and errors.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/main/Channels.h"
#include "analysis/numerics/LinearWave.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/Cp932.h"
#include "core/CutShort.h"
#include "core/FileReplace.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <span>
#include <sstream>

namespace {

using contana::ContAna;
constexpr double kPi = std::numbers::pi;
const float kMiss = static_cast<float>(core::MissingValue);

// Calculated items with fixed names whose values the test sets.
class FakeCal : public velmora::CalItemSource {
  public:
    std::vector<velmora::TCalItem> items;
    std::function<double(int k, int i)> value = [](int, int) { return 0.0; };
    int NumberOfCalItems() const override { return static_cast<int>(items.size()); }
    velmora::TCalItem Item(int k) const override { return items[static_cast<std::size_t>(k)]; }
    double CalItemValue(int k, int i) const override { return value(k, i); }
};

struct Rig {
    testfiles::TempDir tmp{"contana"};
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
    core::SDFdata sdf;
    methods::MethodMenu methods{prompter};
    smoothing::SmoothingService smooth{sdf, &methods};
    numerics::PeakStat engine;
    numerics::TWaveProcessing waveMethod{}, waveVelMethod{false, 0, 1, true, 0, true};
    numerics::TWaveProcessing itemProcess{false, 0, 0, true, 0, false},
        velProcess{false, 0, 1, false, 0, true};
    unitwave::WaveAnalysis wave{prompter, waveMethod, waveVelMethod};
    FakeCal cal;
    std::unique_ptr<ContAna> ca;
    std::string input;
    std::function<void()> beforeGaugeRead; // may raise, to fail a burst

    Rig() { sdf.SetPrompter(&prompter); }

    void Open(const testfiles::Series& s, const std::string& name = "in.sdf") {
        input = tmp.Path(name);
        testfiles::WriteSeries(input, s);
        OpenFile(input);
    }

    void OpenFile(const std::string& path) {
        input = path;
        ASSERT_TRUE(testfiles::OpenSeries(sdf, input));
        sdf.ReserveMemArea();
        wave.Input.StoreData = [this](int ich, int i1, int i2, std::vector<double>& dat) {
            if (beforeGaugeRead) beforeGaugeRead();
            for (int k = i1; k <= i2; ++k)
                dat[static_cast<std::size_t>(k - i1)] = sdf.Value(ich, k);
        };
        wave.Input.ChannelScale = [this](int ich, double& A, double& B) {
            A = sdf.A[static_cast<std::size_t>(ich)];
            B = sdf.B[static_cast<std::size_t>(ich)];
        };
        wave.Input.SamplingSeconds = [this] {
            return static_cast<double>(sdf.DT * core::TimeUnitTable[sdf.SampInterUnit].factor);
        };
        wave.Engine = &engine;
        // No question about high frequencies kept from a pressure record.
        wave.Settings.CheckBoxHzMax_pres = true;
        contana::Services sv;
        sv.Sdf = &sdf;
        sv.CalItems = &cal;
        sv.Wave = &wave;
        sv.Smoothing = &smooth;
        sv.Methods = &methods;
        sv.Engine = &engine;
        sv.Prompter = &prompter;
        sv.Progress = &progress;
        ca = std::make_unique<ContAna>(sv, itemProcess, velProcess);
        ca->Initialize();
        ca->Settings.EditFileName = tmp.Path("out.sdf");
    }

    // The row of one burst as the run computes it.
    std::vector<float> Row(int burst) {
        EXPECT_TRUE(ca->CheckSettings());
        ca->NItem = static_cast<int>(ca->BuildOutputItems().size());
        ca->dstat.assign(static_cast<std::size_t>(ca->NItem), 0.0f);
        EXPECT_TRUE(sdf.LoadSDFData(burst));
        if (cal.NumberOfCalItems() > 0) {
            EXPECT_TRUE(ca->ComputeCalculatedItems());
        }
        ca->PretreatItems();
        std::size_t index = 0;
        ca->AnalyseBurst(index);
        EXPECT_EQ(index, ca->dstat.size());
        return ca->dstat;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& s : prompter.shown)
            t.push_back(s.text);
        return t;
    }
};

// Reads an SDF result: its header and burst 0.
core::SDFdata ReadResult(const std::string& path) {
    core::SDFdata r;
    EXPECT_TRUE(testfiles::OpenSeries(r, path));
    r.ReserveMemArea();
    EXPECT_TRUE(r.LoadSDFData(0));
    return r;
}

testfiles::Series TwoChannels(int bursts = 3, int ns = 64) {
    testfiles::Series s;
    s.NS = ns;
    s.Iteration = bursts;
    s.Items = {"Temp", "Sal"};
    s.Units = {"degC", "psu"};
    s.A = {0.01f, 0.001f};
    s.B = {0.0f, 30.0f};
    s.Raw = [](int b, int c, int q) { return static_cast<int16_t>(c == 0 ? 1000 + 10 * b + q % 7 : 500); };
    return s;
}

// ------------------------------------------------------------ preparation

TEST(ContAnaInitialize, ItemRowsFollowTheLayoutAndKeepMarksOfTheSameNames) {
    Rig r;
    testfiles::Series s = TwoChannels();
    s.Items = {"Temp", "Sal", "Batt"};
    s.Units = {"degC", "psu", "V"};
    s.A = {0.01f, 0.001f, 0.1f};
    s.B = {0, 30, 0};
    s.Nch2 = 1;
    r.cal.items = {{"Dens", "kg/m3", "", 0.01, 1000}};
    r.Open(s);
    ContAna& c = *r.ca;
    EXPECT_EQ(c.NumberOfChannels, 3); // two channels, one calculated item
    ASSERT_EQ(c.CheckListBoxItem.Count(), 3 * 10 + 1);
    EXPECT_EQ(c.CheckListBoxItem.Items[0], "Tempの平均(mean)");
    EXPECT_EQ(c.CheckListBoxItem.Items[2], "　　最小値");
    EXPECT_EQ(c.CheckListBoxItem.Items[20], "Densの平均(mean)");
    EXPECT_EQ(c.CheckListBoxItem.Items[30], "Batt");
    EXPECT_EQ(c.PretreatedItem.Items, (std::vector<std::string>{"Temp", "Sal", "Dens"}));
    c.CheckListBoxItem.Check(3, true);
    c.CheckListBoxItem.Check(13, true);
    c.CheckListBoxItem.Check(30, true);
    // Same layout: every mark stays.
    c.Initialize();
    EXPECT_TRUE(c.CheckListBoxItem.IsChecked(3));
    EXPECT_TRUE(c.CheckListBoxItem.IsChecked(13));
    EXPECT_TRUE(c.CheckListBoxItem.IsChecked(30));
    // Another name for the second channel: only its rows are reset.
    r.sdf.ChItem[1] = "Cond";
    c.Initialize();
    EXPECT_TRUE(c.CheckListBoxItem.IsChecked(3));
    EXPECT_FALSE(c.CheckListBoxItem.IsChecked(13));
    EXPECT_EQ(c.CheckListBoxItem.Items[10], "Condの平均(mean)");
    EXPECT_TRUE(c.CheckListBoxItem.IsChecked(30));
}

TEST(ContAnaInitialize, ProposalsOfGaugeVelocityAndNames) {
    struct Case {
        std::vector<std::string> items;
        std::string file;
        int wave, dim, east, north, up;
        bool depthFromGauge, velocityTab;
        std::string sdfName; // relative to the folder
    };
    const Case cases[] = {
        // no velocity: 1-D, tab stays hidden; a name with ".SDF" keeps the part before it
        {{"Temp", "Pressure", "P2", "Pressure"}, "obs.SDF", 3, 0, 0, 0, 0, true, false, "obs-sts.sdf"},
        {{"Veast", "Vnorth", "Temp"}, "cur.sdf", 0, 1, 0, 1, 0, false, true, "cur-sts.sdf"},
        // instrument axes: Vel_x is proposed as north
        {{"Vel_x", "Vel_y", "Vel_z"}, "adv.sdf", 0, 2, 1, 0, 2, false, true, "adv-sts.sdf"},
        // a text file, its extension written either way: its own stem, so that
        // two inputs of one folder do not share an output
        {{"Temp", "Veast"}, "cur.tsd", 0, 0, 1, 0, 0, false, true, "cur-sts.sdf"},
        {{"Temp", "Veast"}, "TIDE.TSD", 0, 0, 1, 0, 0, false, true, "TIDE-sts.sdf"},
        // only the last extension goes
        {{"Temp", "Pressure"}, "obs.2020.sdf", 1, 0, 0, 0, 0, true, false, "obs.2020-sts.sdf"},
    };
    for (const Case& k : cases) {
        Rig r;
        testfiles::Series s = TwoChannels(2, 16);
        s.Items = k.items;
        s.Units = std::vector<std::string>(k.items.size(), "m");
        s.A = std::vector<float>(k.items.size(), 0.01f);
        s.B = std::vector<float>(k.items.size(), 0.0f);
        s.Raw = [](int, int, int) { return int16_t{1}; };
        r.Open(s, k.file);
        const ContAna& c = *r.ca;
        SCOPED_TRACE(k.file);
        EXPECT_EQ(c.Settings.ComboBoxWaveItem, k.wave);
        EXPECT_EQ(c.Settings.CheckBoxDepthFromWaveMeter, k.depthFromGauge);
        EXPECT_EQ(r.wave.Settings.ComboBoxInputItem, k.wave);
        EXPECT_EQ(c.Settings.RadioGroupDim, k.dim);
        EXPECT_EQ(c.Settings.ComboBoxVeast, k.east);
        EXPECT_EQ(c.Settings.ComboBoxVnorth, k.north);
        EXPECT_EQ(c.Settings.ComboBoxVup, k.up);
        EXPECT_EQ(c.VelocityTabVisible, k.velocityTab);
        EXPECT_EQ(c.DefaultSDFfilename, r.tmp.Path(k.sdfName));
        EXPECT_EQ(c.DefaultName(contana::ffSDF), c.DefaultSDFfilename);
        EXPECT_EQ(c.DefaultCSVfilename, r.tmp.Path(k.sdfName.substr(0, k.sdfName.size() - 4) + ".csv"));
        EXPECT_EQ(c.DefaultExcelfilename.substr(c.DefaultExcelfilename.size() - 9), "-sts.xlsx");
        EXPECT_EQ(c.Settings.EditLastData.Text(), "16");
        EXPECT_EQ(c.Settings.ScrollBar2, 1);
        // Filter band of the method settings: twice the sampling interval up
        // to the longest power-of-two span of a burst.
        EXPECT_EQ(r.methods.Settings.Filter.LowPassPeriod.Text(), "2");
        EXPECT_EQ(r.methods.Settings.Filter.HighPassPeriod.Text(), "32");
    }
}

TEST(ContAnaInitialize, DimensionSwitchesTheDirectionRowsAndPages) {
    Rig r;
    testfiles::Series s = TwoChannels();
    s.Items = {"Veast", "Vnorth"};
    r.Open(s);
    ContAna& c = *r.ca;
    ASSERT_EQ(c.DimVel, 2);
    for (int row : {9, 10})
        c.CheckListBoxVelocity.Check(row, true);
    c.CheckListBoxMainFluctVel.Check(0, true);
    c.Settings.RadioGroupDim = 0;
    c.SetVelocityDimension();
    for (int row = 9; row <= 12; ++row) {
        EXPECT_FALSE(c.CheckListBoxVelocity.IsChecked(row)) << row;
        EXPECT_FALSE(c.CheckListBoxVelocity.Enabled[static_cast<std::size_t>(row)]) << row;
    }
    EXPECT_FALSE(c.CheckListBoxMainFluctVel.Any());
    EXPECT_FALSE(c.CheckListBoxMainFluctVel.PageEnabled);
    EXPECT_FALSE(c.CheckListBoxSpecDirectVel.PageEnabled);
    EXPECT_EQ(c.ViewOfVelocity().LabelVeast, "流速項目：");
    EXPECT_FALSE(c.ViewOfVelocity().NorthVisible);
    c.Settings.RadioGroupDim = 1;
    c.SetVelocityDimension();
    EXPECT_TRUE(c.CheckListBoxVelocity.Enabled[9]);
    EXPECT_TRUE(c.CheckListBoxVelocity.Enabled[10]);
    EXPECT_FALSE(c.CheckListBoxVelocity.IsChecked(9));
    EXPECT_FALSE(c.CheckListBoxVelocity.Enabled[11]);
    EXPECT_FALSE(c.CheckListBoxVelocity.Enabled[12]);
    EXPECT_FALSE(c.CheckListBoxMainFluctVel.Enabled[1]);
    EXPECT_TRUE(c.CheckListBoxMainFluctVel.PageEnabled);
    EXPECT_TRUE(c.ViewOfVelocity().NorthVisible);
    EXPECT_FALSE(c.ViewOfVelocity().UpVisible);
}

// ------------------------------------------------------------ item rows

TEST(ContAnaRows, ItemStatisticsOverTheAnalysisRange) {
    Rig r;
    testfiles::Series s = TwoChannels(1, 20);
    // Temp: 0.01 × (s - 5) over samples 3..12; samples 7 missing. Sal constant.
    s.Raw = [](int, int c, int q) {
        if (c == 1) return int16_t{500};
        if (q == 7) return core::ErrCode;
        return static_cast<int16_t>(q - 5);
    };
    r.Open(s);
    ContAna& c = *r.ca;
    c.Settings.EditFirstData = methods::IntSetting::FromText("4");
    c.Settings.EditLastData = methods::IntSetting::FromText("13");
    for (int row : {0, 1, 2, 3, 10, 13})
        c.CheckListBoxItem.Check(row, true);
    const std::vector<float> v = r.Row(0);
    ASSERT_EQ(v.size(), 6u);
    // values -0.02 .. 0.07 without 0.02
    const double vals[] = {-0.02, -0.01, 0, 0.01, 0.03, 0.04, 0.05, 0.06, 0.07};
    double m = 0;
    for (double x : vals)
        m += x;
    m /= 9;
    double q = 0;
    for (double x : vals)
        q += (x - m) * (x - m);
    EXPECT_NEAR(v[0], m, 1e-6);
    EXPECT_NEAR(v[1], 0.07, 1e-6);
    EXPECT_NEAR(v[2], -0.02, 1e-6);
    EXPECT_NEAR(v[3], std::sqrt(q / 8), 1e-6);
    EXPECT_NEAR(v[4], 30.5, 1e-5); // constant item: mean, SD 0
    EXPECT_EQ(v[5], 0.0f);
}

TEST(ContAnaRows, WavesOfAnItemAtLevelZeroOrAtTheMean) {
    // A square wave of period 8 samples about 1.0 with amplitude 0.5: at
    // level 0 there is no crossing, at the mean eight waves.
    Rig r;
    testfiles::Series s = TwoChannels(1, 64);
    s.Raw = [](int, int c, int q) { return static_cast<int16_t>(c == 0 ? ((q / 4) % 2 ? 150 : 50) : 0); };
    r.Open(s);
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(4, true); // Amp_mean
    c.CheckListBoxItem.Check(5, true); // Tmean
    std::vector<float> v = r.Row(0);
    EXPECT_EQ(v[0], kMiss);
    r.itemProcess.SetZeroLevel = false;
    v = r.Row(0);
    EXPECT_NEAR(v[0], 1.0, 1e-5);
    EXPECT_NEAR(v[1], 8.0, 1e-5);            // seconds
    EXPECT_EQ(r.itemProcess.ZeroLevel, 0.0); // the stored record is not changed
}

TEST(ContAnaRows, PerBurstValuesAndAMissingOne) {
    Rig r;
    testfiles::Series s = TwoChannels(2, 8);
    s.Items = {"Temp", "Batt"};
    s.Units = {"degC", "V"};
    s.A = {0.01f, 0.1f};
    s.B = {0.0f, 1.0f};
    s.Nch2 = 1;
    s.Raw2 = [](int b, int) { return b == 0 ? int16_t{120} : core::ErrCode; };
    r.Open(s);
    r.ca->CheckListBoxItem.Check(10, true);
    EXPECT_NEAR(r.Row(0)[0], 13.0, 1e-5);
    EXPECT_EQ(r.Row(1)[0], kMiss);
}

// A pressure record (dbar) of a 10 s swell at 10 m depth over 512 samples
// of 0.5 s, the sensor on the bed.
testfiles::Series Swell(double meanHead, int bursts = 1) {
    testfiles::Series s;
    s.NS = 512;
    s.DT = 500;
    s.SampUnit = 1;
    s.Iteration = bursts;
    s.Items = {"Pressure"};
    s.Units = {"dbar"};
    s.A = {0.0001f};
    s.B = {static_cast<float>(meanHead)};
    s.Raw = [](int, int, int q) {
        return static_cast<int16_t>(std::lround(0.3 * std::cos(2 * kPi * q * 0.5 / 10.0) / 0.0001));
    };
    return s;
}

TEST(ContAnaRows, GaugeStartTimesCountFromTheBurstAndAShallowRecordIsMissing) {
    Rig r;
    r.Open(Swell(10.0));
    ContAna& c = *r.ca;
    c.CheckListBoxPresToWave.Check(0, true);
    c.CheckListBoxPresToWave.Check(2, true);
    c.CheckListBoxPresToWave.Check(28, true);
    c.Settings.EditFirstData = methods::IntSetting::FromText("101");
    c.Settings.EditLastData = methods::IntSetting::FromText("356");
    const std::vector<float> v = r.Row(0);
    // The wave dialog's own analysis of the same record.
    std::vector<double> x(256), d(256), u(256);
    double MWL = 0;
    ASSERT_TRUE(r.wave.LoadData(x, MWL));
    unitwave::WaveStats st;
    r.wave.AnaWaveMotion(MWL, MWL + r.wave.h_pres, x, d, u, st);
    EXPECT_NEAR(v[0], MWL, 1e-4);
    EXPECT_NEAR(v[1], st.Hs, 1e-5);
    EXPECT_NEAR(v[2], st.st_Hmax + 50.0, 1e-4);
    // Items: "dmean" with the elevation's scale, the start time in 0.1 × DTsec
    const std::vector<contana::OutputItem> items = c.BuildOutputItems();
    EXPECT_EQ(items[2].Name, "tc_Hmax");
    EXPECT_FLOAT_EQ(items[2].A, 0.05f);

    // A surface gauge may read below zero: no depth, but its own waves.
    Rig shallow;
    shallow.Open(Swell(-1.0));
    shallow.ca->CheckListBoxPresToWave.Check(0, true);
    shallow.ca->CheckListBoxPresToWave.Check(2, true);
    shallow.ca->Settings.RadioGroupDataType = 1;
    const std::vector<float> row = shallow.Row(0);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], kMiss);
    EXPECT_NEAR(row[1], 4 * 0.3 / std::sqrt(2.0), 0.01);
    // A pressure gauge's waves need the depth.
    shallow.ca->Settings.RadioGroupDataType = 0;
    shallow.ca->Settings.Edith_pres = methods::RealSetting::FromText("-0.5");
    EXPECT_EQ(shallow.Row(0), (std::vector<float>{kMiss, kMiss}));
}

// A flat burst between two swells, the trend removed as by default: Hs 0,
// no period and 0 waves, the same every time; the periods of the swells
// keep the scale proposed for them, with no question about their range.
TEST(ContAnaRun, FlatBurstWritesNoPeriodAndNoWave) {
    Rig r;
    testfiles::Series s = Swell(10.0, 3);
    s.Raw = [](int b, int, int q) {
        return b == 1 ? int16_t{0}
                      : static_cast<int16_t>(std::lround(0.3 * std::cos(2 * kPi * q * 0.5 / 10.0) / 0.0001));
    };
    r.Open(s);
    r.wave.Settings.CheckBoxRemoveTrend = true;
    r.wave.Input.RemoveTrend = [&r](int ND, std::uint16_t m, std::span<double> d) {
        return r.methods.RemoveTrend(ND, m, false, d);
    };
    ContAna& c = *r.ca;
    for (int row = 2; row <= 8; ++row) // Hs, Tav, Tz, Te, Tp, Nw, Hmean
        c.CheckListBoxPresToWave.Check(row, true);
    const std::vector<float> flat = r.Row(1);
    EXPECT_EQ(flat, (std::vector<float>{0.0f, kMiss, kMiss, kMiss, kMiss, 0.0f, kMiss}));
    EXPECT_EQ(r.Row(1), flat);
    const std::vector<float> swell = r.Row(0);
    EXPECT_GT(swell[0], 0.001f);        // Hs: dbar read as g/cm2 by the default factor
    EXPECT_NEAR(swell[4], 10.0f, 0.5f); // Tp
    EXPECT_GT(swell[5], 20.0f);         // Nw

    c.Settings.ScrollBar1 = 0;
    c.Settings.ScrollBar2 = 2;
    const std::size_t before = r.prompter.shown.size();
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    for (std::size_t i = before; i < r.prompter.shown.size(); ++i)
        EXPECT_EQ(r.prompter.shown[i].text.find("範囲を超えました"), std::string::npos)
            << r.prompter.shown[i].text;
    const core::SDFdata o = ReadResult(c.Settings.EditFileName);
    ASSERT_EQ(o.NS, 3);
    EXPECT_NEAR(o.Value(4, 0), 10.0, 0.5); // Tp of the first swell, at its proposed scale
    EXPECT_NEAR(o.Value(4, 2), 10.0, 0.5);
    EXPECT_NEAR(o.Value(5, 1), 0.0, 1e-9); // Nw of the flat burst
}

// ------------------------------------------------------------ velocity

// Velocity components (m/s, A = 1e-4) of 256 samples of 1 s; the
// functions give the physical values.
struct Velocity {
    std::function<double(int)> east, north;
    std::function<double(int)> press = [](int) { return 10.0; };
    int missingAt = -1;      // of the velocity
    int pressMissingAt = -1; // of the gauge
};

void OpenVelocity(Rig& r, const Velocity& v, int ns = 256, double dt = 1.0, float a = 1e-4f) {
    testfiles::Series s;
    s.NS = ns;
    s.DT = static_cast<int32_t>(dt * 1000);
    s.SampUnit = 1;
    s.Items = {"Veast", "Vnorth", "Pressure"};
    s.Units = {"m/s", "m/s", "dbar"};
    s.A = {a, a, 0.001f};
    s.B = {0, 0, 0};
    s.Raw = [v, a](int, int c, int q) {
        if (c < 2 && q == v.missingAt) return core::ErrCode;
        if (c == 2 && q == v.pressMissingAt) return core::ErrCode;
        const double x = c == 0 ? v.east(q) : c == 1 ? v.north(q) : v.press(q);
        return static_cast<int16_t>(std::lround(x / (c < 2 ? static_cast<double>(a) : 0.001)));
    };
    r.Open(s);
}

TEST(ContAnaVelocity, DirectionFromTheOffshoreBearingAndFromTheGauge) {
    // East-west oscillation; the gauge elevation in phase with the eastward velocity.
    Velocity v;
    v.east = [](int q) { return 0.5 * std::cos(2 * kPi * q / 16.0); };
    v.north = [](int) { return 0.0; };
    v.press = [](int q) { return 10.0 + 0.2 * std::cos(2 * kPi * q / 16.0); };
    Rig r;
    OpenVelocity(r, v);
    ContAna& c = *r.ca;
    c.Settings.RadioGroupDim = 1;
    c.SetVelocityDimension();
    c.CheckListBoxVelocity.Check(9, true);  // Ang_p
    c.CheckListBoxVelocity.Check(10, true); // <uv>
    c.CheckListBoxMainFluctVel.Check(0, true);
    c.Settings.EditAngle = methods::RealSetting::FromText("90");
    std::vector<float> a = r.Row(0);
    EXPECT_NEAR(a[0], 90.0, 1e-3);
    EXPECT_NEAR(a[2], -180.0, 1e-3);

    c.Settings.CheckBoxPressureWaveDirection = true;
    std::vector<float> b = r.Row(0);
    EXPECT_NEAR(b[0], -90.0, 1e-3); // waves from the west travel east
    EXPECT_NEAR(b[2], 0.0, 1e-3);
    EXPECT_EQ(a[1], b[1]); // <uv> does not depend on the mode

    // A gauge record with a missing sample gives no direction in this mode,
    // and no gauge values.
    Rig g;
    v.pressMissingAt = 100;
    OpenVelocity(g, v);
    ContAna& d = *g.ca;
    d.Settings.RadioGroupDim = 1;
    d.SetVelocityDimension();
    d.CheckListBoxVelocity.Check(9, true);
    d.CheckListBoxVelocity.Check(10, true);
    d.CheckListBoxMainFluctVel.Check(0, true);
    d.CheckListBoxPresToWave.Check(2, true);
    d.Settings.CheckBoxPressureWaveDirection = true;
    const std::vector<float> m = g.Row(0);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], kMiss);
    EXPECT_EQ(m[1], a[1]);
    EXPECT_EQ(m[2], kMiss);
    EXPECT_EQ(m[3], kMiss);
}

TEST(ContAnaVelocity, MajorAxisOfAGivenCovariance) {
    // var u 1e-4, var v 5e-5, cov 9e-6 (m/s)^2: tan 2α = 0.36.
    const double al = std::sqrt(2e-4), be = 1.8e-5 / al, ga = std::sqrt(1e-4 - be * be);
    Velocity v;
    v.east = [al](int q) { return al * std::cos(2 * kPi * q / 32.0); };
    v.north = [be, ga](int q) {
        return be * std::cos(2 * kPi * q / 32.0) + ga * std::sin(2 * kPi * q / 32.0);
    };
    Rig r;
    OpenVelocity(r, v, 256, 1.0, 1e-6f);
    ContAna& c = *r.ca;
    c.CheckListBoxMainFluctVel.Check(0, true);
    c.CheckListBoxVelocity.Check(10, true);
    c.Settings.EditAngle = methods::RealSetting::FromText("270"); // offshore west, onshore east
    // Stored with A 1e-6 the components are rounded; the angle stays within 0.01°.
    const std::vector<float> a = r.Row(0);
    EXPECT_NEAR(a[0], 9e-6, 2e-7);
    EXPECT_NEAR(a[1], 0.5 * std::atan(0.36) * 180 / kPi, 0.01);
    EXPECT_NEAR(0.5 * std::atan(0.36) * 180 / kPi, 9.90, 0.005);
}

TEST(ContAnaVelocity, WaveHeightFromALinearWaveAndAMissingSample) {
    // A 10.24 s wave (25 cycles of the record) of 1 m height (a = 0.5) at
    // 10 m depth; the meter 0.5 m above the bed in 512 samples of 0.5 s.
    const double h = 10, hs = 0.5, a = 0.5, T = 10.24, g = 9.80665;
    double k = std::pow(2 * kPi / T, 2) / g;
    for (int i = 0; i < 60; ++i) {
        const double t = std::tanh(k * h);
        k -= (g * k * t - std::pow(2 * kPi / T, 2)) / (g * (t + k * h * (1 - t * t)));
    }
    const double U0 = a * (2 * kPi / T) * std::cosh(k * hs) / std::sinh(k * h);
    Velocity v;
    v.east = [U0, T](int q) { return U0 * std::cos(2 * kPi * q * 0.5 / T); };
    v.north = [](int) { return 0.0; };
    for (int missing : {-1, 40}) {
        Rig r;
        v.missingAt = missing;
        OpenVelocity(r, v, 512, 0.5);
        ContAna& c = *r.ca;
        c.Settings.CheckBoxDepthFromWaveMeter = false;
        c.CheckListBoxItem.Check(20, true); // mean of Pressure
        c.CheckListBoxVelToWave.Check(1, true);
        c.CheckListBoxVelocity.Check(8, true); // Tp_vel: must not change Hm0_vel
        const std::vector<float> row = r.Row(0);
        EXPECT_NEAR(row[0], 10.0, 1e-3);
        if (missing < 0) {
            // Tp_vel: a pure tone is flat over the five-point smoothing
            EXPECT_NEAR(1 / row[1], 1 / T, 2.0 / 256 + 1e-6);
            EXPECT_NEAR(row[2], 4 * a / std::sqrt(2.0), 0.01 * 4 * a / std::sqrt(2.0));
            c.CheckListBoxVelocity.Check(8, false);
            EXPECT_EQ(r.Row(0)[1], row[2]);
        } else {
            EXPECT_EQ(row[1], kMiss);
            EXPECT_EQ(row[2], kMiss);
        }
    }
}

// ------------------------------------------------------------ outputs

TEST(ContAnaOutputs, NamesUnitsAndScales) {
    Rig r;
    testfiles::Series s = TwoChannels();
    s.Items = {"Veast", "Vnorth"};
    s.Units = {"cm/s", "cm/s"};
    s.A = {0.01f, 0.01f};
    r.Open(s);
    ContAna& c = *r.ca;
    EXPECT_EQ(c.Settings.RadioGroupUnitVel, 1);
    c.CheckListBoxItem.Check(5, true);
    c.CheckListBoxVelocity.Check(10, true);
    c.CheckListBoxSpecDirectVel.Check(0, true);
    c.CheckListBoxSpecDirectVel.Check(6, true);
    c.Settings.EditSpecAng1 = methods::RealSetting::FromText("45");
    ASSERT_TRUE(c.CheckSettings());
    const std::vector<contana::OutputItem> items = c.BuildOutputItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Name, "Tmean ofVeast");
    EXPECT_EQ(items[0].Unit, "s");
    EXPECT_FLOAT_EQ(items[0].A, 0.01f);
    EXPECT_EQ(items[1].Name, "<uv>");
    EXPECT_EQ(items[1].Unit, "cm^2/s^2");
    EXPECT_FLOAT_EQ(items[1].A, 0.0001f);
    EXPECT_EQ(items[2].Name, "Umean(θ=45)    ");
    EXPECT_EQ(core::Cp932Length(items[2].Name), 16u);
    EXPECT_EQ(items[2].Unit, "cm/s");
    EXPECT_EQ(core::Cp932Length(items[3].Name), 16u); // "Upp_mean(θ=45)" cut
}

TEST(ContAnaOutputs, SdfResultRescaledWhenAskedAndEqualValuesKeepTheirScale) {
    Rig r;
    testfiles::Series s = TwoChannels(4, 8);
    s.BurstInterval = 30;
    s.BurstUnit = 3;
    // Temp mean per burst 10 b + 5 °C; Sal constant.
    s.Raw = [](int b, int c, int) { return static_cast<int16_t>(c == 0 ? 1000 * b + 500 : 500); };
    r.Open(s);
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(1, true);  // Max Temp, A 0.01: 35 fits
    c.CheckListBoxItem.Check(3, true);  // SD Temp: 0
    c.CheckListBoxItem.Check(10, true); // Mean Sal
    c.Settings.ScrollBar1 = 1;
    c.Settings.ScrollBar2 = 3;
    // Rescale the Temp maximum as if it were out of range: answer Yes
    // to every question; equal values rescaled keep A.
    r.ca->Settings.EditPeriodCoefA = methods::RealSetting::FromText("0.01");
    const contana::RunResult res = c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress);
    ASSERT_TRUE(res.Ok);
    EXPECT_TRUE(res.ShowResult);
    core::SDFdata o = ReadResult(c.Settings.EditFileName);
    EXPECT_EQ(o.NS, 3);
    EXPECT_EQ(o.Iteration, 1);
    EXPECT_EQ(o.Nch, 3);
    EXPECT_EQ(o.DT, 30);
    EXPECT_EQ(o.SampInterUnit, 3);
    EXPECT_EQ(o.ChItem[0], "Max Temp");
    EXPECT_NEAR(o.StartTime, s.Start + 30.0 / 1440, 1e-9);
    EXPECT_NEAR(o.Value(0, 0), 15.0, 1e-4);
    EXPECT_NEAR(o.Value(0, 2), 35.0, 1e-4);
    EXPECT_NEAR(o.Value(2, 1), 30.5, 1e-4);
    const std::string out = c.Settings.EditFileName;
    // The one burst of one sample per burst analysed, as the file holds it.
    const std::string rows = "解析結果は3サンプル（解析したバーストにつき1サンプル）です。\n";
    EXPECT_EQ(r.Texts().back(),
              rows + "出力ファイルに1バーストを保存しました。\n" + out + "\n保存した結果をみますか。");
    // Run again over the file just written: the end says it was replaced.
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    EXPECT_EQ(r.Texts().back(),
              rows + "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                  out + "\n保存した結果をみますか。");
}

TEST(ContAnaOutputs, EqualValuesOutOfRangeTakeTheValueAsOffset) {
    // The SD of a constant item is 0, which an offset of 100 cannot store
    // with A 0.001: rescaled, A stays and the offset becomes the value.
    Rig r;
    testfiles::Series s = TwoChannels(3, 8);
    s.B = {0.0f, 100.0f};
    r.Open(s);
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(13, true); // SD Sal
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    ASSERT_GE(r.prompter.shown.size(), 1u);
    EXPECT_EQ(r.prompter.shown[0].text,
              "SD Salのデータが整数化可能な範囲を超えました。\n範囲:0～0\n"
              "係数AとBの値を自動修正し、すべてのデータを変換できるようにしますか。");
    core::SDFdata o = ReadResult(c.Settings.EditFileName);
    EXPECT_FLOAT_EQ(o.A[0], 0.001f);
    EXPECT_FLOAT_EQ(o.B[0], 0.0f);
    EXPECT_EQ(o.DataInt[0][0], 0);
}

TEST(ContAnaOutputs, RescaleGivesTheExtremesPlusMinus32766) {
    Rig r;
    testfiles::Series s = TwoChannels(3, 8);
    s.B = {0.0f, 0.0f};
    s.Raw = [](int b, int c, int) { return static_cast<int16_t>(c == 0 ? 30000 * (b - 1) : 0); };
    r.Open(s);
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(0, true);
    r.sdf.A[0] = 0.01f;
    c.Settings.EditPeriodCoefA = methods::RealSetting::FromText("0.01");
    // The item's A of the table is smaller than the file's: values -300..300
    // with A 0.001 overflow.
    r.sdf.A[0] = 0.01f;
    ASSERT_TRUE(c.CheckSettings());
    std::vector<contana::OutputItem> items = c.BuildOutputItems();
    items[0].A = 0.001f;
    c.BlockCount = 3;
    c.NItem = 1;
    c.dstat = {-300.0f, 0.0f, 300.0f};
    ASSERT_TRUE(c.SaveStatisticsFile(items));
    core::SDFdata o = ReadResult(c.Settings.EditFileName);
    EXPECT_EQ(o.DataInt[0][0], -32766);
    EXPECT_EQ(o.DataInt[0][2], 32766);
    // Declined: values outside are written missing and counted.
    r.prompter.Answer(core::mrNo);
    items[0] = {"Mean Temp", "degC", 0.001f, 0.0f};
    ASSERT_TRUE(c.SaveStatisticsFile(items));
    o = ReadResult(c.Settings.EditFileName);
    EXPECT_EQ(o.DataInt[0][0], core::ErrCode);
    EXPECT_EQ(o.DataInt[0][1], 0);
    EXPECT_EQ(r.Texts().back().rfind("2個のデータで整数変換エラーが発生しました。", 0), 0u)
        << r.Texts().back();
}

TEST(ContAnaOutputs, StartTimeScaleCoversTheBurst) {
    struct Case {
        int ns;
        float a; // with samples of 1 s
    };
    for (const Case k : {Case{100, 0.1f}, Case{3276, 0.1f}, Case{3277, 1.0f}, Case{32766, 1.0f},
                         Case{32767, 2.0f}, Case{40000, 2.0f}}) {
        Rig r;
        testfiles::Series s = TwoChannels(1, k.ns);
        s.Raw = [](int, int, int) { return int16_t{0}; };
        r.Open(s);
        ContAna& c = *r.ca;
        c.isPresToWave = true;
        c.CheckListBoxPresToWave.Check(29, true);
        const std::vector<contana::OutputItem> items = c.BuildOutputItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].Name, "tc_Uppmax");
        EXPECT_FLOAT_EQ(items[0].A, k.a) << k.ns;
        EXPECT_LE(k.ns / k.a, 32767.0f) << k.ns;
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ContAnaOutputs, CsvAndWorkbookForms) {
    Rig r;
    testfiles::Series s = TwoChannels(2, 8);
    s.Raw = [](int b, int c, int) { return b == 1 && c == 0 ? core::ErrCode : int16_t{100}; };
    r.Open(s);
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(0, true);
    c.CheckListBoxItem.Check(10, true);
    c.Settings.RadioGroupFileForm = contana::ffCSV;
    c.FileFormChanged();
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    EXPECT_EQ(r.prompter.shown[0].text, "CSV形式ではメモは保存されません。よろしいですか。");
    const std::string csv = ReadAll(c.Settings.EditFileName);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n2023")), "Time,Mean Temp,Mean Sal\r\n,degC,psu\r\n,0.01,0.001");
    EXPECT_NE(csv.find(",,30.1\r\n"), std::string::npos) << csv; // missing mean is empty

    c.Settings.RadioGroupFileForm = contana::ffExcel;
    c.FileFormChanged();
    c.Settings.Memo1 = "site A";
    std::string opened;
    c.Svc.OpenInDesktop = [&opened](const std::string& p) { opened = p; };
    const contana::RunResult res = c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress);
    ASSERT_TRUE(res.Ok);
    EXPECT_FALSE(res.ShowResult);
    EXPECT_EQ(opened, c.Settings.EditFileName);
    // The workbook names itself and the older file of its name it replaced.
    EXPECT_EQ(r.Texts().back(),
              "Excelファイルに変換しました。\n解析結果は2サンプル（解析したバーストにつき1サンプル）です。\n"
              "出力ファイルに1バーストを保存しました。\n" +
                  c.Settings.EditFileName + "\nファイルを見ますか。");
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    EXPECT_EQ(r.Texts().back(),
              "Excelファイルに変換しました。\n解析結果は2サンプル（解析したバーストにつき1サンプル）です。\n"
              "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                  c.Settings.EditFileName + "\nファイルを見ますか。");
    auto wb = workbook::OpenWorkbook(c.Settings.EditFileName);
    ASSERT_EQ(wb->SheetNames(), (std::vector<std::string>{"memo", "data"}));
    EXPECT_EQ(wb->ReadSheet(0).At(0, 0).text, "site A");
    const workbook::SheetData d = wb->ReadSheet(1);
    EXPECT_EQ(d.At(0, 1).text, "Mean Temp (degC)");
    EXPECT_EQ(d.At(0, 2).text, "Mean Sal (psu)");
    EXPECT_NEAR(d.At(1, 1).number, 1.0, 1e-6);
    EXPECT_TRUE(d.At(2, 1).IsEmpty());
    EXPECT_NEAR(d.At(2, 2).number, 30.1, 1e-6);
    EXPECT_EQ(d.At(1, 0).kind, workbook::CellKind::Date);
}

TEST(ContAnaOutputs, ACsvTableNamesTheFileItWroteAndWhatItReplaced) {
    Rig r;
    r.Open(TwoChannels(2, 8));
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(0, true);
    c.Settings.RadioGroupFileForm = contana::ffCSV;
    c.FileFormChanged();
    const std::string path = c.Settings.EditFileName;
    // A new file, then the same name again over the older table.
    for (const std::string& note : {std::string(), std::string("（同名の以前のファイルを置き換えました）")}) {
        r.prompter.shown.clear();
        ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok) << note;
        ASSERT_FALSE(r.prompter.shown.empty());
        EXPECT_EQ(r.Texts().back(), "解析結果は2サンプル（解析したバーストにつき1サンプル）です。\n"
                                    "出力ファイルに1バーストを保存しました" +
                                        note + "。\n" + path);
    }
}

// A source cut inside its third burst: each output form tells the cut once,
// in the one message that says what was saved of it.
TEST(ContAnaOutputs, ACutSourceIsToldOnceWithWhatWasSaved) {
    Rig r;
    const std::string in = r.tmp.Path("cut.sdf");
    testfiles::WriteSeries(in, TwoChannels(3, 8));
    const auto block = 2 * 8 * 2;
    std::filesystem::resize_file(in, std::filesystem::file_size(in) - block / 2);
    r.OpenFile(in);
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(0, true);
    const struct {
        int form;
        const char* saved; // in the message that tells the cut
    } forms[] = {{contana::ffSDF, "解析結果は2サンプル（解析したバーストにつき1サンプル）です。\n出力ファイル"
                                  "に1バーストを保存しました"},
                 {contana::ffCSV, "解析結果は2サンプル（解析したバーストにつき1サンプル）です。\n出力ファイル"
                                  "に1バーストを保存しました"},
                 {contana::ffExcel, "Excelファイルに変換しました。\n解析結果は2サンプル"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        c.Settings.RadioGroupFileForm = f.form;
        c.FileFormChanged();
        r.prompter.shown.clear();
        ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
        std::vector<std::string> cut;
        for (const std::string& t : r.Texts())
            if (t.find("切れて") != std::string::npos) cut.push_back(t);
        ASSERT_EQ(cut.size(), 1u) << r.Texts().back();
        EXPECT_EQ(cut[0].rfind(core::CutShortText(in, 3, 2), 0), 0u) << cut[0];
        EXPECT_NE(cut[0].find(f.saved), std::string::npos) << cut[0];
        EXPECT_EQ(cut[0], r.Texts().back());
    }
}

TEST(ContAnaOutputs, AWorkbookThatCannotBeWrittenIsReportedAndNotSaved) {
    Rig r;
    r.Open(TwoChannels(2, 8));
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(0, true);
    c.Settings.RadioGroupFileForm = contana::ffExcel;
    c.Settings.EditFileName = r.tmp.Path("no/such/folder/out.xlsx");
    EXPECT_FALSE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    ASSERT_FALSE(r.prompter.shown.empty());
    EXPECT_EQ(r.Texts().back().rfind("ファイルを保存できませんでした。", 0), 0u) << r.Texts().back();
}

// ------------------------------------------------------------ the run

TEST(ContAnaRun, RefusalsBeforeTheRun) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> set;
        std::string message;
        bool namesOutput = false; // the message names the output file on a line of its own
    };
    const Case cases[] = {
        {"existing output, No",
         [](Rig& r) {
             std::ofstream(r.ca->Settings.EditFileName) << "x";
             r.prompter.Answer(core::mrNo);
         },
         "同名のファイルが存在します。\n上書きしてよろしいですか。", true},
        {"equal first and last",
         [](Rig& r) { r.ca->Settings.EditLastData = methods::IntSetting::FromText("1"); },
         "解析対象のデータ範囲がおかしいです。"},
        {"last beyond NS", [](Rig& r) { r.ca->Settings.EditLastData = methods::IntSetting::FromText("9"); },
         "解析対象のデータ範囲がおかしいです。"},
        {"first burst after last",
         [](Rig& r) {
             r.ca->Settings.ScrollBar1 = 2;
             r.ca->Settings.ScrollBar2 = 1;
         },
         "解析対象期間の最初の時刻が最後の時刻より後になっています。"},
        {"missing share 100 %",
         [](Rig& r) {
             r.ca->PretreatedItem.Check(0, true);
             r.ca->Settings.EditMaxComplemented = methods::RealSetting::FromText("100");
         },
         "「平滑化処理を行う欠測値の最大発生率」は100%より小さくして下さい。"},
        {"filter for missing samples",
         [](Rig& r) {
             r.ca->PretreatedItem.Check(0, true);
             r.ca->Settings.CheckBoxTreatMissingData = true;
             r.methods.Settings.Method = methods::smDigitalFilter;
         },
         "前処理における欠測値の補間は指定された方法ではできません。"},
        {"depth zero",
         [](Rig& r) {
             r.ca->CheckListBoxVelToWave.Check(0, true);
             r.ca->Settings.CheckBoxDepthFromWaveMeter = false;
             r.ca->Settings.EditDepth = methods::RealSetting::FromText("0");
         },
         "水深と海底からの高さは正の値にして下さい。\n「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「水深(m)"
         "」が正の値"
         "ではありません。"},
        {"height zero",
         [](Rig& r) {
             r.ca->CheckListBoxVelToWave.Check(0, true);
             r.ca->Settings.CheckBoxDepthFromWaveMeter = false;
             r.ca->Settings.Ediths = methods::RealSetting::FromText("0");
         },
         "水深と海底からの高さは正の値にして下さい。\n「流速ﾃﾞｰﾀ処理」の「波高・底面流速」にある「海底からの"
         "高さ(m)"
         "」が正の値ではありません。"},
        {"band upside down",
         [](Rig& r) {
             r.ca->CheckListBoxVelToWave.Check(0, true);
             r.ca->Settings.EditHzMin_vel = methods::RealSetting::FromText("0.5");
         },
         "低域遮断周波数は高域遮断周波数より小さくして下さい。"},
        {"CSV form, No",
         [](Rig& r) {
             r.ca->Settings.RadioGroupFileForm = contana::ffCSV;
             r.prompter.Answer(core::mrNo);
         },
         "CSV形式ではメモは保存されません。よろしいですか。"},
        {"trend removal of the gauge in the pretreatment",
         [](Rig& r) {
             r.ca->CheckListBoxPresToWave.Check(0, true);
             r.ca->PretreatedItem.Check(r.ca->Settings.ComboBoxWaveItem, true);
             r.methods.Settings.Filter.RemoveTrend = true;
         },
         "前処理で波高データのトレンド除去が設定されています。\nトレンド除去は「波高データの処理」で設定して"
         "下さい。"},
        {"nothing selected", [](Rig& r) { r.ca->CheckListBoxItem.Check(0, false); },
         "計算項目が選択されていません。\n「記録項目」，「流速ﾃﾞｰﾀ処理」または「波高ﾃﾞｰﾀ処理」のページで計算"
         "する項目"
         "を選んで下さい。"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        r.Open(TwoChannels(3, 8));
        r.ca->CheckListBoxItem.Check(0, true);
        k.set(r);
        const contana::RunResult res = r.ca->Run(r.ca->Settings, *r.ca->Svc.Sdf, *r.ca->Svc.Progress);
        EXPECT_FALSE(res.Ok);
        ASSERT_FALSE(r.prompter.shown.empty());
        EXPECT_EQ(r.prompter.shown.back().text,
                  k.namesOutput ? k.message + "\n" + r.ca->Settings.EditFileName : k.message);
        EXPECT_EQ(r.progress.steps, 0); // no burst was read
    }
    // Over 999 items for an SDF file.
    Rig r;
    testfiles::Series s = TwoChannels(2, 8);
    s.Items.assign(100, "c");
    s.Units.assign(100, "m");
    s.A.assign(100, 0.01f);
    s.B.assign(100, 0.0f);
    r.Open(s);
    r.ca->CheckListBoxItem.CheckAll();
    EXPECT_FALSE(r.ca->Run(r.ca->Settings, *r.ca->Svc.Sdf, *r.ca->Svc.Progress).Ok);
    EXPECT_EQ(r.Texts().back(), "計算項目が多すぎます。\n出力項目を999個以下にして下さい。");
}

// A number field holding no number is refused naming its page and label,
// and RefusedField tells the dialog which field to show.
TEST(ContAnaRun, ANonNumberIsRefusedNamingItsField) {
    using F = contana::ContAna::Field;
    struct Case {
        const char* name;
        std::function<void(Rig&)> set;
        F field;
        const char* label;
    };
    const auto text = [] { return methods::RealSetting::FromText("abc"); };
    const Case cases[] = {
        {"sensor height",
         [&](Rig& r) {
             r.ca->CheckListBoxPresToWave.Check(0, true);
             r.ca->Settings.Edith_pres = text();
         },
         F::HeightPressure, "「波高ﾃﾞｰﾀ処理」の「海底からのセンサーの高さ(m)」"},
        {"orbital velocity height",
         [&](Rig& r) {
             r.ca->CheckListBoxPresToWave.Check(0, true);
             r.ca->Settings.Edith_velcal = text();
         },
         F::HeightVelocity, "「波高ﾃﾞｰﾀ処理」の「軌道流速の底面高さ(m)」"},
        {"depth",
         [&](Rig& r) {
             r.ca->CheckListBoxVelToWave.Check(0, true);
             r.ca->Settings.CheckBoxDepthFromWaveMeter = false;
             r.ca->Settings.EditDepth = text();
         },
         F::Depth, "「水深(m)」"},
        {"missing share",
         [&](Rig& r) {
             r.ca->PretreatedItem.Check(0, true);
             r.ca->Settings.EditMaxComplemented = text();
         },
         F::MaxComplemented, "「平滑化処理を行う欠測値の最大発生率(%)」"},
        {"period precision", [&](Rig& r) { r.ca->Settings.EditPeriodCoefA = text(); }, F::PeriodCoefA,
         "「周期(s)」"},
        {"offshore bearing", [&](Rig& r) { r.ca->Settings.EditAngle = text(); }, F::Angle,
         "「北から時計回りの沖方向角（゜）」"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        r.Open(TwoChannels(3, 8));
        r.ca->CheckListBoxItem.Check(0, true);
        k.set(r);
        const contana::RunResult res = r.ca->Run(r.ca->Settings, *r.ca->Svc.Sdf, *r.ca->Svc.Progress);
        EXPECT_FALSE(res.Ran);
        EXPECT_EQ(r.ca->RefusedField, k.field);
        ASSERT_FALSE(r.prompter.shown.empty());
        const std::string& m = r.prompter.shown.back().text;
        EXPECT_NE(m.find(k.label), std::string::npos) << m;
        EXPECT_NE(m.find("'abc'"), std::string::npos) << m;
        EXPECT_EQ(r.progress.steps, 0);
    }
}

TEST(ContAnaRun, StopAfterSomeBurstsSavesWhatWasDone) {
    Rig r;
    r.Open(TwoChannels(5, 8));
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(0, true);
    r.progress.cancelAtStep = 2; // the stop button during the third burst
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    EXPECT_EQ(c.BlockCount, 2);
    std::vector<std::string> t = r.Texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "途中までの計算結果を保存しますか。"), t.end());
    EXPECT_EQ(ReadResult(c.Settings.EditFileName).NS, 2);

    Rig no;
    no.Open(TwoChannels(5, 8));
    no.ca->CheckListBoxItem.Check(0, true);
    no.progress.cancelAtStep = 2;
    no.prompter.Answer(core::mrNo);
    EXPECT_FALSE(no.ca->Run(no.ca->Settings, *no.ca->Svc.Sdf, *no.ca->Svc.Progress).Ok);
    EXPECT_FALSE(core::FileExists(no.ca->Settings.EditFileName));
    // Declined, the part is not saved, and the run says so naming the file.
    EXPECT_EQ(no.Texts().back(), "出力ファイルは保存していません。\n" + no.ca->Settings.EditFileName);
}

TEST(ContAnaRun, AFailingBurstLeavesTheRestOfItsRowMissing) {
    // The gauge record of bursts 1 and 2 cannot be read.
    for (int answer : {core::mrNo, core::mrIgnore, core::mrYes}) {
        SCOPED_TRACE(answer);
        Rig r;
        r.Open(Swell(10.0, 4));
        ContAna& c = *r.ca;
        c.CheckListBoxItem.Check(0, true);
        c.CheckListBoxPresToWave.Check(0, true);
        int reads = 0;
        r.beforeGaugeRead = [&reads] {
            ++reads;
            if (reads == 2 || reads == 3) throw core::RangeError("gauge");
        };
        r.prompter.Answer(answer);
        r.prompter.Answer(answer);
        ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
        int errors = 0;
        for (const auto& s : r.prompter.shown)
            if (s.text.find("で計算エラーが発生しました。") != std::string::npos) {
                ++errors;
                EXPECT_EQ(s.buttons, core::Buttons::YesNoIgnore);
            }
        EXPECT_EQ(errors, answer == core::mrNo ? 2 : 1);
        core::SDFdata o = ReadResult(c.Settings.EditFileName);
        EXPECT_EQ(o.NS, answer == core::mrYes ? 2 : 4);
        EXPECT_NEAR(o.Value(0, 1), 10.0, 1e-3); // item mean computed before the failure
        EXPECT_EQ(o.DataInt[1][1], core::ErrCode);
        EXPECT_NE(o.DataInt[1][0], core::ErrCode);
        if (answer != core::mrYes) {
            EXPECT_NE(o.DataInt[1][3], core::ErrCode);
        }
    }
}

// Bursts 1 and 3 of four hold a pressure below the air's: their wave
// results are missing and the run says so once, with their count.
TEST(ContAnaRun, BurstsWithoutWaterAboveTheGaugeAreCountedAndToldOnce) {
    Rig r;
    testfiles::Series s = Swell(0.0, 4);
    s.Raw = [](int b, int, int q) {
        const double head = (b % 2 == 1 ? -1.0 : 2.0) + 0.3 * std::cos(2 * kPi * q * 0.5 / 10.0);
        return static_cast<int16_t>(std::lround(head / 0.0001));
    };
    r.Open(s);
    ContAna& c = *r.ca;
    c.CheckListBoxPresToWave.Check(2, true);
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    EXPECT_EQ(c.DryBursts, 2);
    int told = 0;
    for (const auto& m : r.prompter.shown)
        if (m.text.rfind("2バーストは計算できませんでした。", 0) == 0) {
            ++told;
            EXPECT_EQ(m.type, core::MsgType::Warning);
        }
    EXPECT_EQ(told, 1);
    core::SDFdata o = ReadResult(c.Settings.EditFileName);
    EXPECT_NE(o.DataInt[0][0], core::ErrCode);
    EXPECT_EQ(o.DataInt[0][1], core::ErrCode);
    EXPECT_NE(o.DataInt[0][2], core::ErrCode);
    EXPECT_EQ(o.DataInt[0][3], core::ErrCode);

    Rig wet;
    wet.Open(Swell(10.0, 2));
    wet.ca->CheckListBoxPresToWave.Check(2, true);
    ASSERT_TRUE(wet.ca->Run(wet.ca->Settings, *wet.ca->Svc.Sdf, *wet.ca->Svc.Progress).Ok);
    EXPECT_EQ(wet.ca->DryBursts, 0);
    for (const auto& m : wet.prompter.shown)
        EXPECT_EQ(m.text.find("計算できませんでした"), std::string::npos) << m.text;
}

// Two bursts of a 10.24 s wave of 0.3 m amplitude, 0.5 s samples. A
// surface gauge ("Level", m) reads the level about its datum, as a water-level
// record does, beside the eastward velocity of that wave in 5 m of water 0.5 m
// above the bed; a pressure gauge ("Pressure", g/cm2) 0.5 m above the bed
// reads the wave's pressure there about meanHead metres of water.
constexpr double kGaugeA = 0.3, kGaugeT = 10.24, kGaugeDepth = 5.0;

double GaugeWaveNumber(double depth) {
    return numerics::WaveNumber(kGaugeT, depth, 9.80665);
}

testfiles::Series GaugeRecord(bool pressure, double meanHead) {
    testfiles::Series s;
    s.NS = 512;
    s.DT = 500;
    s.SampUnit = 1;
    s.Iteration = 2;
    const double k = GaugeWaveNumber(kGaugeDepth);
    const double U0 = kGaugeA * (2 * kPi / kGaugeT) * std::cosh(k * 0.5) / std::sinh(k * kGaugeDepth);
    const auto phase = [](int q) { return std::cos(2 * kPi * q * 0.5 / kGaugeT); };
    if (pressure) {
        const double head = kGaugeA * std::cosh(k * 0.5) / std::cosh(k * kGaugeDepth);
        s.Items = {"Pressure"};
        s.Units = {"g/cm2"};
        s.A = {0.01f};
        s.B = {static_cast<float>(102.5 * meanHead)};
        s.Raw = [phase, head](int, int, int q) {
            return static_cast<int16_t>(std::lround(102.5 * head * phase(q) / 0.01));
        };
    } else {
        s.Items = {"Level", "Veast"};
        s.Units = {"m", "m/s"};
        s.A = {0.0001f, 0.0001f};
        s.B = {0.0f, 0.0f};
        s.Raw = [phase, U0](int, int c, int q) {
            return static_cast<int16_t>(std::lround((c == 0 ? kGaugeA : U0) * phase(q) / 0.0001));
        };
    }
    return s;
}

// The gauge depth decides by the gauge type, as in the wave dialog: a
// surface gauge at height 0 on a level about its datum keeps its waves and
// gives no velocities (nor a depth for the waves from the current), and the
// run says so once, naming the height field; at 5 m every value is linear
// theory's. A pressure gauge out of the water at its troughs gives nothing,
// under 5 m of water everything.
TEST(ContAnaRun, GaugeDepthDecidesTheVelocitiesByTheGaugeType) {
    const double Hm0 = 4 * kGaugeA / std::sqrt(2.0);
    const struct {
        const char* what;
        bool pressure;
        double meanHead, height;
        bool sound;
    } table[] = {
        {"surface gauge, height 0", false, 0.0, 0.0, false},
        {"surface gauge, height 5 m", false, 0.0, 5.0, true},
        {"pressure gauge out of the water at its troughs", true, 0.2, 0.0, false},
        {"pressure gauge under 5 m of water", true, 4.5, 0.5, true},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.Open(GaugeRecord(c.pressure, c.meanHead));
        ContAna& ca = *r.ca;
        ca.Settings.RadioGroupDataType = c.pressure ? 0 : 1;
        ca.Settings.Edith_pres = c.height;
        for (int row : {0, 2, 16, 21, 29}) // dmean, Hm0, Urms_cal, Uppmax_cal, tc_Uppmax
            ca.CheckListBoxPresToWave.Check(row, true);
        if (!c.pressure) {
            ca.Settings.CheckBoxDepthFromWaveMeter = true;
            ca.CheckListBoxVelToWave.Check(1, true); // Hm0_vel
        }
        ASSERT_TRUE(ca.Run(ca.Settings, *ca.Svc.Sdf, *ca.Svc.Progress).Ok);
        const core::SDFdata o = ReadResult(ca.Settings.EditFileName);
        ASSERT_EQ(o.NS, 2);
        // Output channels: Hm0_vel first (velocity before gauge), then the gauge's.
        const int g = c.pressure ? 0 : 1;
        ASSERT_EQ(o.Nch, g + 5);
        const double k = GaugeWaveNumber(kGaugeDepth);
        const double Urms = kGaugeA * (2 * kPi / kGaugeT) / std::sinh(k * kGaugeDepth) / std::sqrt(2.0);
        std::string told;
        for (const auto& m : r.prompter.shown)
            if (m.text.find("バーストは") != std::string::npos &&
                m.text.find("計算できませんでした") != std::string::npos)
                told += m.text;
        for (int b = 0; b < 2; ++b) {
            if (c.sound) {
                EXPECT_NEAR(o.Value(g + 0, b), kGaugeDepth, 0.01);
                EXPECT_NEAR(o.Value(g + 1, b), Hm0, 0.01 * Hm0);
                EXPECT_NEAR(o.Value(g + 2, b), Urms, 0.01 * Urms);
                EXPECT_NEAR(o.Value(g + 3, b), 2 * std::sqrt(2.0) * Urms, 0.02 * Urms);
                EXPECT_NE(o.DataInt[static_cast<std::size_t>(g + 4)][static_cast<std::size_t>(b)],
                          core::ErrCode);
                if (!c.pressure) {
                    EXPECT_NEAR(o.Value(0, b), Hm0, 0.02 * Hm0); // Hm0_vel
                }
            } else {
                // No velocity, nor anything else that needs the depth.
                for (int ch = 0; ch < o.Nch; ++ch) {
                    const bool kept = !c.pressure && ch == g + 1; // a surface gauge's Hm0
                    if (!kept) {
                        EXPECT_EQ(o.DataInt[static_cast<std::size_t>(ch)][static_cast<std::size_t>(b)],
                                  core::ErrCode)
                            << "channel " << ch << " burst " << b;
                    }
                }
                if (!c.pressure) {
                    EXPECT_NEAR(o.Value(g + 1, b), Hm0, 0.01 * Hm0);
                }
            }
        }
        if (c.sound) {
            EXPECT_EQ(ca.ShallowBursts, 0);
            EXPECT_TRUE(told.empty()) << told;
            continue;
        }
        EXPECT_EQ(ca.ShallowBursts, 2);
        EXPECT_EQ(ca.DryBursts, 0);
        EXPECT_EQ(told.rfind(c.pressure ? "2バーストは計算できませんでした。"
                                        : "2バーストは軌道流速を計算できませんでした。",
                             0),
                  0u)
            << told;
        EXPECT_NE(told.find("「波高ﾃﾞｰﾀ処理」の「海底からのセンサーの高さ(m)」"), std::string::npos) << told;
        EXPECT_NE(told.find(c.pressure ? "水圧式" : "超音波式"), std::string::npos) << told;
        if (!c.pressure) {
            EXPECT_EQ(told.find("水圧"), std::string::npos) << told;
        }
    }
}

TEST(ContAnaRun, PretreatmentFillsOnlyMissingSamplesAndRespectsTheLimit) {
    struct Case {
        const char* name;
        methods::SmoothingMethod method;
        bool onlyMissing;
        std::string limit;
        int gapAt; // -1: no gap
        bool filled;
    };
    const Case cases[] = {
        {"interpolation of a gap", methods::smLagrange, true, "5", 3, true},
        {"interpolation without a gap keeps the samples", methods::smLagrange, false, "5", -1, true},
        {"limit 0 still takes a series without gaps", methods::smMovingAverage, true, "0", -1, true},
        {"gap share at the limit", methods::smLagrange, true, "2.5", 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        testfiles::Series s = TwoChannels(1, 40);
        s.Raw = [k](int, int c, int q) {
            if (c == 0 && q == k.gapAt) return core::ErrCode;
            return static_cast<int16_t>(c == 0 ? 100 + q : 0);
        };
        r.Open(s);
        ContAna& c = *r.ca;
        r.methods.Settings.Method = k.method;
        c.PretreatedItem.Check(0, true);
        c.Settings.CheckBoxTreatMissingData = k.onlyMissing;
        c.Settings.EditMaxComplemented = methods::RealSetting::FromText(k.limit);
        c.CheckListBoxItem.Check(1, true); // max
        c.CheckListBoxItem.Check(2, true); // min
        const std::vector<float> v = r.Row(0);
        if (!k.filled) {
            EXPECT_EQ(v[0], kMiss);
            continue;
        }
        // A ramp: the gap is filled on the line, valid samples stay.
        EXPECT_NEAR(v[0], 1.39, 1e-6);
        EXPECT_NEAR(v[1], 1.00, 1e-6);
        EXPECT_EQ(r.sdf.DataInt[0][3], 103);
        EXPECT_EQ(r.sdf.DataInt[0][4], 104);
    }
}

TEST(ContAnaRun, TextInputIsReadBurstByBurst) {
    Rig r;
    r.Open(TwoChannels(3, 8), "in.tsd");
    ContAna& c = *r.ca;
    c.Settings.EditFileName = c.DefaultName(contana::ffSDF);
    EXPECT_EQ(c.Settings.EditFileName, r.tmp.Path("in-sts.sdf"));
    c.CheckListBoxItem.Check(0, true);
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    core::SDFdata o = ReadResult(c.Settings.EditFileName);
    ASSERT_EQ(o.NS, 3);
    for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(o.Value(0, b), 10.0 + 0.1 * b + 0.03, 0.011) << b; // 1000 + 10 b + q % 7
}

TEST(ContAnaRun, CalculatedItemsOutOfRangeAskOnce) {
    Rig r;
    r.cal.items = {{"Big", "m", "", 0.001, 0}};
    r.cal.value = [](int, int i) { return i == 2 ? 1000.0 : 1.0; };
    r.Open(TwoChannels(3, 8));
    ContAna& c = *r.ca;
    c.CheckListBoxItem.Check(20, true); // Mean Big
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    int asked = 0;
    for (const auto& s : r.prompter.shown)
        if (s.text.rfind("計算項目Bigの計算で範囲外のデータが発生しました。", 0) == 0) ++asked;
    EXPECT_EQ(asked, 1);
    core::SDFdata o = ReadResult(c.Settings.EditFileName);
    EXPECT_NEAR(o.Value(0, 2), 1.0, 1e-3); // the out-of-range sample is left out
}

} // namespace

// ------------------------------------------------------------ waves per burst

namespace {

// The wave dialog's defaults for a pressure gauge 0.05 m above the bed, the
// peak period from the maximum-entropy spectrum of 0.2 to 1024 s.
void MemPeakOfTheDialog(Rig& r, const char* factor) {
    unitwave::WaveSettings& w = r.wave.Settings;
    w.CheckBoxHzMax_pres = false;
    w.CheckBoxRemoveTrend = true;
    w.CheckBoxCutDeepWaterWave = true;
    w.EditPresFactor = methods::RealSetting::FromText(factor);
    w.RadioGroupTpSpectrum = 1;
    w.EditTmin = methods::RealSetting::FromText("0.2");
    w.EditTmax = methods::RealSetting::FromText("1024");
    w.EditNT_MEM = methods::IntSetting::FromText("5120");
    r.wave.Input.RemoveTrend = [&r](int ND, std::uint16_t m, std::span<double> d) {
        return r.methods.RemoveTrend(ND, m, false, d);
    };
    r.ca->Settings.Edith_pres = methods::RealSetting::FromText("0.05");
    for (int row = 2; row <= 8; ++row) // Hs, Tav, Tz, Te, Tp, Nw, Hmean
        r.ca->CheckListBoxPresToWave.Check(row, true);
}

} // namespace

// The per-burst run gives the wave dialog's numbers: on the five recorded
// pressure bursts the MEM peak period of each burst is the one the dialog's
// analysis gives, to the shown digits, and within a tenth of the transform's
// peak; a burst whose waves all lie beyond the deep-water cut has no period.
TEST(ContAnaRun, RecordedBurstsGiveTheDialogsMemPeakAndWavesBeyondTheCutNone) {
    {
        Rig r;
        r.OpenFile(REAL_BURSTS_SDF);
        MemPeakOfTheDialog(r, "0.010197");
        const double transformTp[] = {2.79, 2.99, 2.78, 2.94, 3.04};
        for (int b = 0; b < 5; ++b) {
            SCOPED_TRACE("burst " + std::to_string(b + 1));
            const std::vector<float> row = r.Row(b);
            std::vector<double> x(10240), d(10240), u(10240);
            double MWL = 0;
            ASSERT_TRUE(r.wave.LoadData(x, MWL));
            unitwave::WaveStats st;
            r.wave.AnaWaveMotion(MWL, MWL + r.wave.h_pres, x, d, u, st);
            const auto shown = [](double v) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f", v);
                return std::string(buf);
            };
            EXPECT_EQ(shown(row[4]), shown(st.Tp));
            EXPECT_NEAR(row[4], transformTp[b], 0.1 * transformTp[b]);
        }
    }
    Rig r;
    testfiles::Series s;
    s.NS = 2048;
    s.DT = 500;
    s.SampUnit = 1;
    s.Iteration = 2;
    s.Items = {"Pressure"};
    s.Units = {"dbar"};
    s.A = {0.0001f};
    s.B = {30.0f};
    // Burst 0: a 1 m swell of 4 s at 30 m, which the cut removes; burst 1: a
    // 1 cm swell of 8 s, which it keeps.
    s.Raw = [](int b, int, int q) {
        const double T = b == 0 ? 4.0 : 8.0, a = b == 0 ? 1.0 : 0.01;
        const double w = 2 * kPi / T;
        double k = w * w / 9.80665;
        for (int i = 0; i < 50; ++i)
            k = w * w / (9.80665 * std::tanh(k * 30.6));
        const double head = a * std::cosh(k * 0.05) / std::cosh(k * 30.6) * std::cos(w * q * 0.5);
        return static_cast<int16_t>(std::lround(head * 1.025 * 0.980665 / 0.0001)); // m of water -> dbar
    };
    r.Open(s);
    MemPeakOfTheDialog(r, "101.97");
    r.wave.Settings.RadioGroupTpSpectrum = 0;
    const std::vector<float> beyond = r.Row(0);
    EXPECT_EQ(beyond[1], kMiss); // Tav
    EXPECT_EQ(beyond[4], kMiss); // Tp
    EXPECT_EQ(beyond[5], 0.0f);  // Nw
    const std::vector<float> kept = r.Row(1);
    EXPECT_NEAR(kept[1], 8.0f, 0.1f);
    EXPECT_NEAR(kept[4], 8.0f, 0.5f);

    // The file the run writes says the same.
    ContAna& c = *r.ca;
    c.Settings.ScrollBar1 = 0;
    c.Settings.ScrollBar2 = 1;
    ASSERT_TRUE(c.Run(c.Settings, *c.Svc.Sdf, *c.Svc.Progress).Ok);
    const core::SDFdata o = ReadResult(c.Settings.EditFileName);
    ASSERT_EQ(o.NS, 2);
    for (int item : {1, 2, 3, 4}) // Tav, Tz, Te, Tp
        EXPECT_GE(o.Value(item, 0), core::MissingValueLimit) << item;
    EXPECT_NEAR(o.Value(5, 0), 0.0, 1e-9); // Nw
    EXPECT_NEAR(o.Value(4, 1), 8.0, 0.5);
}
