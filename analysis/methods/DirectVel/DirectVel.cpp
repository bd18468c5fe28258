/*
 * Turns the chosen north, east and up velocity channels of a record into one series: the
 * horizontal speed, the projection on a typed direction, or the projection on the main direction
 * of fluctuation taken from the covariance eigenvectors. Vtheta::Initialize matches channels to
 * the boxes, Run copies the settings, SetParameters reads the box choices and dimension, LoadData
 * fills and optionally smooths the series, and Calculation projects them. The angles of a
 * successful run are kept in theta_ and phi_ and seed the next run.
 */
#include "analysis/methods/DirectVel/DirectVel.h"

#include "analysis/numerics/MatrixSolver.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Progress.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace directvel {

namespace {

constexpr double kPi = std::numbers::pi;

// Missing markers sit at or above core::MissingValueLimit, so only smaller values count as data.
bool Present(double v) {
    return v < core::MissingValueLimit;
}

double Degrees(const methods::RealSetting& angle) {
    const double v = angle.Value();
    // The negated test also rejects NaN, whose comparisons are all false, as well as infinities.
    if (!(std::fabs(v) <= 1e300))
        throw core::ConversionError("'" + angle.Text() + "' is not a valid floating point value");
    return v * kPi / 180.0;
}

std::string Fixed2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Refills a box from the list; channels whose name holds `key` become its
// choice (the last one wins).
void Refill(ChannelBox& box, const std::vector<std::string>& channels, const char* key, int16_t& ich,
            bool* found = nullptr) {
    // ich is written only on a match, so callers set it to -1 first to learn whether nothing
    // matched; with "Veast1" and "Veast2" the choice ends at index 1.
    box.Items = channels;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].find(key) != std::string::npos) {
            ich = static_cast<int16_t>(i);
            if (found) *found = true;
        }
}

// A stored index survives only when it is in range and the box already shows the same name there,
// so an unchanged channel list keeps the user's pick.
bool Kept(const ChannelBox& box, const std::vector<std::string>& channels, int16_t ich) {
    return ich >= 0 && ich < static_cast<int>(channels.size()) && ich < static_cast<int>(box.Items.size()) &&
           box.Items[static_cast<std::size_t>(ich)] == channels[static_cast<std::size_t>(ich)];
}

} // namespace

// Averages over samples where every used component is present, builds their covariance and returns
// the unit eigenvector of the largest eigenvalue; false when no sample is usable or the eigen
// solve fails.
bool MainWaveDirection(int Ndim, std::span<const double> Vx, std::span<const double> Vy,
                       std::span<const double> Vz, double th_onshore, double& lx, double& ly, double& lz,
                       double& theta, double& phi) {
    const bool three = Ndim == 3;
    std::size_t n = std::min(Vx.size(), Vy.size());
    if (three) n = std::min(n, Vz.size());
    const auto used = [&](std::size_t i) {
        return Present(Vx[i]) && Present(Vy[i]) && (!three || Present(Vz[i]));
    };
    double mx = 0, my = 0, mz = 0;
    int count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (used(i)) {
            mx += Vx[i];
            my += Vy[i];
            if (three) mz += Vz[i];
            ++count;
        }
    if (count == 0) return false;
    mx /= count;
    my /= count;
    mz /= count;
    double cxx = 0, cyy = 0, czz = 0, cxy = 0, cxz = 0, cyz = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (used(i)) {
            const double x = Vx[i] - mx, y = Vy[i] - my, z = three ? Vz[i] - mz : 0.0;
            cxx += x * x;
            cyy += y * y;
            cxy += x * y;
            czz += z * z;
            cxz += x * z;
            cyz += y * z;
        }
    const int dim = three ? 3 : 2;
    numerics::TMatrix A(dim, dim), V;
    A(0, 0) = cxx / count;
    A(1, 1) = cyy / count;
    A(0, 1) = A(1, 0) = cxy / count;
    if (three) {
        A(2, 2) = czz / count;
        A(0, 2) = A(2, 0) = cxz / count;
        A(1, 2) = A(2, 1) = cyz / count;
    }
    if (!numerics::JacobiEigen(dim, A, V)) return false;
    // The eigenvalues are read from A's diagonal and the direction from column k of V.
    int k = 0;
    for (int j = 1; j < dim; ++j)
        if (A(j, j) > A(k, k)) k = j;
    lx = V(0, k);
    ly = V(1, k);
    lz = three ? V(2, k) : 0.0;
    theta = std::atan2(ly, lx);
    // The sign is chosen so the direction has no negative part along th_onshore; theta turns by π
    // and is wrapped back, e.g. -2.0 becomes -5.14 and then 1.14.
    if (std::cos(th_onshore) * lx + std::sin(th_onshore) * ly < 0) {
        lx = -lx;
        ly = -ly;
        lz = -lz;
        theta -= kPi;
        if (theta < -kPi) theta += 2 * kPi;
    }
    // Rounding may leave |lz| a hair above 1.
    if (three) phi = std::acos(std::clamp(lz, -1.0, 1.0));
    return true;
}

void Vtheta::Initialize(const std::vector<std::string>& channels) {
    const int n = static_cast<int>(channels.size());
    // Only a choice that no longer matches the list is searched again by name; finding an up
    // channel switches the dimension to 3-D.
    if (!Kept(ComboBoxVeast, channels, ich_Veast)) {
        ich_Veast = -1;
        Refill(ComboBoxVeast, channels, "Veast", ich_Veast);
    }
    if (!Kept(ComboBoxVnorth, channels, ich_Vnorth)) {
        ich_Vnorth = -1;
        Refill(ComboBoxVnorth, channels, "Vnorth", ich_Vnorth);
    }
    if (!Kept(ComboBoxVup, channels, ich_Vup)) {
        ich_Vup = -1;
        bool up = false;
        Refill(ComboBoxVup, channels, "Vup", ich_Vup, &up);
        if (up) Settings.RadioGroupDim = 1;
    }
    // Fallbacks are north 0, east 1 and up 2 when there are enough channels; an index past the
    // list selects nothing (-1), which is every box when the list is empty.
    if (ich_Vnorth < 0) ich_Vnorth = 0;
    if (ich_Veast < 0) ich_Veast = static_cast<int16_t>(n >= 2 ? 1 : 0);
    if (ich_Vup < 0) ich_Vup = static_cast<int16_t>(n >= 3 ? 2 : 0);
    const auto select = [n](ChannelBox& b, int16_t i) { b.ItemIndex = i < n ? i : -1; };
    select(ComboBoxVeast, ich_Veast);
    select(ComboBoxVnorth, ich_Vnorth);
    select(ComboBoxVup, ich_Vup);
}

void Vtheta::SetParameters() {
    ich_Vnorth = static_cast<int16_t>(ComboBoxVnorth.ItemIndex);
    ich_Veast = static_cast<int16_t>(ComboBoxVeast.ItemIndex);
    ich_Vup = static_cast<int16_t>(ComboBoxVup.ItemIndex);
    // Only RadioGroupDim 1 means 3-D; any other value gives 2-D.
    VelDim = Settings.RadioGroupDim == 1 ? 3 : 2;
}

bool Vtheta::LoadData(int NS, std::vector<double>& Vnrth, std::vector<double>& Veast,
                      std::vector<double>& Vup) {
    // A negative NS acts as zero; the up series stays all missing in 2-D.
    const auto n = static_cast<std::size_t>(std::max(NS, 0));
    Vnrth.assign(n, core::MissingValue);
    Veast.assign(n, core::MissingValue);
    Vup.assign(n, core::MissingValue);
    if (n == 0) return true;
    StoreData(ich_Vnorth, Vnrth);
    StoreData(ich_Veast, Veast);
    if (VelDim == 3) StoreData(ich_Vup, Vup);
    if (Settings.RadioGroupPretreat != 1) return true;
    // A smoothing that cannot be set up fails the load: raw data in place
    // of the chosen pretreatment would be a silent wrong result.
    if (!SetSmoothingParameters || !SetSmoothingParameters(NS)) return false;
    if (!ExecSmoothing(Vnrth) || !ExecSmoothing(Veast)) return false;
    if (VelDim == 3 && !ExecSmoothing(Vup)) return false;
    return true;
}

bool Vtheta::Calculation(std::span<const double> Vnrth, std::span<const double> Veast,
                         std::span<const double> Vup, std::vector<double>& Vp, double& theta, double& phi) {
    const bool three = VelDim == 3;
    std::size_t n = std::min(Vnrth.size(), Veast.size());
    if (three) n = std::min(n, Vup.size());
    const auto used = [&](std::size_t i) {
        return Present(Veast[i]) && Present(Vnrth[i]) && (!three || Present(Vup[i]));
    };
    double mx = 0, my = 0, mz = 0;
    // The means are taken only over samples with all used components present; with none they stay
    // 0.
    ND = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (used(i)) {
            mx += Veast[i];
            my += Vnrth[i];
            if (three) mz += Vup[i];
            ++ND;
        }
    if (ND > 0) {
        mx /= ND;
        my /= ND;
        mz /= ND;
    }
    Vp.assign(n, core::MissingValue);
    // Speed uses the horizontal pair of each sample alone and returns before any angle work, so
    // theta and phi come back unchanged.
    if (Settings.Mode == vmVabs) {
        for (std::size_t i = 0; i < n; ++i)
            if (Present(Veast[i]) && Present(Vnrth[i])) Vp[i] = std::hypot(Veast[i], Vnrth[i]);
        return true;
    }
    double lx = 0, ly = 0, lz = 0;
    if (Settings.Mode == vmMainFluct) {
        // The onshore angle is the shore angle turned by π and wrapped, e.g. 90° gives 270° and
        // then -90°.
        double th = Degrees(Settings.EditAngleShore) + kPi;
        if (th > kPi) th -= 2 * kPi;
        // Working copies let theta and phi change only when the direction is found.
        double t = theta, p = phi;
        if (!MainWaveDirection(three ? 3 : 2, Veast, Vnrth, Vup, th, lx, ly, lz, t, p)) {
            if (Prompter)
                Prompter->MessageDlg("主変動方向の計算でエラー発生", core::MsgType::Error, core::Buttons::Ok);
            return false;
        }
        theta = t;
        if (three) phi = p;
        if (Prompter) {
            std::string text =
                "主変動方向\nX軸(東方）からの反時計回りの角度:" + Fixed2(theta * 180 / kPi) + "°";
            if (three) text += "\nZ軸からの偏角：" + Fixed2(phi * 180 / kPi) + "°";
            Prompter->MessageDlgTitled("計算結果", text, core::MsgType::Information, core::Buttons::Ok);
        }
    } else {
        // theta is counterclockwise from east and phi from the vertical; an angle that is not a
        // number throws out of Calculation.
        theta = Degrees(Settings.EditAngleCal1);
        phi = Degrees(Settings.EditAngleCal2);
        if (three) {
            lx = std::sin(phi) * std::cos(theta);
            ly = std::sin(phi) * std::sin(theta);
            lz = std::cos(phi);
        } else {
            lx = std::cos(theta);
            ly = std::sin(theta);
        }
    }
    // Each kept sample becomes its fluctuation about the means dotted with the direction; samples
    // with a missing component stay missing.
    for (std::size_t i = 0; i < n; ++i) {
        if (!used(i)) continue;
        double v = (Veast[i] - mx) * lx + (Vnrth[i] - my) * ly;
        if (three) v += (Vup[i] - mz) * lz;
        Vp[i] = v;
    }
    return true;
}

VthetaResult Vtheta::Run(const VthetaSettings& settings, int NS, core::ProgressSink& progress) {
    Settings = settings;
    SetParameters();
    VthetaResult r;
    progress.Reset("計算中....");
    // The guard hides the progress display on every way out of Run, an exception from Degrees
    // included.
    struct Done {
        core::ProgressSink& p;
        ~Done() { p.Hide(); }
    } done{progress};
    std::vector<double> n, e, u;
    r.Loaded = LoadData(NS, n, e, u);
    if (!r.Loaded) return r;
    // The previous angles are passed in, so a speed run or a 2-D phi returns them untouched, and
    // they are stored back only on success.
    r.Theta = theta_;
    r.Phi = phi_;
    r.Ok = Calculation(n, e, u, r.Vp, r.Theta, r.Phi);
    if (r.Ok) {
        theta_ = r.Theta;
        phi_ = r.Phi;
    }
    return r;
}

std::string Vtheta::ResultName() const {
    switch (Settings.Mode) {
    case vmMainFluct:
        return "Vmain";
    case vmArbAngle:
        // The name carries the first angle exactly as typed.
        return "V_" + Settings.EditAngleCal1.Text() + " deg";
    default:
        return "Water Speed";
    }
}

} // namespace directvel
