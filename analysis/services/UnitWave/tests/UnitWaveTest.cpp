// Waves from pressure: dispersion relation, band limits, the warning,
// synthetic pressure records of known surface waves (elevation, spectral
// and zero-crossing statistics, orbital velocity), units, missing input and
// the report.
#include "analysis/services/UnitWave/UnitWave.h"

#include "analysis/services/model/MethodMenu.h"
#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

using unitwave::WaveAnalysis;
using unitwave::WaveStats;

constexpr double kPi = std::numbers::pi;
constexpr double kG = 9.80665;

// A surface component: amplitude (m), Fourier index, phase (rad).
struct Component {
    double a;
    int j;
    double phase;
};

// The record of one display channel, served as the main window would.
struct Fixture {
    core::ScriptedPrompter prompter{core::mrYes};
    numerics::TWaveProcessing method, velMethod{false, 0, 1, true, 0, true};
    WaveAnalysis wave{prompter, method, velMethod};
    std::vector<double> record; // physical values of the input channel
    double A = 0.01, B = 0;
    double dt = 0.5; // s

    Fixture() {
        wave.Input.StoreData = [this](int, int i1, int i2, std::vector<double>& dat) {
            for (int s = i1; s <= i2; ++s)
                dat[static_cast<std::size_t>(s - i1)] = record.at(static_cast<std::size_t>(s));
        };
        wave.Input.ChannelScale = [this](int, double& a, double& b) {
            a = A;
            b = B;
        };
        wave.Input.SamplingSeconds = [this] { return dt; };
        wave.Settings.ComboBoxInputItem = 0;
        wave.Settings.CheckBoxRemoveTrend = false;
        wave.Settings.Edith_pres = methods::RealSetting::FromText("1");
    }

    // Pressure in g/cm2 under the surface sum_i a_i cos(2 pi j_i n / N + phase_i)
    // at depth h, sensor hp above the bed, by linear theory.
    void MakePressure(int N, double h, double hp, const std::vector<Component>& comps) {
        record.assign(static_cast<std::size_t>(N), 0.0);
        for (int n = 0; n < N; ++n) {
            double head = h - hp;
            for (const Component& c : comps) {
                const double T = N * dt / c.j;
                const double k = wave.WaveNumber(T, h);
                head +=
                    c.a * std::cosh(k * hp) / std::cosh(k * h) * std::cos(2 * kPi * c.j * n / N + c.phase);
            }
            record[static_cast<std::size_t>(n)] = head * 1025.0 / 10.0; // m of water -> g/cm2
        }
    }

    double Surface(int n, int N, const std::vector<Component>& comps) const {
        double s = 0;
        for (const Component& c : comps)
            s += c.a * std::cos(2 * kPi * c.j * n / N + c.phase);
        return s;
    }

    // Loads and analyses the whole record; the mean depth is MWL + h_pres.
    WaveStats Run(std::vector<double>& d, std::vector<double>& u) {
        const int N = static_cast<int>(record.size());
        EXPECT_TRUE(wave.SetConditions(0, N - 1));
        std::vector<double> z(static_cast<std::size_t>(N));
        double MWL = 0;
        EXPECT_TRUE(wave.LoadData(z, MWL));
        d.assign(z.size(), 0.0);
        u.assign(z.size(), 0.0);
        WaveStats r;
        wave.AnaWaveMotion(MWL, MWL + wave.h_pres, z, d, u, r);
        return r;
    }
};

TEST(UnitWave, WaveNumberMatchesTheDispersionRelationFromDeepToShallow) {
    // k solved offline by bisection to double precision (g = 9.80665).
    const struct {
        double T, h, k;
    } table[] = {
        {2, 100, 1.0064195623469132},   {5, 50, 0.16102716268006334}, {8, 10, 0.08864112882243125},
        {12, 10, 0.05546706557617877},  {20, 5, 0.04524443853258178}, {60, 2, 0.023654577801407915},
        {300, 1, 0.006688080834707203},
    };
    Fixture f;
    f.wave.gra = kG;
    for (const auto& c : table)
        EXPECT_NEAR(f.wave.WaveNumber(c.T, c.h), c.k, 1e-9 * c.k) << "T " << c.T << " h " << c.h;
}

TEST(UnitWave, WaveNumberRefusesNonPositiveInputs) {
    Fixture f;
    f.wave.gra = kG;
    EXPECT_THROW(f.wave.WaveNumber(0, 10), core::RangeError);
    EXPECT_THROW(f.wave.WaveNumber(10, 0), core::RangeError);
    EXPECT_THROW(f.wave.WaveNumber(10, -1), core::RangeError);
    f.wave.gra = 0;
    EXPECT_THROW(f.wave.WaveNumber(10, 10), core::RangeError);
}

TEST(UnitWave, RoundToOneDigit) {
    const struct {
        double x, want;
    } table[] = {{0.0123, 0.01}, {0.37, 0.4}, {-0.37, -0.4}, {95, 100}, {1, 1}, {0, 0.001}, {9.756e-5, 1e-4}};
    for (const auto& c : table)
        EXPECT_NEAR(unitwave::RoundToOneDigit(c.x), c.want, 1e-15) << c.x;
}

TEST(UnitWave, BandLimitsAndFftChoice) {
    Fixture f;
    f.record.assign(2048, 1000.0);
    f.wave.Settings.RadioGroupDataType = 1; // no warning for a surface gauge
    // low-pass above the Nyquist frequency (1 Hz)
    f.wave.Settings.CheckBoxHzMax_pres = true;
    f.wave.Settings.EditHzMax = methods::RealSetting::FromText("5");
    // high-pass that rounds to index 0
    f.wave.Settings.CheckBoxHzMin_pres = true;
    f.wave.Settings.EditHzMin = methods::RealSetting::FromText("0.0001");
    ASSERT_TRUE(f.wave.SetConditions(0, 2047));
    EXPECT_EQ(f.wave.NlowPres, 1024);
    EXPECT_EQ(f.wave.NhighPres, 1);
    EXPECT_TRUE(f.wave.isFFT);
    f.wave.Settings.EditHzMax = methods::RealSetting::FromText("0.1");
    f.wave.Settings.EditHzMin = methods::RealSetting::FromText("0.05");
    ASSERT_TRUE(f.wave.SetConditions(0, 2047));
    EXPECT_EQ(f.wave.NlowPres, 102); // 0.1 Hz × 1024 s
    EXPECT_EQ(f.wave.NhighPres, 51);
    // The power-of-two test is exact where a single-precision logarithm is not.
    ASSERT_TRUE(f.wave.SetConditions(0, 1 << 21));
    EXPECT_FALSE(f.wave.isFFT);
    EXPECT_EQ(f.wave.ND, (1 << 21) + 1);
    ASSERT_TRUE(f.wave.SetConditions(1, 1 << 21));
    EXPECT_TRUE(f.wave.isFFT);
    f.wave.FFT_Settlement();
}

TEST(UnitWave, HighFrequencyWarningForPressureRecords) {
    const struct {
        bool lowPass;
        const char* cutoff;
        bool cut, cap;
        bool warned;
    } table[] = {
        {true, "0.3", false, false, false}, {true, "0.31", false, false, true},
        {false, "0.3", false, false, true}, {false, "0.3", true, false, false},
        {false, "0.3", false, true, false}, {true, "0.5", true, false, true},
    };
    for (const auto& c : table) {
        Fixture f;
        f.record.assign(64, 1000.0);
        f.wave.Settings.CheckBoxHzMax_pres = c.lowPass;
        f.wave.Settings.EditHzMax = methods::RealSetting::FromText(c.cutoff);
        f.wave.Settings.CheckBoxCutDeepWaterWave = c.cut;
        f.wave.Settings.CheckBoxTransferFunc = c.cap;
        EXPECT_TRUE(f.wave.SetConditions(0, 63));
        EXPECT_EQ(f.prompter.beeps, c.warned ? 1 : 0) << c.cutoff << " " << c.lowPass;
        ASSERT_EQ(f.prompter.shown.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(f.prompter.shown[0].text, "水深が深い所での水圧データから表面波形を求める場合\n"
                                                "高周波成分を除去する必要があります。\n"
                                                "設定はよろしいですか。");
            EXPECT_EQ(f.prompter.shown[0].buttons, core::Buttons::YesNo);
        }
    }
    Fixture declined;
    declined.prompter.Answer(core::mrNo);
    declined.wave.Settings.CheckBoxCutDeepWaterWave = false;
    EXPECT_FALSE(declined.wave.SetConditions(0, 63));
}

TEST(UnitWave, ScalesOfTheElevationFollowTheChannelAndTheUnit) {
    Fixture f;
    f.record.assign(64, 1000.0);
    f.A = 0.01; // g/cm2 per raw step: 0.01 × 10 / 1025 m ≈ 9.76e-5 m
    f.B = 5;
    ASSERT_TRUE(f.wave.SetConditions(0, 63));
    EXPECT_NEAR(f.wave.CoefA_eta, 1e-4, 1e-18);
    EXPECT_NEAR(f.wave.CoefB_eta, 5 * 10 / 1025.0, 1e-12);
    EXPECT_DOUBLE_EQ(f.wave.CoefA_Velpres, 0.001);
    f.wave.Settings.RadioGroupOutputEtaUnit = 1;
    f.wave.Settings.RadioGroupOutputVelUnit = 1;
    ASSERT_TRUE(f.wave.SetConditions(0, 63));
    EXPECT_NEAR(f.wave.CoefA_eta, 1e-2, 1e-16);
    EXPECT_DOUBLE_EQ(f.wave.CoefA_Velpres, 0.1);
    EXPECT_EQ(f.wave.etaUnit, "cm");
    EXPECT_EQ(f.wave.VelUnit, "cm/s");
}

const std::vector<Component> kLong{{1.0, 64, 0.3}, {0.3, 100, 1.1}, {0.2, 150, -0.7}};

TEST(UnitWave, SyntheticPressureGivesTheSurfaceAndItsStatistics) {
    Fixture f;
    const int N = 2048;
    const double h = 10, hp = 1, hv = 2;
    f.wave.Settings.Edith_vel = methods::RealSetting::FromText("2");
    f.wave.Settings.SmoothingKind = numerics::TSmoothingSpec::ssNon;
    f.wave.gra = kG;
    f.MakePressure(N, h, hp, kLong);
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    EXPECT_TRUE(f.wave.isFFT);
    EXPECT_TRUE(f.prompter.shown.empty());
    for (int n = 0; n < N; ++n)
        ASSERT_NEAR(d[static_cast<std::size_t>(n)], f.Surface(n, N, kLong), 1e-6) << n;

    double m0 = 0, m1 = 0, m2 = 0, mm1 = 0, u2 = 0;
    for (const Component& c : kLong) {
        const double T = N * f.dt / c.j, E = c.a * c.a;
        m0 += E;
        m1 += E / T;
        m2 += E / (T * T);
        mm1 += E * T;
        const double k = f.wave.WaveNumber(T, h);
        const double U = c.a * (2 * kPi / T) * std::cosh(k * hv) / std::sinh(k * h);
        u2 += U * U / 2;
    }
    EXPECT_NEAR(r.Hs, 4 * std::sqrt(m0 / 2), 1e-6 * r.Hs);
    EXPECT_NEAR(r.Hrms, 2 * std::sqrt(2.0) * std::sqrt(m0 / 2), 1e-6 * r.Hrms);
    EXPECT_NEAR(r.Tav, m0 / m1, 1e-9);
    EXPECT_NEAR(r.Tz, std::sqrt(m0 / m2), 1e-9);
    EXPECT_NEAR(r.Te, mm1 / m0, 1e-9);
    EXPECT_DOUBLE_EQ(r.Tp, N * f.dt / 64);
    EXPECT_NEAR(r.Ubrms, std::sqrt(u2), 1e-9);
    EXPECT_NEAR(r.Ubm, std::sqrt(2.0) * r.Ubrms, 1e-12);
    EXPECT_NEAR(r.Us, 2 * r.Ubrms, 1e-12);
    // The velocity at every sample, from linear theory.
    for (int n = 0; n < N; n += 97) {
        double want = 0;
        for (const Component& c : kLong) {
            const double T = N * f.dt / c.j;
            const double k = f.wave.WaveNumber(T, h);
            want += c.a * (2 * kPi / T) * std::cosh(k * hv) / std::sinh(k * h) *
                    std::cos(2 * kPi * c.j * n / N + c.phase);
        }
        EXPECT_NEAR(u[static_cast<std::size_t>(n)], want, 1e-7) << n;
    }
    EXPECT_GE(r.Vmax, 0.0);
    EXPECT_LE(r.Vmin, 0.0);
    EXPECT_GT(r.NW, 10);
    EXPECT_GT(r.Hmax, r.H3);
    EXPECT_LT(r.Hmax, 2 * 1.5 + 1e-6);
    EXPECT_NEAR(r.ZeroLevel, 0.0, 1e-9);
}

TEST(UnitWave, FftAndDftAgreeOnTheSameRecord) {
    Fixture f;
    f.wave.gra = kG;
    f.wave.Settings.Edith_vel = methods::RealSetting::FromText("2");
    f.MakePressure(2048, 10, 1, kLong);
    std::vector<double> d1, u1, d2, u2;
    const WaveStats a = f.Run(d1, u1);
    ASSERT_TRUE(f.wave.SetConditions(0, 2047));
    f.wave.isFFT = false;
    std::vector<double> z(2048);
    double MWL = 0;
    ASSERT_TRUE(f.wave.LoadData(z, MWL));
    d2.assign(2048, 0);
    u2.assign(2048, 0);
    WaveStats b;
    f.wave.AnaWaveMotion(MWL, MWL + 1, z, d2, u2, b);
    for (std::size_t i = 0; i < d1.size(); ++i) {
        ASSERT_NEAR(d1[i], d2[i], 1e-12);
        ASSERT_NEAR(u1[i], u2[i], 1e-12);
    }
    EXPECT_NEAR(a.Hs, b.Hs, 1e-12);
    EXPECT_NEAR(a.Ubrms, b.Ubrms, 1e-12);
    EXPECT_EQ(a.Tp, b.Tp);
    EXPECT_EQ(a.NW, b.NW);
    EXPECT_NEAR(a.H3, b.H3, 1e-12);
}

TEST(UnitWave, PeakPeriodFromTheMemSpectrumLiesWithinOneStep) {
    Fixture f;
    f.wave.gra = kG;
    // One swell: the maximum-entropy peak heights of several pure lines
    // depend on their sharpness more than on their amplitudes.
    f.MakePressure(2048, 10, 1, {{1.0, 64, 0.3}});
    f.wave.Settings.RadioGroupTpSpectrum = 1;
    f.wave.Settings.EditTmin = methods::RealSetting::FromText("4");
    f.wave.Settings.EditTmax = methods::RealSetting::FromText("40");
    f.wave.Settings.EditNT_MEM = methods::IntSetting::FromText("200");
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    const double step = (1 / 4.0 - 1 / 40.0) / 200;
    ASSERT_LT(r.Tp, core::MissingValueLimit);
    EXPECT_NEAR(1 / r.Tp, 64 / 1024.0, step);
}

TEST(UnitWave, MemOutputCountAboveTheRecordLength) {
    Fixture f;
    f.wave.gra = kG;
    f.MakePressure(256, 10, 1, {{0.5, 16, 0}});
    f.wave.Settings.RadioGroupTpSpectrum = 1;
    f.wave.Settings.EditTmin = methods::RealSetting::FromText("2");
    f.wave.Settings.EditTmax = methods::RealSetting::FromText("100");
    f.wave.Settings.EditNT_MEM = methods::IntSetting::FromText("1000");
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    ASSERT_LT(r.Tp, core::MissingValueLimit);
    EXPECT_NEAR(r.Tp, 128.0 / 16, 1.0);
}

TEST(UnitWave, DeepWaterCutRemovesShortComponents) {
    Fixture f;
    f.wave.gra = kG;
    // 2.56 s lies below Tcut = 2 sqrt(pi 10 / g) ≈ 3.58 s.
    std::vector<Component> comps = kLong;
    comps.push_back({0.5, 400, 0.2});
    f.MakePressure(2048, 10, 1, comps);
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    for (int n = 0; n < 2048; ++n)
        ASSERT_NEAR(d[static_cast<std::size_t>(n)], f.Surface(n, 2048, kLong), 1e-6) << n;
    EXPECT_NEAR(r.Hs, 4 * std::sqrt((1 + 0.09 + 0.04) / 2), 1e-6);
}

TEST(UnitWave, CapBoundsTheTransferFactor) {
    Fixture f;
    f.wave.gra = kG;
    f.wave.Settings.CheckBoxCutDeepWaterWave = false;
    f.wave.Settings.CheckBoxTransferFunc = true;
    f.wave.Settings.EditMaxTransferFunc = methods::RealSetting::FromText("2");
    // A 2.56 s wave at 10 m: 1/Kp far above 2; the pressure shows 0.01 m.
    const int N = 2048;
    f.record.assign(N, 0.0);
    for (int n = 0; n < N; ++n)
        f.record[static_cast<std::size_t>(n)] = (9 + 0.01 * std::cos(2 * kPi * 400 * n / N)) * 102.5;
    std::vector<double> d, u;
    f.Run(d, u);
    double peak = 0;
    for (double x : d)
        peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(peak, 0.02, 1e-9);
}

TEST(UnitWave, CentimetresScaleHeightsButNotPeriods) {
    Fixture m, c;
    for (Fixture* f : {&m, &c}) {
        f->wave.gra = kG;
        f->wave.Settings.Edith_vel = methods::RealSetting::FromText("2");
        f->MakePressure(1024, 10, 1, {{0.8, 40, 0.1}, {0.3, 70, 1}});
    }
    c.wave.Settings.RadioGroupOutputEtaUnit = 1;
    c.wave.Settings.RadioGroupOutputVelUnit = 1;
    std::vector<double> d1, u1, d2, u2;
    const WaveStats a = m.Run(d1, u1), b = c.Run(d2, u2);
    EXPECT_NEAR(b.Hs, 100 * a.Hs, 1e-9);
    EXPECT_NEAR(b.Hrms, 100 * a.Hrms, 1e-9);
    EXPECT_NEAR(b.H3, 100 * a.H3, 1e-9);
    EXPECT_NEAR(b.Ubrms, 100 * a.Ubrms, 1e-9);
    EXPECT_NEAR(b.Vmax, 100 * a.Vmax, 1e-9);
    EXPECT_DOUBLE_EQ(b.Tp, a.Tp);
    EXPECT_NEAR(b.Tav, a.Tav, 1e-12);
    EXPECT_NEAR(b.T3, a.T3, 1e-12);
    EXPECT_NEAR(b.Tu_max, a.Tu_max, 1e-12);
    EXPECT_NEAR(d2[5], 100 * d1[5], 1e-9);
}

TEST(UnitWave, NoComponentInTheBandLeavesPeriodsMissing) {
    Fixture f;
    f.wave.gra = kG;
    f.MakePressure(1024, 10, 1, {{0.5, 40, 0}});
    f.wave.Settings.CheckBoxHzMin_pres = true;
    f.wave.Settings.EditHzMin = methods::RealSetting::FromText("0.2");
    f.wave.Settings.CheckBoxHzMax_pres = true;
    f.wave.Settings.EditHzMax = methods::RealSetting::FromText("0.1");
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    EXPECT_EQ(r.Tav, core::MissingValue);
    EXPECT_EQ(r.Tz, core::MissingValue);
    EXPECT_EQ(r.Te, core::MissingValue);
    EXPECT_EQ(r.Tp, core::MissingValue);
    EXPECT_EQ(r.Hrms, 0.0);
    EXPECT_EQ(r.Hs, 0.0);
    EXPECT_EQ(r.Ubrms, 0.0);
    EXPECT_EQ(r.Vmax, 0.0);
    EXPECT_EQ(r.Vmin, 0.0);
    const std::string report = unitwave::WaveReport(r, "m", "m/s");
    EXPECT_NE(report.find("Tav = 計算不能\r\n"), std::string::npos) << report;
}

TEST(UnitWave, MissingInputFailsLoadData) {
    const struct {
        double value;
        bool ok;
    } table[] = {{3.0e38, true}, {3.01e38, false}, {core::MissingValue, false}, {1.0, true}};
    for (const auto& c : table) {
        for (bool dialog : {false, true}) {
            Fixture f;
            f.wave.Settings.RadioGroupDataType = 1;
            f.record.assign(16, 1.0);
            f.record[7] = c.value;
            f.wave.DialogOnScreen = dialog;
            ASSERT_TRUE(f.wave.SetConditions(0, 15));
            std::vector<double> z(16);
            double MWL = 0;
            EXPECT_EQ(f.wave.LoadData(z, MWL), c.ok) << c.value;
            if (!c.ok && dialog) {
                ASSERT_EQ(f.prompter.shown.size(), 1u);
                EXPECT_EQ(f.prompter.shown[0].text, "欠測値があるため、計算できません。");
            } else {
                EXPECT_TRUE(f.prompter.shown.empty());
            }
        }
    }
}

// A pressure far below the air's is no water above the sensor, whatever
// the height: the pressure's correction is named, not the height.
TEST(UnitWave, DepthNotAboveZeroFailsLoadData) {
    Fixture f;
    f.record.assign(16, -2000.0); // far below the sensor
    f.wave.DialogOnScreen = true;
    ASSERT_TRUE(f.wave.SetConditions(0, 15));
    std::vector<double> z(16);
    double MWL = 0;
    EXPECT_FALSE(f.wave.LoadData(z, MWL));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, unitwave::kMeanPressureNotPositive);
    f.wave.DialogOnScreen = false;
    EXPECT_FALSE(f.wave.LoadData(z, MWL)); // mean level not above 0
    EXPECT_EQ(f.wave.LastLoadFailure, unitwave::WaveAnalysis::LoadFailure::MeanPressure);
    EXPECT_EQ(f.wave.LastDepth, unitwave::DepthFault::MeanPressure);
    EXPECT_EQ(f.prompter.shown.size(), 1u) << "said only while the dialog is on screen";
}

// One judgement of the depth for the dialog and for batch work: the height
// plus the mean and plus the lowest level must be above 0, and a pressure
// gauge's corrected mean must be water above the sensor.
TEST(UnitWave, DepthIsJudgedByTheHeightPlusTheLevel) {
    using unitwave::DepthFault;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        bool pressure;
        double MWL, lowest, height;
        DepthFault fault;
    } table[] = {
        {"level about its datum, height 0", false, 0.0, -0.69, 0.0, DepthFault::Shallow},
        {"mean a hair above the bed", false, 1.3e-7, -0.69, 0.0, DepthFault::Shallow},
        {"trough at the bed", false, 0.0, -0.69, 0.69, DepthFault::Shallow},
        {"level about its datum, height 5 m", false, 0.0, -0.69, 5.0, DepthFault::None},
        {"surface gauge reading the water column", false, 4.0, 3.2, 0.5, DepthFault::None},
        {"surface gauge below zero", false, -1.0, -1.3, 0.0, DepthFault::Shallow},
        {"height that is no number", false, 0.0, -0.69, nan, DepthFault::Shallow},
        {"sensor under water", true, 4.0, 3.5, 0.5, DepthFault::None},
        {"pressure below the air's", true, -1.0, -1.3, 20.0, DepthFault::MeanPressure},
        {"sensor out of the water at the troughs", true, 0.2, -0.1, 0.0, DepthFault::Shallow},
        {"height below the bed", true, 2.0, 1.7, -3.0, DepthFault::Shallow},
    };
    for (const auto& c : table)
        EXPECT_EQ(unitwave::JudgeDepth(c.pressure, c.MWL, c.lowest, c.height), c.fault) << c.what;
}

// A surface gauge's level about its datum with the height at 0: the dialog
// refuses, naming its height field and the gauge; batch work loads it and
// gets the elevation without a depth, its velocities missing; at 5 m the
// velocities are linear theory's.
TEST(UnitWave, SurfaceGaugeAtAShallowDepthGivesTheElevationWithoutVelocities) {
    const int N = 256, j = 8;
    const double a = 0.3;
    Fixture f;
    f.wave.Settings.RadioGroupDataType = 1;
    f.wave.Settings.Edith_pres = methods::RealSetting::FromText("0");
    f.wave.gra = kG;
    f.record.resize(N);
    for (int n = 0; n < N; ++n)
        f.record[static_cast<std::size_t>(n)] = a * std::cos(2 * kPi * j * n / N);
    std::vector<double> z(N), d(N), u(N);
    double MWL = 0;

    f.wave.DialogOnScreen = true;
    ASSERT_TRUE(f.wave.SetConditions(0, N - 1));
    EXPECT_FALSE(f.wave.LoadData(z, MWL));
    EXPECT_EQ(f.wave.LastLoadFailure, WaveAnalysis::LoadFailure::Depth);
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    const std::string& said = f.prompter.shown[0].text;
    EXPECT_EQ(said.rfind("水深がゼロまたは負値になりました。\n計算できません。\n", 0), 0u) << said;
    EXPECT_NE(said.find(unitwave::kDialogHeightField), std::string::npos) << said;
    EXPECT_NE(said.find("超音波式"), std::string::npos) << said;
    EXPECT_EQ(said.find("水圧"), std::string::npos) << said;

    f.wave.DialogOnScreen = false;
    ASSERT_TRUE(f.wave.LoadData(z, MWL));
    EXPECT_EQ(f.wave.LastDepth, unitwave::DepthFault::Shallow);
    WaveStats shallow;
    f.wave.AnaWaveMotion(MWL, MWL + f.wave.h_pres, z, d, u, shallow, false);
    EXPECT_NEAR(shallow.Hs, 4 * a / std::sqrt(2.0), 1e-9);
    EXPECT_GT(shallow.NW, 0);
    EXPECT_NEAR(shallow.Tmax, N * f.dt / j, 0.01) << shallow.NW;
    for (double v : {shallow.Ubrms, shallow.Ubm, shallow.Us, shallow.Upp3, shallow.Uppmax, shallow.Vmax,
                     shallow.Vmin, shallow.Tu_max, shallow.st_Umax})
        EXPECT_EQ(v, core::MissingValue);
    for (double v : u)
        ASSERT_EQ(v, core::MissingValue);
    const std::string report = unitwave::WaveReport(shallow, "m", "m/s");
    EXPECT_NE(report.find("Ubrms_cal = 計算不能"), std::string::npos) << report;

    f.wave.Settings.Edith_pres = methods::RealSetting::FromText("5");
    ASSERT_TRUE(f.wave.SetConditions(0, N - 1));
    ASSERT_TRUE(f.wave.LoadData(z, MWL));
    EXPECT_EQ(f.wave.LastDepth, unitwave::DepthFault::None);
    WaveStats sound;
    f.wave.AnaWaveMotion(MWL, MWL + f.wave.h_pres, z, d, u, sound);
    EXPECT_NEAR(sound.Hs, shallow.Hs, 1e-12);
    const double T = N * f.dt / j, k = f.wave.WaveNumber(T, 5.0);
    EXPECT_NEAR(sound.Ubrms, a * (2 * kPi / T) / std::sinh(k * 5.0) / std::sqrt(2.0), 1e-9);

    // A pressure gauge's elevation needs its depth.
    f.wave.Settings.RadioGroupDataType = 0;
    ASSERT_TRUE(f.wave.SetConditions(0, N - 1));
    EXPECT_THROW(f.wave.CalWaveMotion(MWL, 5.0, z, d, u, sound, false), core::RangeError);
}

TEST(UnitWave, TrendRemovalKeepsTheMean) {
    core::ScriptedPrompter p;
    methods::MethodMenu menu{p};
    Fixture f;
    f.wave.gra = kG;
    f.wave.Settings.CheckBoxRemoveTrend = true;
    f.wave.Settings.EditDimTrend = methods::IntSetting::FromText("1");
    f.wave.Input.RemoveTrend = [&menu](int ND, std::uint16_t m, std::span<double> d) {
        return menu.RemoveTrend(ND, m, false, d);
    };
    f.MakePressure(2048, 10, 1, kLong);
    // A tide rising by 0.2 m over the record.
    for (std::size_t n = 0; n < f.record.size(); ++n)
        f.record[n] += 0.2 * 102.5 * (static_cast<double>(n) / 2047.0 - 0.5);
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    EXPECT_NEAR(r.Hs, 4 * std::sqrt((1 + 0.09 + 0.04) / 2), 2e-3);
}

// A burst without wave energy (a flat pressure record, the trend removed
// as by default, or a sea the gauge saw still): Hs 0 and no period from
// the round-off, no wave and no orbital motion, the same on every run; a
// wave of a tenth of a millimetre is still a wave.
TEST(UnitWave, FlatBurstHasNoPeriodAndNoWave) {
    core::ScriptedPrompter p;
    methods::MethodMenu menu{p};
    struct Case {
        const char* what;
        int N;
        const char* trendOrder; // empty: no trend removal
        int tpSpectrum;         // 0 DFT, 1 MEM
        int dataType;           // 0 pressure, 1 surface gauge
    };
    const Case cases[] = {
        {"pressure, trend of order 2, transform", 2048, "2", 0, 0},
        {"pressure, trend of order 7, direct sums", 2000, "7", 0, 0},
        {"pressure, no trend removal, MEM peak", 2048, "", 1, 0},
        {"surface gauge, trend of order 1", 1024, "1", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.wave.gra = kG;
        f.wave.Settings.RadioGroupDataType = c.dataType;
        f.wave.Settings.CheckBoxRemoveTrend = *c.trendOrder != 0;
        if (*c.trendOrder) f.wave.Settings.EditDimTrend = methods::IntSetting::FromText(c.trendOrder);
        f.wave.Settings.RadioGroupTpSpectrum = c.tpSpectrum;
        f.wave.Settings.EditTmin = methods::RealSetting::FromText("2");
        f.wave.Settings.EditTmax = methods::RealSetting::FromText("100");
        f.wave.Settings.EditNT_MEM = methods::IntSetting::FromText("200");
        f.wave.Input.RemoveTrend = [&menu](int ND, std::uint16_t m, std::span<double> d) {
            return menu.RemoveTrend(ND, m, false, d);
        };
        // 10.3 m of water over the sensor, or 4.56 m to the surface.
        f.record.assign(static_cast<std::size_t>(c.N), c.dataType == 0 ? 1055.75 : 4.56);
        std::vector<double> d, u, d2, u2;
        const WaveStats r = f.Run(d, u);
        const WaveStats again = f.Run(d2, u2);
        EXPECT_TRUE(r.Calm);
        EXPECT_EQ(r.Hs, 0.0);
        EXPECT_EQ(r.Hrms, 0.0);
        for (double v : {r.Tav, r.Tz, r.Te, r.Tp, r.Hmean, r.Tmean, r.H3, r.T3, r.Hmax, r.Tmax, r.st_Hmax,
                         r.Upp3, r.Uppmax, r.Tu_max, r.st_Umax})
            EXPECT_EQ(v, core::MissingValue);
        EXPECT_EQ(r.NW, 0);
        EXPECT_EQ(unitwave::WaveCount(r), 0.0);
        EXPECT_EQ(r.Ubrms, 0.0);
        EXPECT_EQ(r.Vmax, 0.0);
        EXPECT_EQ(r.Vmin, 0.0);
        for (std::size_t i = 0; i < d.size(); ++i) {
            ASSERT_EQ(d[i], 0.0) << i;
            ASSERT_EQ(u[i], 0.0) << i;
        }
        EXPECT_EQ(d, d2);
        const std::string text = unitwave::WaveReport(r, "m", "m/s");
        EXPECT_EQ(text, unitwave::WaveReport(again, "m", "m/s"));
        for (const char* line : {"Hrms = 0.000 m, Hs = 0.000 m", "Tav = 計算不能", "Tz = 計算不能",
                                 "Te = 計算不能", "Tp = 計算不能", "Nw = 0\r\n", "Hmean = 計算不能",
                                 "Ubrms_cal = 0.000 m/s", "Tu_max_cal = 計算不能"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

        // A tenth of a millimetre of swell on the same level.
        for (int n = 0; n < c.N; ++n)
            f.record[static_cast<std::size_t>(n)] +=
                (c.dataType == 0 ? 0.01025 : 1e-4) * std::cos(2 * kPi * 16 * n / c.N);
        const WaveStats w = f.Run(d, u);
        EXPECT_FALSE(w.Calm);
        EXPECT_GT(w.Hs, 1e-4);
        EXPECT_LT(w.Tav, core::MissingValueLimit);
        EXPECT_GT(w.NW, 10);
    }
}

// Hs that has no value takes the wave count with it, in the report and in
// what batch work writes; a record without any crossing has 0 waves.
TEST(UnitWave, WaveCountFollowsHs) {
    WaveStats r;
    r.Hs = 0.2;
    r.NW = -1;
    unitwave::MarkUncomputable(r);
    EXPECT_EQ(r.NW, 0);
    EXPECT_EQ(unitwave::WaveCount(r), 0.0);
    EXPECT_NE(unitwave::WaveReport(r, "m", "m/s").find("Nw = 0\r\n"), std::string::npos);
    r.NW = 12;
    EXPECT_EQ(unitwave::WaveCount(r), 12.0);
    r.Hs = std::numeric_limits<double>::infinity();
    unitwave::MarkUncomputable(r);
    EXPECT_EQ(unitwave::WaveCount(r), core::MissingValue);
    EXPECT_NE(unitwave::WaveReport(r, "m", "m/s").find("Nw = 計算不能"), std::string::npos);
}

TEST(UnitWave, ZeroCrossingStatisticsOfARegularWave) {
    Fixture f;
    f.wave.gra = kG;
    f.wave.Settings.Edith_vel = methods::RealSetting::FromText("2");
    f.MakePressure(2048, 10, 1, {{0.5, 64, 0}});
    std::vector<double> d, u;
    const WaveStats r = f.Run(d, u);
    EXPECT_NEAR(r.Hmean, 1.0, 1e-3);
    EXPECT_NEAR(r.Hmax, 1.0, 1e-3);
    EXPECT_NEAR(r.H3, 1.0, 1e-3);
    EXPECT_NEAR(r.Tmean, 16.0, 1e-6);
    EXPECT_NEAR(r.Uppmax, 2 * std::sqrt(2.0) * r.Ubrms, 2e-3 * r.Uppmax);
    EXPECT_NEAR(r.Vmax, -r.Vmin, 1e-6);
    EXPECT_NEAR(r.Tu_max, 16.0, 1e-6);
    EXPECT_NEAR(r.Tu_pp_max, 8.0, 0.5);
}

TEST(UnitWave, ReportHasTwentyLines) {
    WaveStats r;
    r.Hrms = 0.70711;
    r.Hs = 1.0;
    r.Tav = 10.1234;
    r.Tz = 9.5;
    r.Te = 11;
    r.Tp = core::MissingValue;
    r.NW = 63;
    r.Hmean = 0.9;
    r.Tmean = 16;
    r.H3 = 1;
    r.T3 = 16;
    r.H10 = 1.1;
    r.T10 = 16.25;
    r.Hmax = 1.2;
    r.Tmax = 15.5;
    r.Ubrms = 0.12345;
    r.Ubm = 0.17458;
    r.Us = 0.2469;
    r.Upp3 = 0.35;
    r.Upp3_c = 0.175;
    r.Uppmax = 0.4;
    r.Uppmax_c = 0.2;
    r.Vmax = 0.2;
    r.Vmin = -0.0001;
    r.Tu_max = 16;
    r.Tu_pp_max = 8;
    r.Tu_zp_max = 4;
    r.st_Hmax = 12.5;
    r.st_Umax = 3.25;
    const std::string want = "Hrms = 0.707 m, Hs = 1.000 m\r\n"
                             "Tav = 10.12 s\r\n"
                             "Tz = 9.50 s\r\n"
                             "Te = 11.00 s\r\n"
                             "Tp = 計算不能\r\n"
                             "ゼロクロス法による解析\r\n"
                             "Nw = 63\r\n"
                             "Hmean = 0.900 m, Tmean = 16.00 s\r\n"
                             "H1/3 = 1.000 m, T1/3 = 16.00 s\r\n"
                             "H1/10 = 1.100 m, T1/10 = 16.25 s\r\n"
                             "Hmax = 1.200 m, Tmax = 15.50 s\r\n"
                             "Ubrms_cal = 0.123 m/s, Ubm_cal = 0.175 m/s\r\n"
                             "Us_cal = 0.247 m/s\r\n"
                             "Upp1/3_cal = 0.350 m/s, Upp1/3_c_cal = 0.175 m/s\r\n"
                             "Uppmax_cal = 0.400 m/s, Uppmax_c_cal = 0.200 m/s\r\n"
                             "Ucmax_cal = 0.200 m/s, Utmin_cal = 0.000 m/s\r\n"
                             "Tu_max_cal = 16.00 s\r\n"
                             "Tu_pp_max_cal = 8.00 s\r\n"
                             "Tu_zp_max_cal = 4.00 s\r\n"
                             "st_Hmax = 12.50 s, st_Uppmax = 3.25 s";
    EXPECT_EQ(unitwave::WaveReport(r, "m", "m/s"), want);
    const std::string cm = unitwave::WaveReport(r, "cm", "cm/s");
    EXPECT_EQ(cm.substr(0, cm.find("\r\n")), "Hrms = 0.7 cm, Hs = 1.0 cm");
    EXPECT_NE(cm.find("Us_cal = 0.2 cm/s\r\n"), std::string::npos);
}

TEST(UnitWave, ProposedFactorsByUnit) {
    const struct {
        bool pressure;
        const char* unit;
        const char* want;
    } table[] = {
        {true, "g/cm2", "1"},    {true, "g/cm^2", "1"},    {true, "dbar", "101.97"}, {true, "hPa", "1.0197"},
        {true, "kPa", "10.197"}, {true, "Pa", "0.010197"}, {true, "psi", ""},        {true, "pa", ""},
        {false, "cm", "0.01"},   {false, "m", "1"},        {false, "mm", "1"},
    };
    for (const auto& c : table)
        EXPECT_EQ(unitwave::ProposedFactor(c.pressure, c.unit, kG), c.want) << c.unit;
}

TEST(UnitWave, RangeEditsSetTheMemDefaults) {
    Fixture f;
    f.wave.Settings.EditFirstData = methods::IntSetting::FromText("1");
    f.wave.Settings.EditLastData = methods::IntSetting::FromText("2048");
    EXPECT_EQ(f.wave.RangeChanged(2048), WaveAnalysis::RangeState::Ok);
    EXPECT_EQ(f.wave.Settings.EditTmax.Text(), "1024");
    EXPECT_EQ(f.wave.Settings.EditTmin.Text(), "1");
    EXPECT_EQ(f.wave.Settings.EditNT_MEM.Text(), "1024");
    f.wave.Settings.EditLastData = methods::IntSetting::FromText("2049");
    EXPECT_EQ(f.wave.RangeChanged(2048), WaveAnalysis::RangeState::Bad);
    f.wave.Settings.EditLastData = methods::IntSetting::FromText("1");
    EXPECT_EQ(f.wave.RangeChanged(2048), WaveAnalysis::RangeState::Bad);
    f.wave.Settings.EditLastData = methods::IntSetting::FromText("x");
    EXPECT_EQ(f.wave.RangeChanged(2048), WaveAnalysis::RangeState::Skipped);
    EXPECT_EQ(unitwave::DefaultInputItem({"Pressure", "Temp", "Pressure", "X"}), 2);
    EXPECT_EQ(unitwave::DefaultInputItem({"Temp", "pressure"}), 0);
}

} // namespace

// An elevation that could not be computed leaves no period, no wave count
// and no time of the highest wave: the report says so for each instead of
// printing the Nyquist period and a start time.
TEST(UnitWave, WithoutAnElevationEveryValueSaysItCouldNotBeComputed) {
    unitwave::WaveStats r;
    r.Hs = r.Hrms = std::numeric_limits<double>::infinity();
    r.Tav = r.Tz = r.Te = r.Tp = 0.2;
    r.NW = 3;
    r.Hmean = r.H3 = 1;
    r.st_Hmax = 12.5;
    r.Ubrms = 0.1;
    unitwave::MarkUncomputable(r);
    const std::string text = unitwave::WaveReport(r, "m", "m/s");
    for (const char* line : {"Hs = 計算不能", "Tav = 計算不能", "Tz = 計算不能", "Te = 計算不能",
                             "Tp = 計算不能", "Nw = 計算不能", "H1/3 = 計算不能", "st_Hmax = 計算不能"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("0.20 s"), std::string::npos) << text;
    EXPECT_NE(text.find("Ubrms_cal = 0.100 m/s"), std::string::npos) << text;

    // A record without a wave: the spectral values stand, the zero-crossing
    // ones have none.
    unitwave::WaveStats calm;
    calm.Hs = 0.01;
    calm.Hrms = 0.007;
    calm.Tav = 5;
    calm.NW = 0;
    unitwave::MarkUncomputable(calm);
    const std::string c = unitwave::WaveReport(calm, "m", "m/s");
    EXPECT_NE(c.find("Tav = 5.00 s"), std::string::npos) << c;
    EXPECT_NE(c.find("Nw = 0"), std::string::npos) << c;
    EXPECT_NE(c.find("Hmax = 計算不能"), std::string::npos) << c;
}

// The factor belongs to the unit and gauge type it was proposed or typed
// for: shown with another file it gives way, typed for the same unit it
// stays; changed inside the dialog an unknown unit keeps it (marked).
TEST(UnitWave, FactorFollowsTheUnit) {
    struct Step {
        const char* unit;
        bool shown;
        const char* typed; // the user types this factor afterwards (nullptr: nothing)
        const char* want;
        bool unknown;
    };
    const Step steps[] = {
        {"kPa", true, nullptr, "10.197", false}, // first file
        {"cm", true, nullptr, "1", true},        // next file: a kPa factor is not a cm one
        {"cm", true, "2.5", "1", true},          // the user types 2.5 for cm ...
        {"cm", true, nullptr, "2.5", true},      // ... and it stays for cm
        {"psi", false, nullptr, "2.5", true},    // another item in the dialog: kept, marked
        {"dbar", false, "3", "101.97", false},   // a known unit gets its proposal; 3 typed for dbar
        {"dbar", true, nullptr, "3", false},     // typed for dbar: stays when shown again
        {"kPa", true, nullptr, "10.197", false}, // another file again
    };
    unitwave::WaveSettings s;
    for (const Step& c : steps) {
        EXPECT_EQ(unitwave::FollowUnit(s, c.unit, c.shown), c.unknown) << c.unit;
        EXPECT_EQ(s.EditPresFactor.Text(), c.want) << c.unit;
        if (c.typed) {
            s.EditPresFactor = methods::RealSetting::FromText(c.typed);
            s.PresFactorUnit = c.unit;
            s.PresFactorDataType = s.RadioGroupDataType;
            s.PresFactorTyped = true;
        }
    }
    // A factor typed for a pressure gauge is not one for a surface gauge.
    s.RadioGroupDataType = 1;
    EXPECT_FALSE(unitwave::FollowUnit(s, "kPa", true));
    EXPECT_EQ(s.EditPresFactor.Text(), "1");
}

namespace {

// The dialog's defaults for a pressure gauge: the trend of order 2
// removed, the deep-water cut on, the peak from the transform smoothed
// over 3 points or from the maximum-entropy spectrum of 0.2 to 1024 s.
void DialogDefaults(unitwave::WaveSettings& s, methods::MethodMenu& menu, unitwave::WaveAnalysis& w) {
    s.CheckBoxRemoveTrend = true;
    s.EditDimTrend = methods::IntSetting::FromText("2");
    s.CheckBoxCutDeepWaterWave = true;
    s.EditTmin = methods::RealSetting::FromText("0.2");
    s.EditTmax = methods::RealSetting::FromText("1024");
    s.EditNT_MEM = methods::IntSetting::FromText("5120");
    w.Input.RemoveTrend = [&menu](int ND, std::uint16_t m, std::span<double> d) {
        return menu.RemoveTrend(ND, m, false, d);
    };
}

} // namespace

// Whether a burst is calm is decided on the energy the analysis keeps
// (after the deep-water cut and the band limits): waves that all lie
// beyond the cut leave round-off, and round-off has no period. A small sea
// the analysis keeps keeps its periods, whatever the record's offset.
TEST(UnitWave, BurstWhoseWavesAllLieBeyondTheCutIsCalm) {
    core::ScriptedPrompter p;
    methods::MethodMenu menu{p};
    struct Case {
        const char* what;
        double depth, amplitude; // m
        int j;                   // Fourier index of the wave (2048 samples of 0.5 s)
        bool pascal;             // else g/cm2
        int tpSpectrum;
        int dataType; // 0 pressure, 1 surface gauge
        double offset;
        bool calm;
        bool gridded = false; // stored in steps of the channel's A
    };
    const Case cases[] = {
        {"1 cm of 4 s at 30 m, transform peak", 30, 0.01, 256, false, 0, 0, 0, true},
        {"1 cm of 4 s at 30 m, MEM peak", 30, 0.01, 256, false, 1, 0, 0, true},
        {"1 cm of 4 s at 30 m in Pa", 30, 0.01, 256, true, 0, 0, 0, true},
        {"1 mm of 8 s at 10 m in Pa", 10, 0.001, 128, true, 0, 0, 0, false},
        {"1 mm of 8 s at 10 m in Pa, MEM peak", 10, 0.001, 128, true, 1, 0, 0, false},
        {"1 mm of 8 s on a surface gauge 1e5 m up", 10, 0.001, 128, false, 0, 1, 1e5, false},
        // Stored in steps of 0.01 g/cm2: what the cut leaves is the steps' rounding.
        {"1 m of 4 s at 30 m, stored", 30, 1.0, 256, false, 0, 0, 0, true, true},
        {"1 m of 4 s at 30 m, stored, MEM peak", 30, 1.0, 256, false, 1, 0, 0, true, true},
        {"1 cm of 8 s at 10 m, stored", 10, 0.01, 128, false, 0, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.wave.gra = kG;
        DialogDefaults(f.wave.Settings, menu, f.wave);
        f.wave.Settings.RadioGroupDataType = c.dataType;
        f.wave.Settings.RadioGroupTpSpectrum = c.tpSpectrum;
        f.wave.Settings.Edith_pres = methods::RealSetting::FromText("0.05");
        f.wave.Settings.EditTmin = methods::RealSetting::FromText("2");
        f.wave.Settings.EditNT_MEM = methods::IntSetting::FromText("512");
        const int N = 2048;
        if (c.dataType == 0) {
            f.MakePressure(N, c.depth, 0.05, {{c.amplitude, c.j, 0.4}});
            if (c.pascal) {
                for (double& v : f.record)
                    v *= 98.0665; // g/cm2 -> Pa
                f.wave.Settings.EditPresFactor =
                    methods::RealSetting::FromText(unitwave::ProposedFactor(true, "Pa", kG));
            }
        } else {
            f.record.assign(N, 0.0);
            for (int n = 0; n < N; ++n)
                f.record[static_cast<std::size_t>(n)] =
                    c.offset + c.amplitude * std::cos(2 * kPi * c.j * n / N + 0.4);
        }
        if (c.gridded)
            for (double& v : f.record)
                v = std::round(v / f.A) * f.A;
        std::vector<double> d, u;
        const WaveStats r = f.Run(d, u);
        EXPECT_EQ(r.Calm, c.calm);
        const std::string text = unitwave::WaveReport(r, "m", "m/s");
        if (c.calm) {
            for (double v : {r.Tav, r.Tz, r.Te, r.Tp, r.Tmean, r.T3, r.Tmax})
                EXPECT_EQ(v, core::MissingValue);
            EXPECT_EQ(r.NW, 0);
            for (const char* line : {"Tav = 計算不能", "Tz = 計算不能", "Te = 計算不能", "Tp = 計算不能"})
                EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        } else {
            const double T = N * f.dt / c.j;
            EXPECT_NEAR(r.Tav, T, 0.01 * T) << text;
            EXPECT_NEAR(r.Tp, T, 0.05 * T) << text;
            EXPECT_GT(r.NW, 100);
        }
    }
}

// The five recorded pressure bursts (10 Hz, 1024 s, sensor 0.05 m above
// the bed) with the dialog's defaults: the maximum-entropy peak lies within
// a tenth of the transform's on every burst, and the elevation's ninth
// digit does not move it.
TEST(UnitWave, MemPeakOfRecordedBurstsFollowsTheTransform) {
    core::ScriptedPrompter p;
    methods::MethodMenu menu{p};
    core::SDFdata sdf;
    sdf.SetPrompter(&p);
    ASSERT_TRUE(sdf.ExecLoadHeader(REAL_BURSTS_SDF));
    sdf.SDFfile = REAL_BURSTS_SDF;
    sdf.ReserveMemArea();
    ASSERT_EQ(sdf.Iteration, 5);
    for (int b = 0; b < sdf.Iteration; ++b) {
        SCOPED_TRACE("burst " + std::to_string(b + 1));
        ASSERT_TRUE(sdf.LoadSDFData(b));
        double Tp[2] = {0, 0};
        for (int tp : {0, 1}) {
            Fixture f;
            f.wave.gra = kG;
            f.dt = 0.1;
            f.A = sdf.A[0];
            f.B = sdf.B[0];
            DialogDefaults(f.wave.Settings, menu, f.wave);
            f.wave.Settings.Edith_pres = methods::RealSetting::FromText("0.05");
            f.wave.Settings.EditPresFactor =
                methods::RealSetting::FromText(unitwave::ProposedFactor(true, "Pa", kG));
            f.wave.Settings.RadioGroupTpSpectrum = tp;
            f.record.resize(static_cast<std::size_t>(sdf.NS));
            for (int k = 0; k < sdf.NS; ++k)
                f.record[static_cast<std::size_t>(k)] = sdf.Value(0, k);
            std::vector<double> d, u;
            Tp[tp] = f.Run(d, u).Tp;
            if (tp == 1) {
                for (double& v : f.record)
                    v *= 1 + 3e-9;
                EXPECT_NEAR(f.Run(d, u).Tp, Tp[1], 0.005);
            }
        }
        std::cout << "burst " << b + 1 << ": Tp " << Tp[0] << " s by the transform, " << Tp[1]
                  << " s by MEM\n";
        ASSERT_LT(Tp[1], core::MissingValueLimit);
        EXPECT_NEAR(Tp[1], Tp[0], 0.1 * Tp[0]);
    }
}
