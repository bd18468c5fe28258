/*
 * Checks the computation without the dialog: the principal-axis direction and its turn away from
 * offshore, agreement with an eigenvector computed elsewhere, the three modes with missing
 * samples, the report and failure messages, channel presets by name, and loading with and without
 * smoothing.
 */
#include "analysis/methods/DirectVel/DirectVel.h"
#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using directvel::Vtheta;

namespace {

constexpr double M = core::MissingValue;
constexpr double kDeg = 180.0 / 3.14159265358979323846;

TEST(MainWaveDirection, TurnedOnshore) {
    const std::vector<double> diag = {-2, -1, 0, 1, 2};
    const std::vector<double> flat = {0, 0, 0, 0, 0};
    const std::vector<double> none;
    double lx, ly, lz, th, ph;
    // y = x with offshore 0 (onshore 180°): the axis points to -135°.
    ASSERT_TRUE(directvel::MainWaveDirection(2, diag, diag, none, M_PI, lx, ly, lz, th, ph));
    EXPECT_NEAR(th * kDeg, -135, 1e-9);
    EXPECT_NEAR(lx, -std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(ly, -std::sqrt(0.5), 1e-9);
    // An east-west axis points to negative X.
    ASSERT_TRUE(directvel::MainWaveDirection(2, diag, flat, none, M_PI, lx, ly, lz, th, ph));
    EXPECT_NEAR(lx, -1, 1e-12);
    // No present sample.
    const std::vector<double> missing = {M, M};
    EXPECT_FALSE(directvel::MainWaveDirection(2, missing, missing, none, M_PI, lx, ly, lz, th, ph));
}

TEST(MainWaveDirection, EqualsTheEigenvectorOfACovarianceSolver) {
    // Reference: numpy.linalg.eigh of the covariance (divisor n), the
    // eigenvector of the largest eigenvalue, computed offline.
    const std::vector<double> x = {1.0, 2.0, -1.5, 0.3, 2.2, -0.7, 1.1, -2.0};
    const std::vector<double> y = {0.5, 1.8, -0.4, 0.9, 1.0, -1.2, 0.2, -1.1};
    const std::vector<double> z = {0.1, -0.3, 0.2, 0.4, -0.2, 0.0, 0.3, -0.1};
    double lx, ly, lz, th, ph;
    // In two dimensions z is passed but ignored; in three, lz comes out small and positive, and
    // phi is its angle from up, acos(lz).
    ASSERT_TRUE(directvel::MainWaveDirection(2, x, y, z, M_PI, lx, ly, lz, th, ph));
    EXPECT_NEAR(lx, -0.8447171983463937, 1e-9);
    EXPECT_NEAR(ly, -0.5352129060643245, 1e-9);
    ASSERT_TRUE(directvel::MainWaveDirection(3, x, y, z, M_PI, lx, ly, lz, th, ph));
    EXPECT_NEAR(lx, -0.844327961555395, 1e-9);
    EXPECT_NEAR(ly, -0.5347756249405257, 1e-9);
    EXPECT_NEAR(lz, 0.03354585377035824, 1e-9);
    EXPECT_NEAR(ph, std::acos(0.03354585377035824), 1e-9);
}

TEST(Vtheta, ModesAndMissingSamples) {
    Vtheta v;
    v.VelDim = 2;
    const std::vector<double> east = {3, M, 1, 2};
    const std::vector<double> north = {4, 1, 2, 6};
    const std::vector<double> up = {9, 9, M, 9};
    std::vector<double> vp;
    double th = 0, ph = 0;
    // Sample 0 gives hypot(3, 4) = 5; sample 1 has no east value, so its magnitude is missing.
    v.Settings.Mode = directvel::vmVabs;
    ASSERT_TRUE(v.Calculation(north, east, up, vp, th, ph));
    EXPECT_EQ(vp[0], 5);
    EXPECT_EQ(vp[1], M);
    // The magnitude stays horizontal in three dimensions: sample 2 lacks Z yet gives hypot(1, 2).
    v.VelDim = 3; // Z is not used for the magnitude, even where missing
    ASSERT_TRUE(v.Calculation(north, east, up, vp, th, ph));
    EXPECT_EQ(vp[2], std::hypot(1.0, 2.0));
    v.VelDim = 2;
    // At 90° from X in two dimensions the component is north minus its mean over samples 0, 2 and
    // 3: the mean is 4, so vp[0] is 0 and vp[3] is 2.
    v.Settings.Mode = directvel::vmArbAngle;
    v.Settings.EditAngleCal1 = methods::RealSetting::FromText("90");
    ASSERT_TRUE(v.Calculation(north, east, up, vp, th, ph));
    const double meanY = (4 + 2 + 6) / 3.0; // sample 1 has no east value
    EXPECT_NEAR(vp[0], 4 - meanY, 1e-12);
    EXPECT_EQ(vp[1], M);
    EXPECT_NEAR(vp[3], 6 - meanY, 1e-12);
    EXPECT_EQ(v.ND, 3);
    EXPECT_EQ(v.ResultName(), "V_90 deg");
    // A text that is no number is stored without error and throws only when Calculation needs it.
    v.Settings.EditAngleCal1 = methods::RealSetting::FromText("9O");
    EXPECT_THROW(v.Calculation(north, east, up, vp, th, ph), core::ConversionError);
    v.Settings.EditAngleCal1 = methods::RealSetting::FromText("90");
    // Sample 2 now lacks Z as well, leaving samples 0 and 3 for the means.
    v.VelDim = 3; // missing Z: out of the means and missing in component modes
    ASSERT_TRUE(v.Calculation(north, east, up, vp, th, ph));
    EXPECT_EQ(vp[2], M);
    EXPECT_EQ(v.ND, 2);
}

// With the default settings (principal axis, two dimensions) the identical series give the y = x
// axis, reported once as -135° under the title "計算結果".
TEST(Vtheta, PrincipalAxisReportAndFailure) {
    core::ScriptedPrompter prompter;
    Vtheta v;
    v.Prompter = &prompter;
    v.SetParameters();
    const std::vector<double> a = {-1, 0, 1};
    std::vector<double> vp;
    double th = 0, ph = 0;
    ASSERT_TRUE(v.Calculation(a, a, a, vp, th, ph));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "主変動方向\nX軸(東方）からの反時計回りの角度:-135.00°");
    EXPECT_EQ(prompter.lastTitle, "計算結果"); // not the program's name
    EXPECT_EQ(v.ResultName(), "Vmain");
    const std::vector<double> m = {M, M, M};
    // With no present sample the axis cannot be found; Calculation returns false and shows its
    // error message.
    EXPECT_FALSE(v.Calculation(m, m, m, vp, th, ph));
    EXPECT_EQ(prompter.shown.back().text, "主変動方向の計算でエラー発生");
}

TEST(Vtheta, InitializePresetsByName) {
    Vtheta v;
    v.Initialize({"Time", "Veast_2", "Vnorth_2", "Temp"});
    EXPECT_EQ(v.ComboBoxVnorth.ItemIndex, 2);
    EXPECT_EQ(v.ComboBoxVeast.ItemIndex, 1);
    // With no up channel in the list the up box gets index 2 and the dimension stays 2-D.
    EXPECT_EQ(v.ComboBoxVup.ItemIndex, 2);
    EXPECT_EQ(v.Settings.RadioGroupDim, 0);
    // The same list keeps the choices; a "Vup" channel chooses 3-D.
    v.ComboBoxVnorth.ItemIndex = 3;
    v.SetParameters();
    v.Initialize({"Time", "Veast_2", "Vnorth_2", "Temp"});
    EXPECT_EQ(v.ComboBoxVnorth.ItemIndex, 3);
    // A new list with a "Vup" channel resets the choices to its order and selects three
    // dimensions.
    v.Initialize({"A", "B", "Vup"});
    EXPECT_EQ(v.ComboBoxVnorth.ItemIndex, 0);
    EXPECT_EQ(v.ComboBoxVeast.ItemIndex, 1);
    EXPECT_EQ(v.ComboBoxVup.ItemIndex, 2);
    EXPECT_EQ(v.Settings.RadioGroupDim, 1);
}

TEST(Vtheta, RefusedSmoothingFailsTheLoad) {
    Vtheta v;
    // Each channel ich gives ich * 10 + i, so north (channel 0) reads 0, 1, 2 and east (channel 1)
    // reads 10, 11, 12.
    v.StoreData = [](int ich, std::vector<double>& d) {
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = ich * 10.0 + static_cast<double>(i);
    };
    v.ComboBoxVnorth.ItemIndex = 0;
    v.ComboBoxVeast.ItemIndex = 1;
    v.SetParameters();
    std::vector<double> n, e, u;
    ASSERT_TRUE(v.LoadData(3, n, e, u));
    EXPECT_EQ(n[2], 2);
    v.Settings.RadioGroupPretreat = 1;
    // Refusing the smoothing set-up fails the load even though the smoothing itself would succeed.
    v.SetSmoothingParameters = [](int) { return false; };
    v.ExecSmoothing = [](std::span<double>) { return true; };
    EXPECT_FALSE(v.LoadData(3, n, e, u));
    v.SetSmoothingParameters = [](int) { return true; };
    // This smoothing zeroes every sample, so e[1] becomes 0 instead of 11, showing that the loaded
    // samples pass through ExecSmoothing.
    v.ExecSmoothing = [](std::span<double> d) {
        for (double& x : d)
            x = 0;
        return true;
    };
    ASSERT_TRUE(v.LoadData(3, n, e, u));
    EXPECT_EQ(e[1], 0);
}

} // namespace
