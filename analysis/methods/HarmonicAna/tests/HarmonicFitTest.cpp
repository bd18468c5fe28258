// The constituent catalogue and its astronomy, the choice of constituents,
// pairs of close constituents and the least-squares fits.
#include "analysis/methods/HarmonicAna/HarmonicFit.h"
#include "analysis/methods/HarmonicAna/HarmonicResults.h"
#include "analysis/methods/HarmonicAna/tests/AstroReference.h"
#include "analysis/methods/HarmonicAna/tests/HonoluluHalfMonth.h"
#include "analysis/methods/HarmonicAna/tests/HonoluluTwoMonths.h"
#include "core/DateTime.h"
#include "core/NumberText.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <random>
#include <span>

using namespace harmonic;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
const double kHour = 1.0 / 24.0;

std::size_t Row(const char* sym) {
    const int r = RowOfSymbol(sym);
    EXPECT_GE(r, 0) << sym;
    return static_cast<std::size_t>(r);
}

// Radians per hourly sample of a row.
double W(const char* sym) {
    return Speed(static_cast<int>(Row(sym))) * kDeg;
}

} // namespace

TEST(TideAstronomy, FirstOfJanuary2000) {
    for (double time : {0.0, 0.3, 0.99}) {
        const TAstroArguments a = CalAstronomicalArguments(core::EncodeDateTime(2000, 1, 1) + time, 135.0);
        EXPECT_EQ(a.D, 0);
        EXPECT_NEAR(a.s, 211.728, 1e-9);
        EXPECT_NEAR(a.h, 279.974, 1e-9);
        EXPECT_NEAR(a.p, 83.298, 1e-9);
        EXPECT_NEAR(a.N, 125.071, 1e-9);
        EXPECT_NEAR(a.f[Row("M2")], 1.02176, 5e-6);
        EXPECT_NEAR(a.u[Row("M2")] / kDeg, -1.7515, 5e-5);
        EXPECT_NEAR(a.V_u[Row("M2")], -2.36072, 5e-6); // negative, not its positive twin
    }
}

TEST(TideAstronomy, NextYearCountsTheLeapDayAndM1TurnsBeyondNinety) {
    const TAstroArguments a = CalAstronomicalArguments(core::EncodeDateTime(2001, 1, 1, 18), 135.0);
    EXPECT_EQ(a.D, 1);
    EXPECT_NEAR(a.s, 354.289106, 1e-6);
    EXPECT_NEAR(a.u[Row("M1")] / kDeg, 129.73, 0.01);
    EXPECT_EQ(a.u[Row("MSN2")], 0.0);
    EXPECT_DOUBLE_EQ(a.f[Row("MSN2")], a.f[Row("M2")] * a.f[Row("M2")]);
    EXPECT_DOUBLE_EQ(a.u[Row("MSf")], -a.u[Row("M2")]);
    EXPECT_DOUBLE_EQ(a.u[Row("2SM2")], -a.u[Row("M2")]);
    EXPECT_DOUBLE_EQ(a.u[Row("MP1")], a.u[Row("M2")]);
    EXPECT_DOUBLE_EQ(a.f[Row("OQ2")], a.f[Row("O1")] * a.f[Row("O1")]);
    EXPECT_DOUBLE_EQ(a.u[Row("OQ2")], 2 * a.u[Row("O1")]);
}

TEST(TideAstronomy, AllRowsAgreeWithTheOfflineValues) {
    for (const AstroRefDate& ref : kAstroRef) {
        const TAstroArguments a =
            CalAstronomicalArguments(core::EncodeDateTime(ref.y, ref.m, ref.d, 7), ref.lon);
        for (std::size_t i = 0; i < 60; ++i) {
            SCOPED_TRACE(std::to_string(ref.y) + " row " + TideConstituents[i].symbol);
            EXPECT_NEAR(a.f[i], ref.rows[i][0], 1e-9);
            EXPECT_NEAR(a.u[i], ref.rows[i][1], 1e-9);
            EXPECT_NEAR(a.V_u[i], ref.rows[i][2], 1e-9);
        }
    }
}

TEST(TideAstronomy, ReduceAngleAndSpeeds) {
    EXPECT_DOUBLE_EQ(static_cast<double>(ReduceAngle360(-30)), 330);
    EXPECT_DOUBLE_EQ(static_cast<double>(ReduceAngle360(725)), 5);
    EXPECT_DOUBLE_EQ(static_cast<double>(ReduceAngle360(360)), 0);
    EXPECT_NEAR(Speed(static_cast<int>(Row("M2"))), 28.9841042, 1e-7);
    EXPECT_NEAR(Speed(static_cast<int>(Row("K1"))), 15.0410686, 1e-7);
    EXPECT_EQ(std::string(TideConstituents[Row("Q1")].name), TideConstituents[Row("O1")].name);
}

TEST(TideSelection, RecordLengthRuleDropsLongPeriods) {
    struct Case {
        double hours;
        const char* kept;
        const char* dropped;
    };
    const Case cases[] = {{720, "Mm", "Ssa"}, {720, "Mm", "Sa"}, {240, "Mf", "Mm"}, {240, "MSf", "Mm"}};
    for (const Case& c : cases) {
        const auto chosen = SelectByPreset(3, c.hours, 0.5);
        EXPECT_TRUE(chosen[Row(c.kept)]) << c.hours << " " << c.kept;
        EXPECT_FALSE(chosen[Row(c.dropped)]) << c.hours << " " << c.dropped;
    }
}

TEST(TideSelection, PresetsTakeTheMainConstituents) {
    auto count = [](const std::array<bool, kNumTides>& c) { return std::count(c.begin(), c.end(), true); };
    EXPECT_EQ(count(SelectByPreset(0, 720, 0.5)), 4);
    EXPECT_EQ(count(SelectByPreset(1, 720, 0.5)), 10);
    EXPECT_EQ(count(SelectByPreset(2, 720, 0.5)), 13);
    const auto free = SelectByPreset(4, 720, 0.5);
    EXPECT_EQ(count(free), 1);
    EXPECT_TRUE(free[Row("M2")]);
    EXPECT_EQ(count(SelectByPreset(4, 5, 0.5)), 0); // shorter than half an M2 period... almost
}

TEST(HarmonicFit, RecoversChosenConstituentsWithoutMissingSamples) {
    std::array<bool, kNumTides> chosen{};
    const char* syms[] = {"M2", "S2", "K1", "O1", "N2", "M4"};
    const double amp[] = {0.8, 0.3, 0.25, 0.2, 0.15, 0.04};
    const double ph[] = {0.3, 1.1, -0.4, 2.0, -2.5, 0.7};
    const int n = 24 * 30 + 1;
    std::vector<double> y(n, 1.25);
    for (int k = 0; k < 6; ++k) {
        chosen[Row(syms[k])] = true;
        for (int t = 0; t < n; ++t)
            y[static_cast<std::size_t>(t)] += amp[k] * std::cos(W(syms[k]) * t - ph[k]);
    }
    THarmonicSettings s;
    s.TideChecked = chosen;
    s.dtDays = kHour;
    const THarmonicFit f = FitHarmonics(s, y, {});
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.ax[0], 1.25, 1e-6 * 1.25);
    for (int k = 0; k < f.NSoli(); ++k) {
        const int row = f.IDsoli[static_cast<std::size_t>(k)];
        int j = 0;
        while (Row(syms[j]) != static_cast<std::size_t>(row))
            ++j;
        const double a = f.ax[static_cast<std::size_t>(k + 1)], b = f.bx[static_cast<std::size_t>(k + 1)];
        EXPECT_NEAR(std::hypot(a, b), amp[j], 1e-6 * amp[j]) << syms[j];
        EXPECT_NEAR(std::atan2(b, a), ph[j], 1e-6) << syms[j];
    }
    EXPECT_LT(f.RMSerr1, 1e-9);
    EXPECT_NEAR(f.pred1[100], y[100], 1e-9);
}

TEST(HarmonicFit, MissingSamplesGiveTheFitWithoutThem) {
    // Same record as tests/lsq_reference.py; the expected values are its
    // numpy lstsq solution over the valid rows.
    const int n = 721;
    std::vector<double> y(n);
    for (int t = 0; t < n; ++t) {
        const double noise = 0.03 * (static_cast<double>((t * 7919) % 1000) / 1000.0 - 0.5);
        y[static_cast<std::size_t>(t)] =
            1.5 + 0.8 * std::cos(W("M2") * t - 0.3) + 0.3 * std::cos(W("S2") * t - 1.1) +
            0.25 * std::cos(W("K1") * t + 0.4) + 0.2 * std::cos(W("O1") * t - 2.0) +
            0.05 * std::cos(W("M4") * t) + noise;
        if (t % 10 == 3) y[static_cast<std::size_t>(t)] = core::MissingValue;
    }
    THarmonicSettings s;
    for (const char* sym : {"O1", "K1", "N2", "M2", "S2"})
        s.TideChecked[Row(sym)] = true;
    s.dtDays = kHour;
    const THarmonicFit f = FitHarmonics(s, y, {});
    ASSERT_TRUE(f.ok);
    const double mean = 1.5000687018354097;
    const double a[] = {-0.07746106583095774, 0.23007459522198562, 0.0014616385387617517, 0.7710411701725537,
                        0.13447124597013224};
    const double b[] = {0.18247829558934978, -0.09769275197450028, 0.00017450747982027115,
                        0.23978685129743413, 0.26640724890810236};
    EXPECT_NEAR(f.ax[0], mean, 1e-9);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(f.ax[k + 1], a[k], 1e-9) << k;
        EXPECT_NEAR(f.bx[k + 1], b[k], 1e-9) << k;
    }
    // Missing samples are predicted like the others and left out of the error.
    EXPECT_LT(f.pred1[3], 10.0);
    EXPECT_GT(f.RMSerr1, 0.0);
}

namespace {

// A record whose subordinate constituents obey the pair relation of the
// search, built from the arguments independently of the fit.
struct PairRecord {
    core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
    int n = 24 * 15 + 1;
    core::TDateTime middle() const { return start + (n - 1) * kHour / 2; }
};

} // namespace

TEST(HarmonicPairs, K1TiedToP1IsRecoveredWithItsSubordinate) {
    const PairRecord rec;
    const TAstroArguments astro = CalAstronomicalArguments(rec.middle(), 139.75);
    // The arguments refer to 0 h UT of 2020-07-08, 09:00 on the file's clock:
    // the first sample lies 7 days and 9 hours before.
    const double h0 = -(7 * 24 + 9);
    EXPECT_DOUBLE_EQ(HoursFromArgumentsToFirstSample(rec.start, rec.middle()), h0);
    const std::size_t K1 = Row("K1"), P1 = Row("P1");
    const double r = 0.176 * astro.f[P1] / (0.531 * astro.f[K1]);
    const double d = astro.V_u[P1] - astro.V_u[K1] +
                     (Speed(static_cast<int>(P1)) - Speed(static_cast<int>(K1))) * kDeg * h0;
    const double A = 0.4, phi = 0.9, mean = -0.2;
    std::vector<double> y(static_cast<std::size_t>(rec.n));
    for (int t = 0; t < rec.n; ++t)
        y[static_cast<std::size_t>(t)] =
            mean + A * std::cos(W("K1") * t - phi) + r * A * std::cos(W("P1") * t - phi + d);

    std::array<bool, kNumTides> chosen{};
    chosen[K1] = chosen[P1] = true;
    const double T = RecordHours(rec.n, kHour);
    const TPairSearch ps = SelectPairTides(chosen, T, 0.5, astro, h0);
    ASSERT_EQ(ps.Pairs.size(), 1u);
    EXPECT_EQ(ps.Text, "K1(P1)");
    THarmonicSettings s;
    s.TideChecked = chosen;
    s.isOdamakiUsed = true;
    s.Pairs = ps.Pairs;
    s.dtDays = kHour;
    const THarmonicFit f = FitHarmonics(s, y, {});
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.NSoli(), 0);
    ASSERT_EQ(f.NPair(), 1);
    EXPECT_NEAR(f.ax[0], mean, 1e-6 * 0.2);
    EXPECT_NEAR(f.ax[1], A * std::cos(phi), 1e-6 * A);
    EXPECT_NEAR(f.bx[1], A * std::sin(phi), 1e-6 * A);
    // P1 = rA cos(ωt − (φ − d)).
    EXPECT_NEAR(f.Pairs[0].ax_sub, r * A * std::cos(phi - d), 1e-6 * r * A);
    EXPECT_NEAR(f.Pairs[0].bx_sub, r * A * std::sin(phi - d), 1e-6 * r * A);
    EXPECT_LT(f.RMSerr1, 1e-9);
}

TEST(HarmonicPairs, ThirteenPresetPairsDisjointlyAndRecoversARecordObeyingThem) {
    const PairRecord rec;
    const double T = RecordHours(rec.n, kHour);
    const auto chosen = SelectByPreset(2, T, 0.5);
    const TAstroArguments astro = CalAstronomicalArguments(rec.middle(), 139.75);
    const double h0 = HoursFromArgumentsToFirstSample(rec.start, rec.middle());
    const TPairSearch ps = SelectPairTides(chosen, T, 0.5, astro, h0);
    // S2 would also pair with L2, which is left solitary: each row joins one pair.
    EXPECT_EQ(ps.Text, "M2(ν2), K1(P1), S2(K2), N2(μ2)");

    // Mains and solitary terms with chosen amplitudes and phases; each
    // subordinate follows its main by the pair's ratio and phase.
    std::vector<double> y(static_cast<std::size_t>(rec.n), 0.7);
    std::map<int, std::pair<double, double>> truth; // row -> (a, b)
    int k = 0;
    for (int row = 0; row < kNumTides; ++row) {
        if (!chosen[static_cast<std::size_t>(row)]) continue;
        bool isMain = false;
        if (FindPairTide(ps.Pairs, row, isMain) >= 0 && !isMain) continue;
        const double amp = 0.1 + 0.05 * k, ph = -1.0 + 0.37 * k;
        ++k;
        truth[row] = {amp * std::cos(ph), amp * std::sin(ph)};
    }
    for (int t = 0; t < rec.n; ++t) {
        double v = 0.7;
        for (const auto& [row, ab] : truth) {
            const double w = Speed(row) * kDeg;
            v += ab.first * std::cos(w * t) + ab.second * std::sin(w * t);
            bool isMain = false;
            const int p = FindPairTide(ps.Pairs, row, isMain);
            if (p >= 0) {
                const TPairTide& pr = ps.Pairs[static_cast<std::size_t>(p)];
                const double w2 = Speed(pr.TideID2) * kDeg;
                v += ab.first * (pr.PC * std::cos(w2 * t) - pr.PS * std::sin(w2 * t)) +
                     ab.second * (pr.PS * std::cos(w2 * t) + pr.PC * std::sin(w2 * t));
            }
        }
        y[static_cast<std::size_t>(t)] = v;
    }
    THarmonicSettings s;
    s.TideChecked = chosen;
    s.isOdamakiUsed = true;
    s.Pairs = ps.Pairs;
    s.dtDays = kHour;
    const THarmonicFit f = FitHarmonics(s, y, {});
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Ntide, 13);
    EXPECT_EQ(f.NSoli(), 5);
    EXPECT_EQ(f.NPair(), 4);
    EXPECT_NEAR(f.ax[0], 0.7, 1e-6 * 0.7);
    for (int i = 0; i < f.NSoli() + f.NPair(); ++i) {
        const int row = i < f.NSoli() ? f.IDsoli[static_cast<std::size_t>(i)]
                                      : f.Pairs[static_cast<std::size_t>(i - f.NSoli())].TideID1;
        const auto& ab = truth.at(row);
        const double scale = std::hypot(ab.first, ab.second);
        EXPECT_NEAR(f.ax[static_cast<std::size_t>(i + 1)], ab.first, 1e-6 * scale)
            << TideConstituents[row].symbol;
        EXPECT_NEAR(f.bx[static_cast<std::size_t>(i + 1)], ab.second, 1e-6 * scale)
            << TideConstituents[row].symbol;
    }
}

TEST(HarmonicPairs, MainWithoutAmplitudeFormsNoPair) {
    std::array<bool, kNumTides> chosen{};
    chosen[Row("M4")] = chosen[Row("MS4")] = true; // both compound, 1.016°/h apart
    const TAstroArguments astro = CalAstronomicalArguments(core::EncodeDateTime(2020, 1, 1), 135);
    const TPairSearch ps = SelectPairTides(chosen, 100, 0.5, astro, 0);
    EXPECT_TRUE(ps.Pairs.empty());
    EXPECT_EQ(ps.Text, "なし");
}

TEST(HarmonicFit, AliasedOrEmptyRecordsFailCleanly) {
    // S2 sampled every 12 hours is a constant: singular with the mean.
    std::vector<double> y(200, 1.0);
    std::vector<double> a{7}, b{7};
    const double omega[] = {2 * kPi};
    EXPECT_FALSE(HarmonicLeastSquares(omega, {}, 200, y, a, b));
    EXPECT_EQ(a, std::vector<double>{7}); // untouched
    // No valid sample at all.
    std::vector<double> missing(50, core::MissingValue);
    const double w[] = {0.5};
    EXPECT_FALSE(HarmonicLeastSquares(w, {}, 50, missing, a, b));
    // A frequency beyond a whole turn fits like its alias.
    std::vector<double> z(300);
    for (int t = 0; t < 300; ++t)
        z[static_cast<std::size_t>(t)] = 0.5 + std::cos(0.3 * t - 0.2);
    const double wAlias[] = {2 * kPi + 0.3};
    ASSERT_TRUE(HarmonicLeastSquares(wAlias, {}, 300, z, a, b));
    EXPECT_NEAR(a[1], std::cos(0.2), 1e-9);
    EXPECT_NEAR(b[1], std::sin(0.2), 1e-9);
}

TEST(HarmonicFit, PredictionAndErrorBounds) {
    const double w[] = {0.4};
    const double a[] = {1.0, 2.0}, b[] = {0.0, 0.0};
    std::vector<double> out(10);
    PredictHarmonics(w, {}, a, b, 2, 5, out);
    EXPECT_EQ(out[0], core::MissingValue);
    EXPECT_EQ(out[6], core::MissingValue);
    EXPECT_DOUBLE_EQ(out[2], 3.0); // t counts from First
    EXPECT_NEAR(out[3], 1 + 2 * std::cos(0.4), 1e-12);
    std::vector<double> y(out.size(), core::MissingValue);
    EXPECT_EQ(CalRMSError(0, 9, y, out), core::MissingValue);
}

namespace {

// Equilibrium argument of a row in degrees at an instant given in UT (days
// of TDateTime), at Greenwich: the hour angle of the mean sun and the mean
// longitudes of moon, sun and perigee taken at that instant, not at the
// start of its day.
double GreenwichArgumentDeg(int row, core::TDateTime ut) {
    const core::DateTimeParts p = core::DecodeDateTime(ut);
    const double dayStart = std::floor(ut);
    const double hours = (ut - dayStart) * 24;
    const double days = dayStart - core::EncodeDateTime(p.year, 1, 1) + (p.year + 3) / 4 - 500 + hours / 24;
    const double t = p.year - 2000;
    const double s = 211.728 + 129.38471 * t + 13.176396 * days;
    const double h = 279.974 - 0.23871 * t + 0.985647 * days;
    const double pp = 83.298 + 40.66229 * t + 0.111404 * days;
    const TTideConstituent& c = TideConstituents[static_cast<std::size_t>(row)];
    return c.cT * 15 * hours + c.cs * s + c.ch * h + c.cp * pp + c.phase;
}

double AngleDiffDeg(double a, double b) {
    const double d = std::remainder(a - b, 360.0);
    return std::fabs(d);
}

// An hourly sea level record of known amplitudes and Greenwich phase lags,
// K2 and P1 at their equilibrium ratio and lag to S2 and K1, on a clock
// `clock` hours ahead of UT.
struct TiedRecord {
    core::TDateTime start;
    int n;
    double clock;
    double longitude;
    core::TDateTime middle() const { return start + (n - 1) * kHour / 2; }
};

struct Truth {
    const char* sym;
    double H;  // metres
    double gG; // Greenwich phase lag, degrees
};

std::vector<Truth> TiedTruth() {
    std::vector<Truth> t{{"M2", 0.52, 170}, {"S2", 0.24, 195}, {"N2", 0.10, 160},
                         {"K1", 0.31, 200}, {"O1", 0.23, 180}, {"Q1", 0.045, 165}};
    const auto rel = [](const char* s) {
        return TideConstituents[static_cast<std::size_t>(RowOfSymbol(s))].relamp;
    };
    t.push_back({"K2", 0.24 * rel("K2") / rel("S2"), 195});
    t.push_back({"P1", 0.31 * rel("P1") / rel("K1"), 200});
    return t;
}

struct Recovery {
    double ampErr = 0;   // metres
    double phaseErr = 0; // degrees
};

// Fits the record with the given pairs and compares every constituent's
// amplitude and Greenwich phase lag with the truth.
Recovery Recover(const TiedRecord& rec, const std::vector<TPairTide>& pairs) {
    const TAstroArguments astro = CalAstronomicalArguments(rec.middle(), rec.longitude);
    const std::vector<Truth> truth = TiedTruth();
    const double firstUT = rec.start - rec.clock * kHour;
    std::vector<double> y(static_cast<std::size_t>(rec.n), 1.5);
    for (int i = 0; i < rec.n; ++i)
        for (const Truth& c : truth) {
            const auto row = static_cast<std::size_t>(RowOfSymbol(c.sym));
            const double arg =
                GreenwichArgumentDeg(static_cast<int>(row), firstUT + i * kHour) + astro.u[row] / kDeg - c.gG;
            y[static_cast<std::size_t>(i)] += astro.f[row] * c.H * std::cos(arg * kDeg);
        }
    THarmonicSettings s;
    for (const Truth& c : truth)
        s.TideChecked[Row(c.sym)] = true;
    s.isOdamakiUsed = true;
    s.Pairs = pairs;
    s.dtDays = kHour;
    const THarmonicFit f = FitHarmonics(s, y, {});
    Recovery r;
    if (!f.ok) return {1e9, 1e9};
    // a cos ωτ + b sin ωτ = A cos(ωτ − θ) against f H cos(V(first) + στ + u − g).
    auto check = [&](int row, double a, double b) {
        const auto k = static_cast<std::size_t>(row);
        const double A = std::hypot(a, b), theta = std::atan2(b, a) / kDeg;
        const double g = theta + GreenwichArgumentDeg(row, firstUT) + astro.u[k] / kDeg;
        for (const Truth& c : truth)
            if (RowOfSymbol(c.sym) == row) {
                r.ampErr = std::max(r.ampErr, std::fabs(A / astro.f[k] - c.H));
                r.phaseErr = std::max(r.phaseErr, AngleDiffDeg(g, c.gG));
            }
    };
    for (int i = 0; i < f.NSoli(); ++i)
        check(f.IDsoli[static_cast<std::size_t>(i)], f.ax[static_cast<std::size_t>(i + 1)],
              f.bx[static_cast<std::size_t>(i + 1)]);
    for (int p = 0; p < f.NPair(); ++p) {
        const TPairTide& pr = f.Pairs[static_cast<std::size_t>(p)];
        const auto k = static_cast<std::size_t>(f.NSoli() + p + 1);
        check(pr.TideID1, f.ax[k], f.bx[k]);
        check(pr.TideID2, pr.ax_sub, pr.bx_sub);
    }
    return r;
}

} // namespace

// Half and whole months of hourly sea level, K2 and P1 tied to S2 and K1 by
// their equilibrium ratio and lag: the tied fit recovers every constituent,
// on a UT or a Japan Standard Time clock, at 135°E or elsewhere. The phase
// difference must refer to the first sample: turned by 180°, or taken from
// the middle day advanced by a fixed nine hours, it misses.
TEST(HarmonicPairs, TiedRecordOfKnownConstituentsIsRecovered) {
    std::array<bool, kNumTides> chosen{};
    for (const Truth& c : TiedTruth())
        chosen[Row(c.sym)] = true;
    for (int days : {30, 15})
        for (double clock : {0.0, 9.0})
            for (double lon : {135.0, 202.13}) {
                const TiedRecord rec{core::EncodeDateTime(2021, 5, 3, 7), days * 24, clock, lon};
                SCOPED_TRACE(std::to_string(days) + " days, clock UT+" + std::to_string(clock) + ", " +
                             std::to_string(lon) + "°E");
                const double T = RecordHours(rec.n, kHour);
                const TAstroArguments astro = CalAstronomicalArguments(rec.middle(), lon);
                const double h0 = HoursFromArgumentsToFirstSample(rec.start, rec.middle(), clock);
                const TPairSearch ps = SelectPairTides(chosen, T, 0.5, astro, h0);
                ASSERT_EQ(ps.Text, "K1(P1), S2(K2)");
                const Recovery r = Recover(rec, ps.Pairs);
                EXPECT_LT(r.ampErr, 1e-4);
                EXPECT_LT(r.phaseErr, 0.1);

                std::vector<TPairTide> turned = ps.Pairs;
                for (TPairTide& p : turned)
                    p.PC = -p.PC, p.PS = -p.PS;
                const Recovery rt = Recover(rec, turned);
                EXPECT_TRUE(rt.ampErr > 1e-4 || rt.phaseErr > 0.1) << rt.ampErr << " " << rt.phaseErr;

                // d from the arguments of the middle day advanced by nine hours, whatever
                // the first sample.
                std::vector<TPairTide> middleDay = ps.Pairs;
                for (TPairTide& p : middleDay) {
                    const double ratio = std::hypot(p.PC, p.PS);
                    const double d = (9 * Speed(p.TideID2) * kDeg + astro.V_u[p.TideID2]) -
                                     (9 * Speed(p.TideID1) * kDeg + astro.V_u[p.TideID1]);
                    p.PC = ratio * std::cos(d);
                    p.PS = ratio * std::sin(d);
                }
                const Recovery rm = Recover(rec, middleDay);
                EXPECT_TRUE(rm.ampErr > 1e-4 || rm.phaseErr > 0.1) << rm.ampErr << " " << rm.phaseErr;
            }
}

namespace {

// Fifteen days of hourly sea level made of eight constituents at amplitudes
// met on a coast, and the rows of the eight.
struct Part {
    const char* sym;
    double amp;   // metres
    double phase; // radians
};

struct EightConstituents {
    const std::vector<Part> parts{{"M2", 0.55, 0.4}, {"S2", 0.17, 1.3}, {"N2", 0.11, -0.2},
                                  {"K2", 0.05, 1.2}, {"K1", 0.32, 2.1}, {"O1", 0.24, -1.0},
                                  {"P1", 0.10, 2.0}, {"Q1", 0.05, 0.3}};
    int n = 24 * 15 + 1;
    std::vector<double> y;
    double range = 0;
    EightConstituents() : y(static_cast<std::size_t>(n), 1.2) {
        for (int t = 0; t < n; ++t)
            for (const Part& c : parts)
                y[static_cast<std::size_t>(t)] += c.amp * std::cos(W(c.sym) * t - c.phase);
        range = *std::max_element(y.begin(), y.end()) - *std::min_element(y.begin(), y.end());
    }
};

double LargestAmplitude(const THarmonicFit& f) {
    double m = 0;
    for (std::size_t k = 1; k < f.ax.size(); ++k)
        m = std::max(m, std::hypot(f.ax[k], f.bx[k]));
    for (const TPairTide& p : f.Pairs)
        m = std::max(m, std::hypot(p.ax_sub, p.bx_sub));
    return m;
}

} // namespace

// Every constituent on half a month: the clusters around S2 and K1 cannot be
// separated, tied in pairs or not (pairs are disjoint: S1 and χ1 stay untied
// beside K1, P1 and π1). The fit is refused naming them, before any solve; without
// them the rest fits the record with no amplitude above its range, and the
// thirteen main constituents still fit it exactly.
TEST(HarmonicFit, ConstituentsTheRecordCannotSeparateAreRefused) {
    const EightConstituents rec;
    const double T = RecordHours(rec.n, kHour);
    const core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
    const core::TDateTime middle = start + (rec.n - 1) * kHour / 2;
    const TAstroArguments astro = CalAstronomicalArguments(middle, 139.75);
    const auto all = SelectByPreset(3, T, 0.5);
    const TPairSearch ps =
        SelectPairTides(all, T, 0.5, astro, HoursFromArgumentsToFirstSample(start, middle));
    ASSERT_FALSE(ps.Pairs.empty());
    for (bool tied : {false, true}) {
        SCOPED_TRACE(tied ? "tied" : "untied");
        THarmonicSettings s;
        s.TideChecked = all;
        s.isOdamakiUsed = tied;
        s.Pairs = ps.Pairs;
        s.dtDays = kHour;
        const THarmonicFit f = FitHarmonics(s, rec.y, {});
        EXPECT_FALSE(f.ok);
        EXPECT_TRUE(f.ax.empty());
        std::vector<std::string> names;
        for (int row : f.Inseparable)
            names.push_back(TideConstituents[static_cast<std::size_t>(row)].symbol);
        const auto has = [&](const char* sym) {
            return std::find(names.begin(), names.end(), sym) != names.end();
        };
        ASSERT_FALSE(names.empty());
        if (!tied) {
            EXPECT_TRUE(has("R2")) << ::testing::PrintToString(names);
            EXPECT_TRUE(has("T2")) << ::testing::PrintToString(names);
        }
        // The strongest of each cluster stays.
        for (const char* kept : {"M2", "S2", "K1", "O1"})
            EXPECT_FALSE(has(kept)) << kept;

        // What the warning advises: without the named rows the rest fits.
        THarmonicSettings rest = s;
        for (int row : f.Inseparable)
            rest.TideChecked[static_cast<std::size_t>(row)] = false;
        const THarmonicFit g = FitHarmonics(rest, rec.y, {});
        ASSERT_TRUE(g.ok);
        EXPECT_TRUE(g.Inseparable.empty());
        EXPECT_LE(LargestAmplitude(g), rec.range);
        // Tied, the record's K2 does not keep its tie to S2 (its phase is
        // S2's less 0.1 rad): the tie is refused, S2 carries K2 and the
        // residual keeps the millimetre the two differ by.
        EXPECT_LT(g.RMSerr1, tied ? 2e-3 : 1e-4);
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : ", ") + name;
        std::cout << (tied ? "tied" : "untied") << ": " << names.size() << " refused of "
                  << std::count(all.begin(), all.end(), true) << " (" << list << ")"
                  << "; without them " << g.Ntide << " fit, RMS error " << g.RMSerr1
                  << " m, largest amplitude " << LargestAmplitude(g) << " m\n";
    }

    THarmonicSettings thirteen;
    thirteen.TideChecked = SelectByPreset(2, T, 0.5);
    thirteen.dtDays = kHour;
    const THarmonicFit f = FitHarmonics(thirteen, rec.y, {});
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.Inseparable.empty());
    EXPECT_LT(f.RMSerr1, 1e-9);
    for (int k = 0; k < f.NSoli(); ++k) {
        const int row = f.IDsoli[static_cast<std::size_t>(k)];
        double amp = 0;
        for (const Part& c : rec.parts)
            if (RowOfSymbol(c.sym) == row) amp = c.amp;
        EXPECT_NEAR(std::hypot(f.ax[static_cast<std::size_t>(k + 1)], f.bx[static_cast<std::size_t>(k + 1)]),
                    amp, 1e-6)
            << TideConstituents[static_cast<std::size_t>(row)].symbol;
    }
}

// With two centimetres of noise on the same record, as a gauge gives, no
// preset shows an amplitude above the record's range, tied or not: a fit
// either stays within it or is refused, and what is left once the named
// constituents are unticked stays within it too.
TEST(HarmonicFit, NoisyHalfMonthShowsNoAmplitudeAboveItsRange) {
    EightConstituents rec;
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 0.02);
    for (double& v : rec.y)
        v += noise(gen);
    rec.range = *std::max_element(rec.y.begin(), rec.y.end()) - *std::min_element(rec.y.begin(), rec.y.end());
    const double T = RecordHours(rec.n, kHour);
    const core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
    const core::TDateTime middle = start + (rec.n - 1) * kHour / 2;
    const TAstroArguments astro = CalAstronomicalArguments(middle, 139.75);
    for (int preset : {1, 2, 3})
        for (bool tied : {false, true}) {
            SCOPED_TRACE("preset " + std::to_string(preset) + (tied ? ", tied" : ""));
            THarmonicSettings s;
            s.TideChecked = SelectByPreset(preset, T, 0.5);
            s.Pairs =
                SelectPairTides(s.TideChecked, T, 0.5, astro, HoursFromArgumentsToFirstSample(start, middle))
                    .Pairs;
            s.isOdamakiUsed = tied;
            s.dtDays = kHour;
            THarmonicFit f = FitHarmonics(s, rec.y, {});
            if (!f.ok) {
                ASSERT_FALSE(f.Inseparable.empty());
                for (int row : f.Inseparable)
                    s.TideChecked[static_cast<std::size_t>(row)] = false;
                f = FitHarmonics(s, rec.y, {});
                ASSERT_TRUE(f.ok);
            }
            EXPECT_LE(LargestAmplitude(f), rec.range);
        }
}

// The check itself: a constant column and a term at a whole turn per sample
// (no sine, its cosine the constant) cannot be separated; two constituents
// an eighth of a beat apart over the record can; a third between them
// cannot, and it is the weakest that is named.
TEST(HarmonicFit, InseparableTermsAreTheWeakOnesOfAnUnresolvedCluster) {
    const int n = 200;
    const double beat = 2 * kPi / n / 8;
    const double three[] = {1.0, 1.0 + beat / 2, 1.0 + beat, 1.0 + 1.5 * beat, 1.0 + 2 * beat};
    const double amp[] = {0.9, 0.01, 0.5, 0.02, 0.3};
    // The record: the strong three with a little noise.
    std::vector<double> y(n, 1.0);
    for (int t = 0; t < n; ++t)
        y[static_cast<std::size_t>(t)] += 0.9 * std::cos(three[0] * t) + 0.5 * std::cos(three[2] * t - 1) +
                                          0.3 * std::cos(three[4] * t + 2) + 0.003 * std::sin(7.3 * t * t);
    const double turn[] = {2 * kPi, 0.5};
    const double strong[] = {1.0, 1.0};
    EXPECT_EQ(InseparableTerms(turn, {}, n, y, strong), std::vector<int>{0});
    const double two[] = {1.0, 1.0 + beat};
    EXPECT_TRUE(InseparableTerms(two, {}, n, y, strong).empty());
    const std::vector<int> bad = InseparableTerms(three, {}, n, y, amp);
    ASSERT_FALSE(bad.empty());
    for (int k : bad)
        EXPECT_TRUE(k == 1 || k == 3) << k;
    // Missing samples count: none valid, nothing to judge.
    std::vector<double> none(n, core::MissingValue);
    EXPECT_TRUE(InseparableTerms(two, {}, n, none, strong).empty());
}

namespace {

// An hourly record of known constituents on a datum with a little weather,
// rounded as a gauge stores it, in `unit` per metre.
struct KnownRecord {
    std::vector<Part> parts;
    int n = 0;
    double unit = 1;
    std::vector<double> y;
    double Truth(const char* sym) const {
        for (const Part& c : parts)
            if (std::string(c.sym) == sym) return c.amp * unit;
        return 0;
    }
};

// Sea level of a coast: five strong constituents and minor ones.
const std::vector<Part> kCoast{
    {"M2", 0.36, 0.4},   {"S2", 0.17, 1.3},  {"K1", 0.23, 2.1},  {"O1", 0.18, -1.0},
    {"N2", 0.075, -0.2}, {"K2", 0.046, 1.2}, {"P1", 0.076, 2.0}, {"Q1", 0.035, 0.3},
    {"L2", 0.01, 0.7},   {"T2", 0.01, 1.9},  {"M4", 0.012, -2.}, {"MS4", 0.006, 1.},
    {"2N2", 0.01, 0.5},  {"μ2", 0.008, 2.5}, {"J1", 0.012, -1.}, {"OO1", 0.006, 0.2}};

// Half a month of a coast whose minor constituents sit beside the kept
// ones (μ2 and 2N2 by N2, L2 by M2), phases in degrees.
std::vector<Part> MinorsBesideTheMain() {
    const struct {
        const char* sym;
        double amp, deg;
    } parts[] = {{"M2", 0.36, 40},   {"S2", 0.17, 75},  {"K1", 0.23, 200},  {"O1", 0.18, 185},
                 {"N2", 0.075, 20},  {"K2", 0.046, 70}, {"P1", 0.076, 198}, {"Q1", 0.035, 170},
                 {"M4", 0.010, 100}, {"μ2", 0.005, 30}, {"L2", 0.008, 60},  {"2N2", 0.010, 10},
                 {"MS4", 0.006, 130}};
    std::vector<Part> out;
    for (const auto& c : parts)
        out.push_back({c.sym, c.amp, c.deg * kPi / 180});
    return out;
}

// noise: the standard deviation of the weather's share, metres, seed its
// realisation; values rounded to 0.1 mm.
KnownRecord MakeRecord(std::vector<Part> parts, double days, double unit = 1, double datum = 1.5,
                       double noise = 0.005, unsigned seed = 7) {
    KnownRecord r;
    std::mt19937 gen(seed);
    std::normal_distribution<double> weather(0, noise > 0 ? noise : 1);
    r.parts = std::move(parts);
    r.n = static_cast<int>(std::lround(days * 24)) + 1;
    r.unit = unit;
    r.y.assign(static_cast<std::size_t>(r.n), 0.0);
    for (int t = 0; t < r.n; ++t) {
        double v = datum + (noise > 0 ? weather(gen) : 0.0);
        for (const Part& c : r.parts)
            v += c.amp * std::cos(W(c.sym) * t - c.phase);
        r.y[static_cast<std::size_t>(t)] = std::round(v / 1e-4) * 1e-4 * unit;
    }
    return r;
}

std::array<bool, kNumTides> Rows(std::initializer_list<const char*> syms) {
    std::array<bool, kNumTides> a{};
    for (const char* s : syms)
        a[Row(s)] = true;
    return a;
}

// The Honolulu gauge's hourly record, the year's amplitudes of the
// thirteen main constituents as its truth.
KnownRecord HonoluluRecord(std::span<const int> millimetres) {
    KnownRecord r;
    r.y = honolulu::Metres(millimetres);
    r.n = static_cast<int>(r.y.size());
    for (const auto& [sym, amp] : honolulu::kYearAmplitudes)
        r.parts.push_back({sym, amp, 0});
    return r;
}

// The settings the window gives for a choice on an hourly record of n
// samples from `start` (2020-07-01 unless given) at `longitude`, the pairs
// searched anew.
THarmonicSettings Settings(const std::array<bool, kNumTides>& chosen, int n, bool tied,
                           core::TDateTime start = core::EncodeDateTime(2020, 7, 1),
                           double longitude = 139.75) {
    const double T = RecordHours(n, kHour);
    const core::TDateTime middle = start + (n - 1) * kHour / 2;
    THarmonicSettings s;
    s.TideChecked = chosen;
    s.PairRule = TPairRule{0.5, CalAstronomicalArguments(middle, longitude),
                           HoursFromArgumentsToFirstSample(start, middle)};
    s.Pairs = SelectPairTides(chosen, T, s.PairRule->Proar, s.PairRule->astro, s.PairRule->hoursToFirstSample)
                  .Pairs;
    s.isOdamakiUsed = tied && !s.Pairs.empty();
    s.dtDays = kHour;
    return s;
}

std::string Names(const std::vector<int>& rows) {
    std::string list;
    for (int row : rows)
        list +=
            (list.empty() ? "" : ", ") + std::string(TideConstituents[static_cast<std::size_t>(row)].symbol);
    return list;
}

// The largest distance from the truth over the terms of a fit (a tied
// pair's main and subordinate each) outside (inside: within) the rows
// `aside`.
double LargestError(const THarmonicFit& f, const std::function<double(const char*)>& truth,
                    const std::vector<int>& aside = {}, bool inside = false) {
    double worst = 0;
    const auto take = [&](int row, double amp) {
        if ((std::find(aside.begin(), aside.end(), row) != aside.end()) != inside) return;
        worst =
            std::max(worst, std::fabs(amp - truth(TideConstituents[static_cast<std::size_t>(row)].symbol)));
    };
    for (int k = 0; k < f.NSoli() + f.NPair(); ++k) {
        const auto i = static_cast<std::size_t>(k + 1);
        if (k < f.NSoli()) {
            take(f.IDsoli[static_cast<std::size_t>(k)], std::hypot(f.ax[i], f.bx[i]));
            continue;
        }
        const TPairTide& p = f.Pairs[static_cast<std::size_t>(k - f.NSoli())];
        take(p.TideID1, std::hypot(f.ax[i], f.bx[i]));
        take(p.TideID2, std::hypot(p.ax_sub, p.bx_sub));
    }
    return worst;
}

// Fits `chosen`, and while the fit is refused unticks what the refusal
// names and fits again, as a user following its advice does (three times at
// most); refusals counts them. The record from `start` at `longitude`.
THarmonicFit FollowRefusals(const char* name, const std::array<bool, kNumTides>& chosen,
                            const KnownRecord& rec, bool tied, int& refusals,
                            core::TDateTime start = core::EncodeDateTime(2020, 7, 1),
                            double longitude = 139.75) {
    THarmonicSettings s = Settings(chosen, rec.n, tied, start, longitude);
    THarmonicFit f = FitHarmonics(s, rec.y, {});
    refusals = 0;
    while (!f.ok && !f.Inseparable.empty() && refusals < 3) {
        ++refusals;
        std::cout << name << ": refusal " << refusals << ": " << Names(f.Inseparable) << "\n";
        for (int row : f.Inseparable)
            s.TideChecked[static_cast<std::size_t>(row)] = false;
        s = Settings(s.TideChecked, rec.n, tied, start, longitude);
        f = FitHarmonics(s, rec.y, {});
    }
    return f;
}

} // namespace

// What the refusal advises, done as a user does it: untick every named
// constituent and calculate again. The list named must be complete: the
// next fit is a trusted one (every constituent within a few centimetres of
// the truth; members of pairs the record cannot resolve within what their
// partner leaves in them) or one further refusal whose advice, followed
// too, gives such a fit; never metres of error.
TEST(HarmonicFit, FollowingTheRefusalGivesATrustedFit) {
    const KnownRecord hnl = HonoluluRecord(honolulu::kHalfMonthMillimetres);
    const auto hnlTruth = [](const char* sym) {
        for (const auto& [s, a] : honolulu::kYearAmplitudes)
            if (std::string(s) == sym) return a;
        return 0.0;
    };
    struct Case {
        const char* name;
        KnownRecord rec;
        std::array<bool, kNumTides> chosen;
        bool tied;
        bool real;
    };
    const auto all = [](const KnownRecord& r) { return SelectByPreset(3, RecordHours(r.n, kHour), 0.5); };
    const KnownRecord half = MakeRecord(kCoast, 15), month = MakeRecord(kCoast, 30),
                      twoMonths = MakeRecord(kCoast, 60), minors = MakeRecord(MinorsBesideTheMain(), 15);
    const Case cases[] = {
        {"15 days, minors beside the main ones, every constituent, untied", minors, all(minors), false,
         false},
        {"15 days, minors beside the main ones, every constituent, tied", minors, all(minors), true, false},
        {"15 days, every constituent, untied", half, all(half), false, false},
        {"15 days, every constituent, tied", half, all(half), true, false},
        {"30 days, M2 T2 S2 R2 K2 K1 O1", month, Rows({"M2", "T2", "S2", "R2", "K2", "K1", "O1"}), false,
         false},
        {"60 days, every constituent, untied", twoMonths, all(twoMonths), false, false},
        {"60 days, every constituent, tied", twoMonths, all(twoMonths), true, false},
        {"Honolulu, first 15 days, thirteen, untied", hnl, SelectByPreset(2, RecordHours(hnl.n, kHour), 0.5),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int refusals = 0;
        const THarmonicFit f = FollowRefusals(c.name, c.chosen, c.rec, c.tied, refusals);
        ASSERT_TRUE(f.ok);
        EXPECT_LE(refusals, 2);
        std::vector<int> aside;
        for (const TUnresolvedPair& p : UnresolvedPairs(f, RecordHours(c.rec.n, kHour)))
            aside.insert(aside.end(), {p.row1, p.row2});
        const std::function<double(const char*)> truth =
            c.real ? std::function<double(const char*)>(hnlTruth)
                   : [&](const char* sym) { return c.rec.Truth(sym); };
        const double worst = LargestError(f, truth, aside), worstAside = LargestError(f, truth, aside, true);
        std::cout << c.name << ": " << f.Ntide << " fitted, largest error " << worst << " m, " << worstAside
                  << " m in pairs the record cannot resolve\n";
        // A few centimetres: what a constituent not fitted, or not resolved
        // from it, leaves in it.
        EXPECT_LT(worst, 0.08);
        EXPECT_LT(worstAside, 0.2);
    }
}

// A record with nothing but its constituents and the gauge's 0.1 mm
// rounding leaves a residual of a few hundredths of a millimetre, so an error
// bound from the residual says little: after every constituent is unticked
// that the refusal names, terms the record cannot tell apart (N2 and ν2,
// 206 days apart, with M2 and the others about them) would take up the
// constituents left out between them, centimetres each, while the residual
// stayed at the rounding. The refusal names such a term as well, so that
// following it once gives a fit whose terms lie within 3 cm of the truth,
// apart from those the note says carry a constituent left out beside them.
TEST(HarmonicFit, FollowingTheRefusalOnARoundedRecordLeavesNoEntangledTerms) {
    // The coast's constituents at the phases (degrees) of each case.
    const auto coast = [](std::initializer_list<double> degrees) {
        std::vector<Part> parts = kCoast;
        auto d = degrees.begin();
        for (Part& c : parts)
            c.phase = *d++ * kDeg;
        return parts;
    };
    const struct Case {
        const char* name;
        std::vector<Part> parts;
    } cases[] = {
        {"phases A",
         coast({-155, 122, -136, 25, -23, -173, -165, -91, -146, 70, -128, -17, -102, -53, -3, 149})},
        {"phases B",
         coast({-160, 119, -49, 173, -148, -37, -53, -5, 177, 111, 54, 115, -93, 95, -140, -107})},
        {"phases C", coast({-49, 0, -177, -66, -175, 136, -130, -130, -37, -2, -66, -45, 84, 168, 73, -131})},
        {"phases D", coast({-72, -2, -21, 119, 30, -171, 75, -84, -85, -126, 66, 114, -59, 141, -109, -169})},
        {"minors beside the main ones", MinorsBesideTheMain()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KnownRecord rec = MakeRecord(c.parts, 15, 1, 1.5, 0);
        const double T = RecordHours(rec.n, kHour);
        const auto chosen = SelectByPreset(3, T, 0.5);
        int refusals = 0;
        const THarmonicFit f = FollowRefusals(c.name, chosen, rec, false, refusals);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(refusals, 1);
        std::vector<int> carriers;
        for (const TUnresolvedPair& p : CarriedNeighbours(f, chosen, T))
            carriers.push_back(p.row1);
        const double worst = LargestError(
            f, [&](const char* sym) { return rec.Truth(sym); }, carriers);
        std::cout << c.name << ": " << f.Ntide << " fitted, largest error " << worst
                  << " m outside the terms carrying a neighbour left out\n";
        EXPECT_LT(worst, 0.03);
        // No term of the fit stays entangled far beyond a determined one.
        const TTermCheck check = CheckTerms(f.omega, f.Pairs, rec.n, rec.y);
        for (double g : check.amplification)
            EXPECT_LE(g, kFarBeyondDetermined);
    }
}

// Fits the record determines stay exactly as they were: no refusal, the
// plain least-squares amplitudes, whatever the datum, unit, gaps, trend,
// surge or drying at low water.
TEST(HarmonicFit, WellPosedFitsAreNotRefused) {
    struct Case {
        const char* name;
        double days;
        std::array<bool, kNumTides> chosen;
        double unit, datum;
        std::function<void(KnownRecord&)> spoil;
        double tolerance;     // metres
        double noise = 0.005; // the weather's standard deviation, metres
    };
    const auto thirteen = [](double days) { return SelectByPreset(2, days * 24, 0.5); };
    const auto gaps = [](double share) {
        return [share](KnownRecord& r) {
            const int block = 24 * 2, every = static_cast<int>(block / share);
            for (int t = 0; t < r.n; ++t)
                if (t % every < block) r.y[static_cast<std::size_t>(t)] = core::MissingValue;
        };
    };
    const Case cases[] = {
        {"30 days, thirteen", 30, thirteen(30), 1, 1.5, nullptr, 0.02},
        // K2 and P1, not fitted and not resolved from S2 and K1 in a month, stay in them.
        {"29.5 days, M2 S2 N2 K1 O1", 29.5, Rows({"M2", "S2", "N2", "K1", "O1"}), 1, 1.5, nullptr, 0.08},
        {"30 days, thirteen, 20 % missing in blocks", 30, thirteen(30), 1, 1.5, gaps(0.2), 0.03},
        {"30 days, thirteen, 30 % missing in blocks", 30, thirteen(30), 1, 1.5, gaps(0.3), 0.03},
        // Nothing but the constituents and the rounding: a residual of a few
        // hundredths of a millimetre refuses nothing a record resolves, nor
        // pairs whose members it only partly resolves (each then carries part
        // of the other: M2 and S2 on three days, K1 and P1 on half a month).
        {"30 days, thirteen, nothing but the rounding", 30, thirteen(30), 1, 1.5, nullptr, 0.02, 0},
        {"29.5 days, M2 S2 N2 K1 O1, nothing but the rounding", 29.5, Rows({"M2", "S2", "N2", "K1", "O1"}), 1,
         1.5, nullptr, 0.08, 0},
        {"30 days, thirteen, 30 % missing in blocks, nothing but the rounding", 30, thirteen(30), 1, 1.5,
         gaps(0.3), 0.03, 0},
        {"3 days, four main, nothing but the rounding", 3, SelectByPreset(0, 72, 0.5), 1, 1.5, nullptr, 0.17,
         0},
        {"15 days, ten main, nothing but the rounding", 15, SelectByPreset(1, 360, 0.5), 1, 1.5, nullptr, 0.1,
         0},
        {"30 days, thirteen, datum 1000 m", 30, thirteen(30), 1, 1000, nullptr, 0.02},
        {"30 days, thirteen, in Pa", 30, thirteen(30), 9806.65, 1.5, nullptr, 0.02},
        {"30 days, thirteen, in mm", 30, thirteen(30), 1000, 1.5, nullptr, 0.02},
        {"30 days, thirteen, in km", 30, thirteen(30), 0.001, 1.5, nullptr, 0.02},
        {"30 days, thirteen, a trend", 30, thirteen(30), 1, 1.5,
         [](KnownRecord& r) {
             for (int t = 0; t < r.n; ++t)
                 r.y[static_cast<std::size_t>(t)] += 0.3 * t / r.n;
         },
         0.05},
        {"30 days, thirteen, a storm surge", 30, thirteen(30), 1, 1.5,
         [](KnownRecord& r) {
             for (int t = 0; t < r.n; ++t)
                 r.y[static_cast<std::size_t>(t)] += 0.6 * std::exp(-std::pow((t - 400.0) / 30.0, 2));
         },
         0.05},
        {"30 days, thirteen, dries at low water", 30, thirteen(30), 1, 1.5,
         [](KnownRecord& r) {
             for (double& v : r.y)
                 v = std::max(v, 1.0);
         },
         0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnownRecord rec = MakeRecord(kCoast, c.days, c.unit, c.datum, c.noise);
        if (c.spoil) c.spoil(rec);
        const THarmonicSettings s = Settings(c.chosen, rec.n, false);
        const THarmonicFit f = FitHarmonics(s, rec.y, {});
        ASSERT_TRUE(f.ok) << Names(f.Inseparable);
        // Exactly the plain fit of the same terms.
        std::vector<double> a, b;
        ASSERT_TRUE(HarmonicLeastSquares(f.omega, f.Pairs, rec.n, rec.y, a, b));
        EXPECT_EQ(a, f.ax);
        EXPECT_EQ(b, f.bx);
        EXPECT_LT(LargestError(f, [&](const char* sym) { return rec.Truth(sym); }), c.tolerance * c.unit);
    }
}

// After following a refusal, a kept term beside a constituent the user chose
// and the fit left out takes that one up (S2 carries K2 on half
// a month): the note with the results names which carries which, the days
// that would separate them and, untied, the tie, in a few lines however many
// were left out. Nothing left out beside a kept term: no such note. The
// carrier named is the row whose value moves: a tied pair's main, never its
// subordinate (which only follows the main by the tie).
TEST(HarmonicFit, KeptTermsCarryingLeftOutNeighboursAreNamed) {
    const auto all = [](const KnownRecord& r) { return SelectByPreset(3, RecordHours(r.n, kHour), 0.5); };
    const KnownRecord minors = MakeRecord(MinorsBesideTheMain(), 15),
                      otherNoise = MakeRecord(MinorsBesideTheMain(), 15, 1, 1.5, 0.005, 11),
                      month = MakeRecord(kCoast, 30), hnl = HonoluluRecord(honolulu::kTwoMonthsMillimetres);
    const struct Case {
        const char* name;
        const KnownRecord& rec;
        std::array<bool, kNumTides> chosen;
        bool tied;
        std::vector<std::pair<const char*, const char*>> named; // carrier, carried; empty: no note
        core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
        double longitude = 139.75;
    } cases[] = {
        // P1 and ψ1 refused, and the ties of π1 and φ1 to K1, which the
        // gauge's weather leaves unvouched: K1's value is the one that takes
        // them up.
        {"Honolulu, first 60 days, every constituent, tied",
         hnl,
         all(hnl),
         true,
         {{"K1", "P1（183日以上で分離）"}, {"K1", "π1（122日以上で分離）"}, {"K1", "φ1（183日以上で分離）"}},
         core::EncodeDateTime(2010, 1, 1),
         -157.87},
        // P1 is kept beside K1 (the coast plausibly holds more of it than of
        // J1 and M1, which go in its stead), their split said undetermined.
        {"15 days, minors beside the main ones, untied",
         minors,
         all(minors),
         false,
         {{"S2", "K2（183日以上で分離）"}}},
        // Tied, P1 keeps its tie to K1 (half a month cannot tell the sea
        // from it); S2's tie to K2 is refused beside T2, and S2 carries K2.
        {"15 days, minors beside the main ones, tied",
         minors,
         all(minors),
         true,
         {{"S2", "K2（183日以上で分離）"}}},
        {"15 days, minors beside the main ones, other noise, tied",
         otherNoise,
         all(otherNoise),
         true,
         {{"S2", "K2（183日以上で分離）"}}},
        {"30 days, thirteen", month, SelectByPreset(2, RecordHours(month.n, kHour), 0.5), false, {}},
        {"30 days, M2 S2 N2 K1 O1", month, Rows({"M2", "S2", "N2", "K1", "O1"}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int refusals = 0;
        const THarmonicFit f =
            FollowRefusals(c.name, c.chosen, c.rec, c.tied, refusals, c.start, c.longitude);
        ASSERT_TRUE(f.ok);
        const double T = RecordHours(c.rec.n, kHour);
        const std::string note = CarriedNeighboursNote(CarriedNeighbours(f, c.chosen, T), T, 0.5, c.tied);
        for (const TPairTide& p : f.Pairs)
            EXPECT_EQ(note.find("\n" + std::string(TideConstituents[p.TideID2].symbol) + "は"),
                      std::string::npos)
                << "a subordinate named as the carrier\n"
                << note;
        std::cout << c.name << ": " << note << "\n";
        EXPECT_EQ(note.empty(), c.named.empty()) << note;
        for (const auto& [carrier, carried] : c.named) {
            // The carried one within the carrier's own clause.
            const std::size_t from = note.find("\n" + std::string(carrier) + "は"),
                              to = note.find("を含みます", from);
            ASSERT_NE(from, std::string::npos) << carrier << "\n" << note;
            EXPECT_NE(note.substr(from, to - from).find(carried), std::string::npos) << carried << "\n"
                                                                                     << note;
        }
        // The tie relates the two when it is not in use; in use, it is no advice.
        EXPECT_EQ(note.find("小田巻") != std::string::npos, !c.named.empty() && !c.tied) << note;
        // A few lines, whatever was left out: the table stays in view.
        EXPECT_LE(std::count(note.begin(), note.end(), '\n'), 6) << note;
    }
}

// What the note names is what the terms carry: on a coast whose sea holds
// N2, K2, P1, Q1 and weaker neighbours, the four main on three or seven
// days and five on a month, each shown amplitude lies within 2.5 cm of the
// fit of a sea made of the fitted constituents and those the note names
// alone. Naming only what was chosen, M2 on a few days lay 10 cm and more
// above what the note accounted for.
TEST(HarmonicFit, WhatTheNoteNamesIsWhatATermCarries) {
    std::vector<Part> turned = kCoast; // the same coast at other phases
    for (std::size_t k = 0; k < turned.size(); ++k)
        turned[k].phase += 2.4 * static_cast<double>(k + 1);
    const auto four = Rows({"M2", "S2", "K1", "O1"}), five = Rows({"M2", "S2", "N2", "K1", "O1"});
    const struct Case {
        const char* name;
        const std::vector<Part>& parts;
        double days;
        std::array<bool, kNumTides> chosen;
    } cases[] = {
        {"3 days, four main", kCoast, 3, four},
        {"7 days, four main", kCoast, 7, four},
        {"29.5 days, M2 S2 N2 K1 O1", kCoast, 29.5, five},
        {"3 days, four main, other phases", turned, 3, four},
        {"7 days, four main, other phases", turned, 7, four},
        {"29.5 days, M2 S2 N2 K1 O1, other phases", turned, 29.5, five},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KnownRecord rec = MakeRecord(c.parts, c.days);
        const THarmonicSettings s = Settings(c.chosen, rec.n, false);
        const THarmonicFit f = FitHarmonics(s, rec.y, {});
        ASSERT_TRUE(f.ok) << Names(f.Inseparable);
        std::array<bool, kNumTides> named = c.chosen;
        for (const TUnresolvedPair& p : NamedCarriedNeighbours(f, c.chosen, RecordHours(rec.n, kHour)))
            named[static_cast<std::size_t>(p.row2)] = true;
        std::vector<Part> sea;
        for (const Part& p : c.parts)
            if (named[Row(p.sym)]) sea.push_back(p);
        const KnownRecord accounted = MakeRecord(sea, c.days, 1, 1.5, 0);
        const THarmonicFit g = FitHarmonics(s, accounted.y, {});
        ASSERT_TRUE(g.ok);
        const double worst = LargestError(f, [&](const char* sym) {
            const int row = RowOfSymbol(sym);
            for (int k = 0; k < g.NSoli(); ++k)
                if (g.IDsoli[static_cast<std::size_t>(k)] == row)
                    return std::hypot(g.ax[static_cast<std::size_t>(k + 1)],
                                      g.bx[static_cast<std::size_t>(k + 1)]);
            return -1.0;
        });
        std::cout << c.name << ": largest distance from the named sea's fit " << worst << " m\n";
        EXPECT_LT(worst, 0.03);
    }
}

namespace {

// Half a month or a month of hourly sea level from 2020-07-01 (Japan
// Standard Time) at 139.75°E whose close constituents keep their
// equilibrium ratio and Greenwich lag to the main ones, as seas mostly do:
// P1 to K1, K2 to S2, ν2 to M2; the others at amplitudes met on a coast.
// Amplitudes in the record (nodal factor included) are the truth.
KnownRecord EquilibriumCoast(double days) {
    struct Constituent {
        const char* sym;
        double H, g; // metres, Greenwich lag in degrees
    };
    const auto rel = [](const char* sym) { return TideConstituents[Row(sym)].relamp; };
    const Constituent parts[] = {{"M2", 0.36, 170},
                                 {"S2", 0.17, 195},
                                 {"K1", 0.23, 200},
                                 {"O1", 0.18, 180},
                                 {"N2", 0.075, 160},
                                 {"Q1", 0.035, 165},
                                 {"M4", 0.012, 40},
                                 {"MS4", 0.006, 80},
                                 {"L2", 0.01, 175},
                                 {"2N2", 0.01, 150},
                                 {"μ2", 0.008, 150},
                                 {"J1", 0.012, 210},
                                 {"K2", 0.17 * rel("K2") / rel("S2"), 195},
                                 {"P1", 0.23 * rel("P1") / rel("K1"), 200},
                                 {"ν2", 0.36 * rel("ν2") / rel("M2"), 170}};
    const TiedRecord at{core::EncodeDateTime(2020, 7, 1), static_cast<int>(std::lround(days * 24)) + 1, 9.0,
                        139.75};
    const TAstroArguments astro = CalAstronomicalArguments(at.middle(), at.longitude);
    const double firstUT = at.start - at.clock * kHour;
    KnownRecord r;
    r.n = at.n;
    std::mt19937 gen(7);
    std::normal_distribution<double> weather(0, 0.005);
    for (int t = 0; t < r.n; ++t) {
        double v = 1.5 + weather(gen);
        for (const Constituent& c : parts) {
            const auto row = Row(c.sym);
            v += astro.f[row] * c.H *
                 std::cos((GreenwichArgumentDeg(static_cast<int>(row), firstUT + t * kHour) +
                           astro.u[row] / kDeg - c.g) *
                          kDeg);
        }
        r.y.push_back(std::round(v / 1e-4) * 1e-4);
    }
    // The phase at the first sample, as a·cos ωt + b·sin ωt takes it.
    for (const Constituent& c : parts) {
        const auto row = Row(c.sym);
        const double phase =
            -(GreenwichArgumentDeg(static_cast<int>(row), firstUT) + astro.u[row] / kDeg - c.g) * kDeg;
        r.parts.push_back({c.sym, astro.f[row] * c.H, phase});
    }
    return r;
}

// The terms of f carrying constituents of the record's sea left out of the
// fit (what was unticked, what was never chosen, P1 in K1), each checked to
// lie within what it carries (and `slack`, a centimetre unless given) of its
// own truth.
std::vector<int> CarriersWithinWhatTheyCarry(const THarmonicFit& f, const KnownRecord& rec, double T,
                                             double slack = 0.01) {
    std::array<bool, kNumTides> inTheSea{};
    for (const Part& p : rec.parts)
        inTheSea[Row(p.sym)] = true;
    std::map<int, double> carried;
    for (const TUnresolvedPair& p : CarriedNeighbours(f, inTheSea, T))
        carried[p.row1] += rec.Truth(TideConstituents[static_cast<std::size_t>(p.row2)].symbol);
    std::vector<int> carriers;
    for (const auto& [row, share] : carried) {
        carriers.push_back(row);
        const std::vector<int> one{row};
        const double off = LargestError(
            f, [&](const char* sym) { return rec.Truth(sym); }, one, true);
        const char* sym = TideConstituents[static_cast<std::size_t>(row)].symbol;
        std::cout << "  " << sym << " carries " << share << " m, lies " << off << " m off its truth\n";
        EXPECT_LE(off, share + slack) << sym;
    }
    return carriers;
}

} // namespace

// Calculates `chosen` (tied or not as `tied` says) and follows what the
// program says, as a user does, up to four times: a refusal's first remedy
// (the tie of close constituents when it is offered, which comes before
// fewer constituents, else unticking what it names), or the tie the note
// offers when a fit shows pairs the record cannot resolve. The last fit;
// chosen and tied as left, steps counting what was followed.
THarmonicFit FollowTheAdvice(const char* name, const KnownRecord& rec, std::array<bool, kNumTides>& chosen,
                             bool& tied, int& steps, core::TDateTime start = core::EncodeDateTime(2020, 7, 1),
                             double longitude = 139.75) {
    const double T = RecordHours(rec.n, kHour);
    THarmonicSettings s = Settings(chosen, rec.n, tied, start, longitude);
    THarmonicFit f = FitHarmonics(s, rec.y, {});
    for (steps = 0; steps < 4; ++steps) {
        if (f.ok) {
            const std::string note = UnresolvedPairsNote(UnresolvedPairs(f, T), T, f.TieOffer, tied);
            if (note.find("小田巻") == std::string::npos) break;
            tied = true;
        } else {
            EXPECT_FALSE(f.Inseparable.empty());
            if (f.Inseparable.empty()) break;
            const std::string text = InseparableMessage(f.Inseparable, chosen, T, f.TieOffer, tied);
            const std::size_t tie = text.find("小田巻"), fewer = text.find("選択を外す");
            std::cout << name << ": refusal " << steps + 1 << ": " << Names(f.Inseparable) << "\n";
            if (tie != std::string::npos) {
                EXPECT_LT(tie, fewer) << text;
                tied = true;
            } else {
                for (int row : f.Inseparable)
                    chosen[static_cast<std::size_t>(row)] = false;
            }
        }
        s = Settings(chosen, rec.n, tied, start, longitude);
        f = FitHarmonics(s, rec.y, {});
    }
    return f;
}

namespace {

// A shallow-water coast of 25 days: M4 the strongest overtide, MS4 beside
// it, MK4, SN4 and SK4 of 2 cm or less, which the record cannot tell from
// MS4, M4 and S4.
std::vector<Part> ShallowWaterCoast() {
    return {{"M2", 1.10, 0.4},   {"S2", 0.45, 1.3},  {"N2", 0.22, -0.2},  {"K2", 0.12, 1.2},
            {"K1", 0.25, 2.1},   {"O1", 0.18, -1.0}, {"P1", 0.08, 2.0},   {"Q1", 0.035, 0.3},
            {"M4", 0.15, -2.0},  {"MS4", 0.09, 1.0}, {"MN4", 0.05, 0.5},  {"MK4", 0.02, 2.5},
            {"SN4", 0.015, 0.8}, {"S4", 0.01, -0.7}, {"SK4", 0.008, 1.9}, {"M6", 0.03, -1.4},
            {"2MS6", 0.02, 0.6}, {"MK3", 0.02, 1.1}, {"MO3", 0.015, -0.4}};
}

// A diurnal coast: K1 and O1 strong, P1 at half of K1, J1 and OO1 beside K1.
std::vector<Part> DiurnalCoast() {
    return {{"K1", 0.45, 0.9},  {"O1", 0.32, -0.6},   {"P1", 0.15, 1.1}, {"Q1", 0.06, 2.2},
            {"J1", 0.025, 0.3}, {"OO1", 0.014, -1.7}, {"M1", 0.02, 2.8}, {"M2", 0.12, 0.2},
            {"S2", 0.05, 1.6},  {"N2", 0.025, -1.2},  {"K2", 0.014, 1.4}};
}

// Each value a fit shows (a term's amplitude, or the joint amplitude of rows
// the record cannot resolve shown untied) against the truth of `rec`: the
// values lying further from it than 3 cm or 10 %, whichever is larger, plus
// the shares the note names for them. Their labels; `checked` counts the
// values.
std::vector<std::string> ValuesBeyondTheirShares(const THarmonicFit& f, const KnownRecord& rec,
                                                 int& checked) {
    const double tm = (rec.n - 1) / 2.0;
    const auto atMiddle = [tm](int row, double a, double b) {
        return std::complex<double>(a, -b) * std::polar(1.0, Speed(row) * kDeg * tm);
    };
    const auto truth = [&](int row) {
        for (const Part& c : rec.parts)
            if (RowOfSymbol(c.sym) == row)
                return atMiddle(row, c.amp * std::cos(c.phase), c.amp * std::sin(c.phase)) * rec.unit;
        return std::complex<double>(0);
    };
    std::map<int, std::complex<double>> shown;
    for (const TTerm& t : TermsOf(f))
        if (t.fitted) shown[t.row] = atMiddle(t.row, t.ae, t.be);
    std::vector<std::vector<int>> values;
    std::map<int, const TMovedValue*> moved;
    for (const TMovedValue& v : f.Moved)
        for (int row : v.rows)
            moved[row] = &v;
    for (const auto& [row, z] : shown)
        if (!moved.contains(row))
            values.push_back({row});
        else if (moved[row]->rows.front() == row)
            values.push_back(moved[row]->rows);
    std::vector<std::string> beyond;
    checked = 0;
    for (const std::vector<int>& rows : values) {
        std::complex<double> s = 0, t = 0;
        std::string label;
        for (int row : rows) {
            s += shown[row];
            t += truth(row);
            label += (label.empty() ? "" : "+") +
                     std::string(TideConstituents[static_cast<std::size_t>(row)].symbol);
        }
        double named = 0;
        if (moved.contains(rows.front()))
            for (const TShare& share : moved[rows.front()]->shares)
                named += share.amount;
        const double off = std::fabs(std::abs(s) - std::abs(t));
        ++checked;
        std::cout << "  " << label << " shows " << std::abs(s) << ", truth " << std::abs(t) << ", named "
                  << named << "\n";
        if (off > std::max(0.03 * rec.unit, 0.1 * std::abs(t)) + named) beyond.push_back(label);
    }
    return beyond;
}

// Whether the note with the results names `sym` among the shares of the
// value holding `carrier`.
bool Named(const THarmonicFit& f, const char* carrier, const char* sym) {
    for (const TMovedValue& v : f.Moved)
        if (std::count(v.rows.begin(), v.rows.end(), RowOfSymbol(carrier)) > 0)
            for (const TShare& s : v.shares)
                if (s.row == RowOfSymbol(sym)) return true;
    return false;
}

} // namespace

// Following what the program says, as a user does: a refusal's first
// remedy, or the note's tie of close constituents when a fit shows pairs
// the record cannot resolve. The tie (one choice for every pair) is offered
// only where the record, once it is chosen, keeps every pair it forms: on a
// month of a sea keeping the equilibrium relations, K1 and P1, S2 and K2 come
// out within a few centimetres of the truth. Half a month cannot check the
// tie of P1 to K1 against what lies about P1's speed (chosen, it is refused):
// there the tie is not offered, K1 and P1, S2 and K2 stay untied, the note says
// their split is undetermined, and their joint values, like every other,
// lie within 3 cm of the truth plus the shares the note names.
TEST(HarmonicFit, FollowingTheTieAdviceSeparatesCloseConstituents) {
    const KnownRecord half = EquilibriumCoast(15), month = EquilibriumCoast(30);
    const struct Case {
        const char* name;
        const KnownRecord& rec;
        int preset;
        int steps; // refusals and notes followed
        bool tied; // the tie offered and taken
        // Of K1 P1 S2 K2, the ones left carrying another of them.
        std::vector<const char*> carriers;
        core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
        double longitude = 139.75;
    } cases[] = {
        {"15 days, ten main: no tie offered", half, 1, 0, false, {}},
        {"15 days, every constituent: fewer", half, 3, 1, false, {}},
        {"30 days, ten main: the note's tie", month, 1, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double T = RecordHours(c.rec.n, kHour);
        std::array<bool, kNumTides> chosen = SelectByPreset(c.preset, T, 0.5);
        bool tied = false;
        int steps = 0;
        const THarmonicFit f = FollowTheAdvice(c.name, c.rec, chosen, tied, steps, c.start, c.longitude);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(tied, c.tied);
        if (!c.tied) {
            int checked = 0;
            const std::vector<std::string> beyond = ValuesBeyondTheirShares(f, c.rec, checked);
            EXPECT_TRUE(beyond.empty()) << beyond.front();
            EXPECT_TRUE(std::any_of(f.Moved.begin(), f.Moved.end(),
                                    [](const TMovedValue& v) { return v.rows.size() > 1; }));
            continue;
        }
        const auto truth = [&](const char* sym) { return c.rec.Truth(sym); };
        // A carrier lies within what it carries of its truth, the rest of
        // the four within a few centimetres.
        const std::vector<int> carriers = CarriersWithinWhatTheyCarry(f, c.rec, T);
        std::vector<int> close, all;
        const auto isCarrier = [&](const char* sym) {
            return std::any_of(c.carriers.begin(), c.carriers.end(),
                               [&](const char* carrier) { return sym == std::string(carrier); });
        };
        for (const char* sym : {"K1", "P1", "S2", "K2"}) {
            all.push_back(static_cast<int>(Row(sym)));
            if (!isCarrier(sym)) close.push_back(all.back());
        }
        for (const char* carrier : c.carriers)
            EXPECT_EQ(std::count(carriers.begin(), carriers.end(), RowOfSymbol(carrier)), 1)
                << Names(carriers);
        const double worstClose = LargestError(f, truth, close, true), worst = LargestError(f, truth, all);
        std::cout << c.name << ": " << f.Ntide << " fitted, K1 P1 S2 K2 (but " << c.carriers.size()
                  << " carriers) within " << worstClose << " m, the others within " << worst << " m\n";
        EXPECT_LT(worstClose, 0.03);
        EXPECT_LT(worst, 0.05);
        // The four are shown but those a carrier carries.
        int shown = 0;
        for (const TTerm& t : TermsOf(f))
            shown += std::count(all.begin(), all.end(), t.row) > 0;
        EXPECT_EQ(shown, 4 - static_cast<int>(c.carriers.size()));
    }
}

// A month of sea level, M2 T2 S2 R2 K2 K1 O1 chosen: untied, the refusal
// offers the tie of close constituents where the record, the tie chosen,
// keeps S2 and K2 (else it names T2 and R2 alone, and S2 and K2 stay
// untied, their split said to be undetermined); tied, S2 and K2 form one term and T2
// and R2 another, closer than a cycle over the month. The fit tells those two
// apart only by their slow drift against each other, so what the choice
// leaves out (N2 and the coast's other constituents) and a K2 off its tie
// leak into both several times over: with nothing but the chosen ones and K2
// at 2 cm off its tie S2 came out at 25 cm and T2 at 13 cm (truth 17 and
// 1 cm); on a coast keeping its ties T2 at 7 cm (none in the sea). Such a
// fit is refused too, naming the weaker term of the band or the tie;
// following the advice ends in S2 alone or tied, every value within a few
// centimetres of the truth, a carrier of the neighbours the note names
// within what it carries. So it does where S2(K2) is left alone in its band
// (T2 and R2 unticked, or never chosen): K2 far off its tie came out there
// at 7.7 cm and S2 at 27 cm, what the choice leaves out (N2, L2) hiding the
// wrong tie from a check against the level about K2's speed.
TEST(HarmonicFit, FollowingTheTieAdviceWhereTheTieSharesItsBandGivesATrustedFit) {
    // The coast's constituents with K2 at `k2` metres and `deg` degrees at
    // the first sample, off its tie to S2; `coast` false: the chosen ones alone.
    const auto offTheTie = [](bool coast, double k2, double deg) {
        std::vector<Part> parts{{"M2", 0.36, 0.4},     {"S2", 0.17, 1.3}, {"K1", 0.23, 2.1},
                                {"O1", 0.18, -1.0},    {"T2", 0.01, 1.9}, {"R2", 0.001, 0.3},
                                {"K2", k2, deg * kDeg}};
        if (coast)
            for (const Part& c : kCoast)
                if (std::none_of(parts.begin(), parts.end(),
                                 [&](const Part& p) { return std::string(p.sym) == c.sym; }))
                    parts.push_back(c);
        return MakeRecord(parts, 30);
    };
    const auto offered = Rows({"M2", "T2", "S2", "R2", "K2", "K1", "O1"});
    // K2's phase (degrees at the first sample) lagging by `off` degrees the
    // one its tie to S2 gives it on this month.
    const auto fromTheTie = [&](double off) {
        for (const TPairTide& p : Settings(offered, 30 * 24 + 1, true).Pairs)
            if (p.TideID1 == Row("S2") && p.TideID2 == Row("K2"))
                return (1.3 - std::atan2(p.PS, p.PC)) / kDeg + off;
        ADD_FAILURE() << "no tie of K2 to S2";
        return 0.0;
    };
    const auto five = Rows({"M2", "S2", "K2", "K1", "O1"});
    const struct Case {
        const char* name;
        KnownRecord rec;
        std::array<bool, kNumTides> chosen;
    } cases[] = {
        {"a coast, K2 at 4.6 cm off its tie", offTheTie(true, 0.046, -90), offered},
        {"a coast, K2 at 4.6 cm 90° ahead of its tie", offTheTie(true, 0.046, fromTheTie(-90)), offered},
        // Unticking T2 and R2 leaves S2(K2) alone in its band.
        {"a coast, K2 at 4.6 cm 120° ahead of its tie", offTheTie(true, 0.046, fromTheTie(-120)), offered},
        {"a coast, K2 at 4.6 cm 150° ahead of its tie", offTheTie(true, 0.046, fromTheTie(-150)), offered},
        {"a coast, K2 at 4.6 cm against its tie", offTheTie(true, 0.046, fromTheTie(180)), offered},
        {"a coast, K2 at 2 cm off its tie", offTheTie(true, 0.02, -150), offered},
        {"the chosen ones alone, K2 at 2 cm off its tie", offTheTie(false, 0.02, -60), offered},
        {"the chosen ones alone, K2 at 4.6 cm off its tie", offTheTie(false, 0.046, 0), offered},
        // The ties kept, no T2 or R2 in the sea: T2 came out at 7 cm.
        {"a coast keeping its ties", EquilibriumCoast(30), offered},
        // T2 and R2 never chosen: S2(K2) alone from the start.
        {"a coast, K2 at 4.6 cm 60° ahead of its tie, no T2 or R2 chosen",
         offTheTie(true, 0.046, fromTheTie(-60)), five},
        {"a coast, K2 at 4.6 cm 105° ahead of its tie, no T2 or R2 chosen",
         offTheTie(true, 0.046, fromTheTie(-105)), five},
        {"a coast, K2 at 4.6 cm 150° ahead of its tie, no T2 or R2 chosen",
         offTheTie(true, 0.046, fromTheTie(-150)), five},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<bool, kNumTides> chosen = c.chosen;
        bool tied = false;
        int steps = 0;
        const THarmonicFit f = FollowTheAdvice(c.name, c.rec, chosen, tied, steps);
        ASSERT_TRUE(f.ok);
        EXPECT_LE(steps, 3);
        const double T = RecordHours(c.rec.n, kHour);
        const auto truth = [&](const char* sym) { return c.rec.Truth(sym); };
        // Where the tie is not offered (chosen, it would refuse K2), S2 and
        // K2 stay untied, and the note says their split is undetermined: their
        // joint value, and every other, lies within 3 cm of the truth plus
        // the shares the note names.
        if (std::any_of(f.Moved.begin(), f.Moved.end(),
                        [](const TMovedValue& v) { return v.rows.size() > 1; })) {
            EXPECT_FALSE(tied);
            int checked = 0;
            const std::vector<std::string> beyond = ValuesBeyondTheirShares(f, c.rec, checked);
            EXPECT_TRUE(beyond.empty()) << beyond.front();
            continue;
        }
        const std::vector<int> carriers = CarriersWithinWhatTheyCarry(f, c.rec, T);
        for (const TUnresolvedPair& p : UnresolvedPairs(f, T))
            EXPECT_TRUE(std::any_of(f.Moved.begin(), f.Moved.end(),
                                    [&p](const TMovedValue& v) {
                                        return std::count(v.rows.begin(), v.rows.end(), p.row1) +
                                                   std::count(v.rows.begin(), v.rows.end(), p.row2) ==
                                               2;
                                    }))
                << "unresolved " << TideConstituents[static_cast<std::size_t>(p.row1)].symbol << " and "
                << TideConstituents[static_cast<std::size_t>(p.row2)].symbol << " not said undetermined";
        const double worst = LargestError(f, truth, carriers);
        std::cout << c.name << ": " << steps << " steps, " << f.Ntide << " fitted, largest error " << worst
                  << " m outside the carriers\n";
        EXPECT_LT(worst, 0.03);
    }
}

// A sea keeping its ties but μ2's, with 2N2 beside N2, thirteen main tied on
// half a month: P1's tie is refused, which half a month cannot check against
// what lies about P1's speed. Unticked, P1 stays in K1, which half a month
// cannot separate from it: K1's value moves by up to P1's amplitude and the
// note with the table says that K1 carries P1; the rest lies within a few
// centimetres. K2, which the coast plausibly holds four times more of than
// L2 beside it, keeps its tie to S2 and L2 is named instead.
TEST(HarmonicFit, AMainWhoseRefusedSubordinateIsUntickedIsNamedAsItsCarrier) {
    const KnownRecord half = EquilibriumCoast(15);
    const struct Case {
        const char* name;
        const KnownRecord& rec;
        int preset;
        const char* refused;                                    // among the names
        std::vector<std::pair<const char*, const char*>> named; // carrier, carried
    } cases[] = {
        {"15 days, thirteen main, tied", half, 2, "P1", {{"K1", "P1（183日以上で分離）"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double T = RecordHours(c.rec.n, kHour);
        const auto chosen = SelectByPreset(c.preset, T, 0.5);
        const THarmonicFit refused = FitHarmonics(Settings(chosen, c.rec.n, true), c.rec.y, {});
        ASSERT_FALSE(refused.ok);
        EXPECT_NE(Names(refused.Inseparable).find(c.refused), std::string::npos)
            << Names(refused.Inseparable);
        int refusals = 0;
        const THarmonicFit f = FollowRefusals(c.name, chosen, c.rec, true, refusals);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(refusals, 1);
        const std::string note = CarriedNeighboursNote(CarriedNeighbours(f, chosen, T), T, 0.5, true);
        for (const auto& [carrier, carried] : c.named) {
            const std::size_t from = note.find("\n" + std::string(carrier) + "は"),
                              to = note.find("を含みます", from);
            ASSERT_NE(from, std::string::npos) << note;
            EXPECT_NE(note.substr(from, to - from).find(carried), std::string::npos) << note;
            // The carrier's value differs from its truth by no more than what it carries.
            const std::string sub = std::string(carried).substr(0, std::string(carried).find("（"));
            double shown = -1;
            for (const TTerm& t : TermsOf(f))
                if (TideConstituents[static_cast<std::size_t>(t.row)].symbol == std::string(carrier) &&
                    t.label.find("従") == std::string::npos)
                    shown = std::hypot(t.ae, t.be);
            std::cout << c.name << ": " << carrier << " " << shown << " m, truth " << c.rec.Truth(carrier)
                      << " m, " << sub << " " << c.rec.Truth(sub.c_str()) << " m\n";
            EXPECT_LE(std::fabs(shown - c.rec.Truth(carrier)), c.rec.Truth(sub.c_str()) + 0.01);
        }
        std::vector<int> aside = CarriersWithinWhatTheyCarry(f, c.rec, T);
        for (const TUnresolvedPair& p : UnresolvedPairs(f, T))
            aside.insert(aside.end(), {p.row1, p.row2});
        EXPECT_LT(LargestError(
                      f, [&](const char* sym) { return c.rec.Truth(sym); }, aside),
                  0.03);
    }
}

// Tied, unticking what a refusal names re-forms the pairs of what is left
// (a row may pair with another partner, or stay alone): the refusal names
// what that system cannot determine as well, so that unticking its list
// once gives a fit with no further refusal, within a few centimetres of the
// truth outside the terms the note with the results names.
TEST(HarmonicFit, TiedRefusalNamesWhatTheReformedPairsCannotDetermine) {
    const KnownRecord hnl = HonoluluRecord(honolulu::kTwoMonthsMillimetres);
    // The coast with R2 beside T2, at phases (degrees) where K2 breaks its
    // tie to S2 and, once K2 is unticked, T2 the tie to S2 it then forms.
    std::vector<Part> semidiurnal = kCoast;
    semidiurnal.push_back({"R2", 0.003, 0});
    const double degrees[] = {-141, 73,  102,  129,  73, 144, 95, 93, -152,
                              -144, -80, -125, -140, -8, -64, 71, -27};
    for (std::size_t k = 0; k < semidiurnal.size(); ++k)
        semidiurnal[k].phase = degrees[k] * kDeg;
    const KnownRecord half = MakeRecord(kCoast, 15), month = MakeRecord(semidiurnal, 30);
    const auto all = [](const KnownRecord& r) { return SelectByPreset(3, RecordHours(r.n, kHour), 0.5); };
    const struct Case {
        const char* name;
        const KnownRecord& rec;
        std::array<bool, kNumTides> chosen;
        core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
        double longitude = 139.75;
    } cases[] = {
        {"15 days, every constituent", half, all(half)},
        {"30 days, M2 T2 S2 R2 K2 K1 O1", month, Rows({"M2", "T2", "S2", "R2", "K2", "K1", "O1"})},
        // On the gauge's clock (UT) at its longitude, 157.87°W.
        {"Honolulu, first 60 days, every constituent", hnl, all(hnl), core::EncodeDateTime(2010, 1, 1),
         -157.87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THarmonicSettings s = Settings(c.chosen, c.rec.n, true, c.start, c.longitude);
        ASSERT_TRUE(s.isOdamakiUsed);
        const THarmonicFit f = FitHarmonics(s, c.rec.y, {});
        ASSERT_FALSE(f.ok);
        ASSERT_FALSE(f.Inseparable.empty());
        std::array<bool, kNumTides> rest = c.chosen;
        for (int row : f.Inseparable)
            rest[static_cast<std::size_t>(row)] = false;
        const THarmonicFit g = FitHarmonics(Settings(rest, c.rec.n, true, c.start, c.longitude), c.rec.y, {});
        EXPECT_TRUE(g.Inseparable.empty())
            << "refused: " << Names(f.Inseparable) << "; then: " << Names(g.Inseparable);
        EXPECT_TRUE(g.ok);
        if (!g.ok) continue;
        // Aside: pairs the record cannot resolve, and terms carrying a
        // neighbour left out; the note with the results names both.
        const double T = RecordHours(c.rec.n, kHour);
        std::vector<int> aside;
        for (const TUnresolvedPair& p : UnresolvedPairs(g, T))
            aside.insert(aside.end(), {p.row1, p.row2});
        for (const TUnresolvedPair& p : CarriedNeighbours(g, c.chosen, T))
            aside.push_back(p.row1);
        const double worst = LargestError(
            g, [&](const char* sym) { return c.rec.Truth(sym); }, aside);
        std::cout << c.name << ": refused " << Names(f.Inseparable) << "; without them " << g.Ntide
                  << " fit, largest error " << worst << " m outside the terms the note names\n";
        // A few centimetres: what a constituent never chosen (P1 beside K1
        // on the month) leaves in its neighbour.
        EXPECT_LT(worst, 0.08);
    }
}

// A tie the record resolves and contradicts is refused, naming its
// subordinate; the same pairs tied on a sea that obeys them are not. A year
// of hourly sea level, the pairs of a beat period up to three times over it
// (K1 and P1, S2 and K2 two beats apart).
TEST(HarmonicFit, ATieTheRecordResolvesAndContradictsIsRefused) {
    const int n = 365 * 24 + 1;
    const double T = RecordHours(n, kHour), proar = 3;
    const core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
    const core::TDateTime middle = start + (n - 1) * kHour / 2;
    std::array<bool, kNumTides> chosen{};
    for (const char* sym : {"M2", "S2", "K1", "O1", "K2", "P1"})
        chosen[Row(sym)] = true;
    const TPairSearch ps = SelectPairTides(chosen, T, proar, CalAstronomicalArguments(middle, 139.75),
                                           HoursFromArgumentsToFirstSample(start, middle));
    ASSERT_EQ(ps.Text, "K1(P1), S2(K2)");
    for (bool obeyed : {false, true}) {
        SCOPED_TRACE(obeyed ? "the sea obeys the ties" : "no P1 or K2 in the sea");
        std::mt19937 gen(3);
        std::normal_distribution<double> weather(0, 0.01);
        std::vector<double> y(static_cast<std::size_t>(n));
        const struct {
            const char* sym;
            double a, b;
        } mains[] = {{"M2", 0.3, 0.2}, {"S2", 0.1, -0.12}, {"K1", -0.2, 0.15}, {"O1", 0.12, 0.1}};
        for (int t = 0; t < n; ++t) {
            double v = 1.5 + weather(gen);
            for (const auto& m : mains) {
                const double w = W(m.sym) * t;
                v += m.a * std::cos(w) + m.b * std::sin(w);
                bool isMain = false;
                const int p = FindPairTide(ps.Pairs, static_cast<int>(Row(m.sym)), isMain);
                if (!obeyed || p < 0) continue;
                const TPairTide& pr = ps.Pairs[static_cast<std::size_t>(p)];
                const double w2 = Speed(pr.TideID2) * kDeg * t;
                v += m.a * (pr.PC * std::cos(w2) - pr.PS * std::sin(w2)) +
                     m.b * (pr.PS * std::cos(w2) + pr.PC * std::sin(w2));
            }
            y[static_cast<std::size_t>(t)] = v;
        }
        THarmonicSettings s;
        s.TideChecked = chosen;
        s.Pairs = ps.Pairs;
        s.isOdamakiUsed = true;
        s.dtDays = kHour;
        const THarmonicFit f = FitHarmonics(s, y, {});
        if (obeyed) {
            EXPECT_TRUE(f.ok) << Names(f.Inseparable);
        } else {
            EXPECT_FALSE(f.ok);
            EXPECT_EQ(Names(f.Inseparable), "P1, K2");
        }
    }
}

// Half a month, every constituent chosen and tied, on a sea whose P1 does
// not keep its tie to K1. With every constituent the fit holds π1, φ1, ρ1
// and σ1 tied to M1, J1, O1 and Q1: together they hold P1's column, so P1
// freed moves them, not K1, and how far K1 moves says nothing of the tie.
// Such a tie is refused as a contradicted one is, naming K1 as what P1
// stays in; followed, K1 carries P1 (within two centimetres of what the two
// make together over the record) and the note with the table says so,
// where K1 came out 4 cm below that with nothing said. With weather, K2
// off its tie to S2 as well is hidden from the check of that tie, yet its
// misfit moves L2, solitary beside the pair, by more than the weather
// allows for (or, where the fit's other terms hold K2's column whole, by
// more than that share were the tie off by all of K2): that tie goes too,
// and S2 carries K2. A month of a coast
// keeping its ties, every constituent tied, keeps P1's tie: once what the
// month cannot determine is left out, the check sees it. Amplitudes in
// metres, phases in degrees at the first sample.
namespace {

// The first samples of the records below: that of the records made with
// phases from their first sample, and that of the coasts keeping their ties
// (called, not held: the calendar's tables are another file's statics).
core::TDateTime NewYear2026() {
    return core::EncodeDateTime(2026, 1, 1);
}
core::TDateTime July2020() {
    return core::EncodeDateTime(2020, 7, 1);
}

// The amplitude f shows for constituent sym, -1 when it shows none.
double AmplitudeShown(const THarmonicFit& f, const char* sym) {
    for (const TTerm& t : TermsOf(f))
        if (t.row == RowOfSymbol(sym)) return std::hypot(t.ae, t.be);
    return -1;
}

// The amplitude K1 and P1 of a record make together over it, at K1's speed:
// what a K1 carrying P1 shows.
double K1WithP1(const KnownRecord& rec) {
    std::complex<double> together;
    for (int t = 0; t < rec.n; ++t)
        for (const Part& p : rec.parts)
            if (p.sym == std::string("K1") || p.sym == std::string("P1"))
                together += std::polar(p.amp, (W(p.sym) - W("K1")) * t - p.phase);
    return std::abs(together) / rec.n;
}

} // namespace

TEST(HarmonicFit, ATieTheCheckCannotJudgeIsRefusedAndItsMainCarriesTheSubordinate) {
    // weather: the standard deviation of white noise added, metres, seed
    // its realisation.
    const auto record = [](double p1Deg, double weather = 0, unsigned seed = 7) {
        const struct {
            const char* sym;
            double amp, deg;
        } parts[] = {{"M2", .36, -88.8},   {"S2", .17, 9.9},     {"K1", .23, 94.0},   {"O1", .18, 48.5},
                     {"N2", .075, -106.5}, {"P1", .076, p1Deg},  {"Q1", .035, 8.3},   {"K2", .046, -107.5},
                     {"L2", .01, 33.2},    {"2N2", .01, -166.0}, {"μ2", .008, 110.9}, {"ν2", .014, -44.3},
                     {"T2", .01, -67.0},   {"J1", .012, 58.3},   {"M4", .006, 147.8}, {"MS4", .004, -104.6},
                     {"OO1", .005, 16.2},  {"M1", .006, 152.7}};
        std::vector<Part> out;
        for (const auto& c : parts)
            out.push_back({c.sym, c.amp, c.deg * kDeg});
        // 360 hourly samples, as a gauge's half month from midnight to 23 h.
        return MakeRecord(out, 359.0 / 24, 1, 0.8, weather, seed);
    };
    const struct Case {
        const char* name;
        KnownRecord rec;
        core::TDateTime start;
        double longitude;
        bool refused; // P1's tie
    } cases[] = {
        {"P1 164 degrees off its tie, nothing but the rounding", record(-163.5), NewYear2026(), 139.5, true},
        {"P1 100 degrees off its tie, nothing but the rounding", record(-100), NewYear2026(), 139.5, true},
        // K2 9 cm off its tie: L2 and M2 came out 6 and 5 cm off unnamed.
        {"P1 164 degrees off its tie, 5 mm of white weather", record(-163.5, 0.005), NewYear2026(), 139.5,
         true},
        // The fit's other terms hold K2's column whole: L2 came out 4 cm off.
        {"P1 164 degrees off its tie, 5 mm of white weather, another realisation", record(-163.5, 0.005, 1),
         NewYear2026(), 139.5, true},
        // A misfit within twice the noise passes the check of the tie: L2
        // came out 5 cm off where only one was allowed for.
        {"P1 164 degrees off its tie, 5 mm of white weather, a third realisation", record(-163.5, 0.005, 16),
         NewYear2026(), 139.5, true},
        // A month sees P1's tie once what it cannot determine is left out,
        // and keeps it where the sea does.
        {"a month of a coast keeping its ties", EquilibriumCoast(30), July2020(), 139.75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double T = RecordHours(c.rec.n, kHour);
        const auto all = SelectByPreset(3, T, 0.5);
        const THarmonicSettings s = Settings(all, c.rec.n, true, c.start, c.longitude);
        const THarmonicFit first = FitHarmonics(s, c.rec.y, {});
        ASSERT_FALSE(first.ok);
        EXPECT_EQ(std::count(first.Inseparable.begin(), first.Inseparable.end(), RowOfSymbol("P1")),
                  c.refused ? 1 : 0)
            << Names(first.Inseparable);
        EXPECT_EQ(InseparableMessage(first.Inseparable, all, T, s.Pairs, true).find("K1にP1") !=
                      std::string::npos,
                  c.refused);
        int refusals = 0;
        const THarmonicFit f = FollowRefusals(c.name, all, c.rec, true, refusals, c.start, c.longitude);
        ASSERT_TRUE(f.ok);
        EXPECT_LE(refusals, 2);
        const double k1 = AmplitudeShown(f, "K1"), p1 = AmplitudeShown(f, "P1");
        if (!c.refused) {
            EXPECT_NEAR(k1, c.rec.Truth("K1"), 0.01);
            EXPECT_NEAR(p1, c.rec.Truth("P1"), 0.01);
            continue;
        }
        // K1 shows what K1 and P1 make together over the record.
        const double share = K1WithP1(c.rec);
        std::cout << c.name << ": K1 " << k1 << " m, K1 with P1 over the record " << share << " m\n";
        EXPECT_NEAR(k1, share, 0.02);
        EXPECT_LT(p1, 0);
        EXPECT_NE(CarriedNeighboursNote(CarriedNeighbours(f, all, T), T, 0.5, true).find("K1はP1"),
                  std::string::npos);
        // Half a month does not resolve N2 from 2N2, nor 2N2 from OQ2: N2
        // within 2 cm of its truth and the μ2 it carries.
        const std::vector<int> carriers = CarriersWithinWhatTheyCarry(f, c.rec, T, 0.02);
        const double worst = LargestError(
            f, [&](const char* sym) { return c.rec.Truth(sym); }, carriers);
        std::cout << c.name << ": largest error " << worst << " m outside the carriers\n";
        EXPECT_LT(worst, 0.03);
    }
}

namespace {

// A coast whose P1 lies 156 degrees off its tie (other amplitudes and
// phases than record A's), `days` long, with white weather of `weather`
// metres.
KnownRecord PhasesOffTheirTies(double days, double weather = 0, unsigned seed = 7) {
    const struct {
        const char* sym;
        double amp, deg;
    } parts[] = {{"M2", .47, 137.7},   {"S2", .23, -75.8},   {"K1", .27, -85.7},  {"O1", .16, -58.3},
                 {"N2", .095, 55.1},   {"P1", .088, 70.7},   {"Q1", .032, 144.5}, {"K2", .062, -104.6},
                 {"L2", .014, 88.5},   {"2N2", .012, 170.0}, {"μ2", .011, 154.2}, {"ν2", .018, 121.1},
                 {"T2", .013, -41.3},  {"J1", .015, -105.4}, {"M4", .009, -6.7},  {"MS4", .006, -22.7},
                 {"OO1", .007, 113.6}, {"M1", .008, 128.5}};
    std::vector<Part> out;
    for (const auto& c : parts)
        out.push_back({c.sym, c.amp, c.deg * kDeg});
    return MakeRecord(out, days, 1, 0.9, weather, seed);
}

} // namespace

// A tie the sea breaks, judged where its subordinate is all but held by its
// own pair and the main beside it (the part of its column the fit leaves
// unexplained is a few 10^-5 in each direction on twenty days): before, the
// check took such a subordinate as held whole, measured nothing, and after
// the refusal was followed K1 came out 11 to 12 cm low with P1 shown at half
// its amplitude and nothing said.
TEST(HarmonicFit, ATieTheSeaBreaksIsJudgedWhereItsPairAllButHoldsItsSubordinate) {
    const struct Case {
        const char* name;
        KnownRecord rec;
    } cases[] = {
        {"twenty days, P1 156 degrees off its tie, nothing but the rounding", PhasesOffTheirTies(479.0 / 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double T = RecordHours(c.rec.n, kHour);
        const auto all = SelectByPreset(3, T, 0.5);
        int refusals = 0;
        const THarmonicFit f = FollowRefusals(c.name, all, c.rec, true, refusals, NewYear2026(), 139.5);
        ASSERT_TRUE(f.ok);
        EXPECT_LE(refusals, 2);
        const double k1 = AmplitudeShown(f, "K1"), p1 = AmplitudeShown(f, "P1");
        std::cout << c.name << ": K1 " << k1 << " m, P1 " << p1 << " m, K1 with P1 over the record "
                  << K1WithP1(c.rec) << " m\n";
        EXPECT_LT(p1, 0); // refused: K1 carries it
        EXPECT_NEAR(k1, K1WithP1(c.rec), 0.02);
        const std::vector<int> carriers = CarriersWithinWhatTheyCarry(f, c.rec, T);
        const double worst = LargestError(
            f, [&](const char* sym) { return c.rec.Truth(sym); }, carriers);
        std::cout << c.name << ": largest error " << worst << " m outside the carriers\n";
        EXPECT_LT(worst, 0.03);
    }
}

// A tie the record does not resolve and whose misfit the weather could hide
// holds the pair's values on the tie alone: the note says so (before, K1 was
// shown 12 cm below the truth, its tie with P1 broken, with nothing said).
// A record long and quiet enough to confirm its ties gets no such note.
TEST(HarmonicFit, TiedValuesTheRecordCannotConfirmAreSaidToRestOnTheTie) {
    const struct Case {
        const char* name;
        KnownRecord rec;
        core::TDateTime start;
        double longitude;
        int preset;
        std::vector<std::string> unconfirmed; // "K1(P1)"
    } cases[] = {
        {"twenty days, 3 cm of weather",
         PhasesOffTheirTies(479.0 / 24, 0.03, 3),
         NewYear2026(),
         139.5,
         2,
         {"K1(P1)"}},
        {"a coast keeping its ties, a month", EquilibriumCoast(30), July2020(), 139.75, 2, {}},
        {"a coast keeping its ties, two months", EquilibriumCoast(60), July2020(), 139.75, 2, {}},
        // Ties at a ratio of 0 (M2 with OP2, Mf with MSf) fit nothing of their
        // subordinate, and no value rests on them.
        {"the real record's two months, every constituent",
         HonoluluRecord(honolulu::kTwoMonthsMillimetres),
         core::EncodeDateTime(2010, 1, 1),
         -157.87,
         3,
         {"S2(K2)", "J1(θ1)", "L2(λ2)", "T2(R2)", "OO1(SO1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double T = RecordHours(c.rec.n, kHour);
        int refusals = 0;
        const THarmonicFit f = FollowRefusals(c.name, SelectByPreset(c.preset, T, 0.5), c.rec, true, refusals,
                                              c.start, c.longitude);
        ASSERT_TRUE(f.ok);
        ASSERT_FALSE(f.Pairs.empty());
        std::vector<std::string> unconfirmed;
        for (int p : f.UnconfirmedTies)
            unconfirmed.push_back(
                std::string(TideConstituents[f.Pairs[static_cast<std::size_t>(p)].TideID1].symbol) + "(" +
                TideConstituents[f.Pairs[static_cast<std::size_t>(p)].TideID2].symbol + ")");
        const std::string note = UnconfirmedTiesNote(f, T);
        std::cout << c.name << ": " << note << "\n";
        EXPECT_EQ(unconfirmed, c.unconfirmed);
        EXPECT_EQ(note.empty(), c.unconfirmed.empty());
        for (int p : f.UnconfirmedTies) {
            const TPairTide& pr = f.Pairs[static_cast<std::size_t>(p)];
            EXPECT_NE(note.find(std::string(TideConstituents[pr.TideID1].symbol) + "と" +
                                TideConstituents[pr.TideID2].symbol + "（"),
                      std::string::npos)
                << note;
        }
    }
}

// The advice keeps what the record holds: on a shallow-water coast of 25 days
// with every constituent, M4 (15 cm, the strongest overtide) is kept and
// the overtides the record cannot tell from it or from MS4 go, whatever the
// catalogue says (it gives overtides no amplitude); on a diurnal coast of 18
// days P1 no longer comes out at twice its truth unnamed. Followed as a user
// does (the tie where offered, else unticking), every value the last fit shows
// lies within 3 cm or 10 % of the truth plus the shares the note names for it
// (the constituents left out, each at its plausible amplitude times the gain
// the fit's design gives it; rows the record cannot resolve shown untied as
// their joint amplitude, their split said to be undetermined).
TEST(HarmonicFit, TheAdviceKeepsWhatTheRecordHoldsAndTheNoteNamesWhatMovesAValue) {
    const struct Case {
        const char* name;
        std::vector<Part> parts;
        double days;
        int preset;
        std::vector<const char*> kept;
    } cases[] = {
        {"shallow water, 25 days, every constituent", ShallowWaterCoast(), 25, 3, {"M4", "MS4", "M2"}},
        {"shallow water, 25 days, thirteen main", ShallowWaterCoast(), 25, 2, {"M4", "MS4"}},
        {"diurnal, 18 days, every constituent", DiurnalCoast(), 18, 3, {"K1", "O1"}},
        {"diurnal, 18 days, thirteen main", DiurnalCoast(), 18, 2, {"K1", "O1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KnownRecord rec = MakeRecord(c.parts, c.days, 1, 1.5, 0.01);
        std::array<bool, kNumTides> chosen = SelectByPreset(c.preset, RecordHours(rec.n, kHour), 0.5);
        bool tied = false;
        int steps = 0;
        const THarmonicFit f = FollowTheAdvice(c.name, rec, chosen, tied, steps);
        ASSERT_TRUE(f.ok);
        for (const char* sym : c.kept)
            EXPECT_TRUE(chosen[Row(sym)]) << sym << " was dropped";
        int checked = 0;
        const std::vector<std::string> beyond = ValuesBeyondTheirShares(f, rec, checked);
        EXPECT_TRUE(beyond.empty()) << beyond.front();
        EXPECT_GE(checked, 5);
    }
}

// The real record's first half month, the thirteen main constituents, μ2, ν2
// and L2 unticked as the refusal says: K1 and P1 come out at 0.29 and 0.19 m
// against the year's 0.156 and 0.043. J1 (1 cm) moved K1 by 8 cm unnamed;
// now either J1 and OO1 are named with K1 and P1, or the split of the two is
// said to be undetermined, their joint amplitude shown (within a few
// centimetres of the year's at the record's middle, whatever the phase).
TEST(HarmonicFit, TheRealHalfMonthSaysWhatMovesK1AndP1) {
    const KnownRecord hnl = HonoluluRecord(honolulu::kHalfMonthMillimetres);
    const core::TDateTime start = core::EncodeDateTime(2010, 1, 1);
    std::array<bool, kNumTides> chosen = SelectByPreset(2, RecordHours(hnl.n, kHour), 0.5);
    for (const char* sym : {"μ2", "ν2", "L2"})
        chosen[Row(sym)] = false;
    THarmonicSettings s = Settings(chosen, hnl.n, false, start, -157.87);
    s.centimetre = 0.01;
    const THarmonicFit f = FitHarmonics(s, hnl.y, {});
    ASSERT_TRUE(f.ok);
    const double T = RecordHours(hnl.n, kHour);
    const std::string note = MovedValuesNote(f.Moved, T, "m");
    std::cout << note << "\n";
    const auto joint = std::find_if(f.Moved.begin(), f.Moved.end(), [](const TMovedValue& v) {
        return std::count(v.rows.begin(), v.rows.end(), RowOfSymbol("K1")) > 0 && v.rows.size() > 1;
    });
    if (joint != f.Moved.end()) {
        EXPECT_EQ(std::count(joint->rows.begin(), joint->rows.end(), RowOfSymbol("P1")), 1);
        EXPECT_NE(note.find("分け方は定まりません"), std::string::npos) << note;
        EXPECT_NE(note.find("K1とP1：合計振幅 " + core::FormatGeneral(joint->value, 4) + " m"),
                  std::string::npos)
            << note;
        // Below the two apart (0.29 and 0.19 m) and up to their sum in the year.
        EXPECT_LT(joint->value, 0.156 + 0.043 + 0.03);
    } else {
        for (const char* carrier : {"K1", "P1"})
            for (const char* sym : {"J1", "OO1"})
                EXPECT_TRUE(Named(f, carrier, sym)) << carrier << " " << sym << "\n" << note;
    }
}

// A tie is advised (by the refusal, or by the note under the table) only
// where the record, once it is chosen, keeps the tied rows: following it
// never ends in a refusal naming a row of the pairs the advice offered. On
// the real half month and a diurnal and a shallow-water coast, each choice
// of preset.
TEST(HarmonicFit, TheTieAdvisedKeepsItsRows) {
    const KnownRecord hnl = HonoluluRecord(honolulu::kHalfMonthMillimetres);
    const KnownRecord hnlMonth = HonoluluRecord(honolulu::kTwoMonthsMillimetres);
    const struct Case {
        const char* name;
        const KnownRecord rec;
        core::TDateTime start;
        double longitude;
    } cases[] = {
        {"Honolulu, first 15 days", hnl, core::EncodeDateTime(2010, 1, 1), -157.87},
        {"Honolulu, first 60 days", hnlMonth, core::EncodeDateTime(2010, 1, 1), -157.87},
        {"diurnal coast, 18 days", MakeRecord(DiurnalCoast(), 18, 1, 1.5, 0.02),
         core::EncodeDateTime(2020, 7, 1), 139.75},
        {"shallow-water coast, 25 days", MakeRecord(ShallowWaterCoast(), 25, 1, 1.5, 0.02),
         core::EncodeDateTime(2020, 7, 1), 139.75},
    };
    int offers = 0;
    for (const Case& c : cases)
        for (int preset : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", preset " + std::to_string(preset));
            const double T = RecordHours(c.rec.n, kHour);
            std::array<bool, kNumTides> chosen = SelectByPreset(preset, T, 0.5);
            for (int step = 0; step < 4; ++step) {
                const THarmonicFit f =
                    FitHarmonics(Settings(chosen, c.rec.n, false, c.start, c.longitude), c.rec.y, {});
                const std::string advice =
                    f.ok ? UnresolvedPairsNote(UnresolvedPairs(f, T), T, f.TieOffer, false)
                         : InseparableMessage(f.Inseparable, chosen, T, f.TieOffer, false);
                if (advice.find("小田巻") != std::string::npos) {
                    ++offers;
                    const THarmonicFit tied =
                        FitHarmonics(Settings(chosen, c.rec.n, true, c.start, c.longitude), c.rec.y, {});
                    for (const TPairTide& p : f.TieOffer)
                        for (int row : {int{p.TideID1}, int{p.TideID2}})
                            EXPECT_EQ(std::count(tied.Inseparable.begin(), tied.Inseparable.end(), row), 0)
                                << TideConstituents[static_cast<std::size_t>(row)].symbol
                                << " refused once tied";
                }
                if (f.ok) break;
                for (int row : f.Inseparable)
                    chosen[static_cast<std::size_t>(row)] = false;
            }
        }
    EXPECT_GE(offers, 1);
}

// Long-period terms on records shorter than a year carry the weather: the
// note says so; over a year it does not, nor on a year of hourly samples
// (365 days less an hour, shown as 365.0 days), where it would say that
// they need 365 days or more.
TEST(HarmonicFit, LongPeriodTermsOnShortRecordsCarryTheWeather) {
    for (const double days : {15.0, 60.0, 364.0, 8759.0 / 24, 366.0}) {
        const KnownRecord rec = MakeRecord({{"M2", 0.5, 0.3}, {"K1", 0.2, 1.0}}, days, 1, 1.5, 0.03);
        std::array<bool, kNumTides> chosen = Rows({"M2", "K1", "Mf", "Mm"});
        THarmonicSettings s = Settings(chosen, rec.n, false);
        const THarmonicFit f = FitHarmonics(s, rec.y, {});
        ASSERT_TRUE(f.ok) << days;
        const std::string note = WeatherNote(f, RecordHours(rec.n, kHour));
        const bool shortOfAYear = days < 364.9;
        EXPECT_EQ(note.find("Mm、Mf") != std::string::npos, shortOfAYear) << days << ": " << note;
        if (shortOfAYear) {
            EXPECT_NE(note.find("気象"), std::string::npos) << note;
        }
    }
}
