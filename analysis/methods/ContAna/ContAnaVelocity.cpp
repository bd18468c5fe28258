// One burst's velocity rows: the current, the spectral periods, the
// principal axis and its waves, the given direction, the speed peaks and the
// waves by linear theory (the plain statistics in VelocityStats.h).
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/methods/ContAna/VelocityStats.h"
#include "analysis/numerics/FftPlans.h"
#include "analysis/numerics/FourierFilter.h"
#include "analysis/numerics/LinearWave.h"
#include "analysis/numerics/MatrixSolver.h"
#include "analysis/numerics/Statistics.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/Errors.h"

#include <algorithm>
#include <cmath>

namespace contana {

using detail::kMissing;
using detail::kPi;
using detail::U;

// Writes values[r] through Put for each checked row r, in row order, advancing index once per
// write. Unchecked rows write nothing, so a section's column count equals its number of checked
// rows. values must hold at least Count() entries.
void ContAna::PutChecked(std::size_t& index, const CheckList& L, std::span<const double> values) {
    for (int r = 0; r < L.Count(); ++r)
        if (L.IsChecked(r)) Put(index, values[U(r)]);
}

// Writes the same number of columns PutChecked would, each kMissing, so later sections keep their
// column positions when a section cannot be computed.
void ContAna::PutMissing(std::size_t& index, const CheckList& L) {
    for (int r = 0; r < L.Count(); ++r)
        if (L.IsChecked(r)) Put(index, kMissing);
}

// Fills u_, v_ and w_ with ND scaled samples each. Components above DimVel stay all zero. It stops
// at the first raw sample equal to core::ErrCode and returns false. The vector being loaded then
// holds only its leading samples, and the later components are not loaded at all.
bool ContAna::LoadVelocity() {
    u_.assign(U(ND), 0.0);
    v_.assign(U(ND), 0.0);
    w_.assign(U(ND), 0.0);
    auto load = [&](int item, std::vector<double>& out) {
        const float a = ItemA(item), b = ItemB(item);
        for (int j = 0; j < ND; ++j) {
            const int16_t raw = RawAt(item, j);
            if (raw == core::ErrCode) return false;
            // The product raw * a + b is formed in long double and narrowed to double only once.
            out[U(j)] = static_cast<double>(static_cast<long double>(raw) * a + static_cast<long double>(b));
        }
        return true;
    };
    bool complete = load(ich_Veast, u_);
    // The && makes each later component load only when every earlier one was complete.
    if (complete && DimVel >= 2) complete = load(ich_Vnorth, v_);
    if (complete && DimVel == 3) complete = load(ich_Vup, w_);
    return complete;
}

// S_[j] becomes the sum over the loaded components of |X_j|² for bins j = 0..half. The result is
// unnormalised total power. For example, ND = 1024 gives half = 512 and 513 bins. It needs
// LoadVelocity to have run first.
void ContAna::VelocitySpectrum() {
    const int half = ND / 2;
    S_.assign(U(half + 1), 0.0);
    std::shared_ptr<const numerics::FftPlanSet> plans = numerics::FftPlansFor(ND);
    numerics::ComplexArray X(U(half + 1));
    auto addPower = [&](const std::vector<double>& series) {
        plans->RealForward(series.data(), X.data());
        for (int j = 0; j <= half; ++j)
            S_[U(j)] += X[U(j)].Re * X[U(j)].Re + X[U(j)].Im * X[U(j)].Im;
    };
    addPower(u_);
    if (DimVel >= 2) addPower(v_);
    if (DimVel == 3) addPower(w_);
}

// Builds the velocity covariance matrix from the CurrentStats sums divided by nd, then takes its
// leading eigenvector as the principal axis. It projects each sample's deviation from the mean
// onto that axis into z_, which later rows read. In 1-D, z_ is u minus its mean and the axis
// fields keep their defaults. A failed eigen solve, or the elevation check below without a gauge
// record, marks the axis missing.
VelocityAxis ContAna::PrincipalAxis(const CurrentStats& c, std::span<const double> x, bool failed,
                                    double MWL) {
    const int nd = ND;
    VelocityAxis a;
    z_.assign(U(nd), 0.0);
    if (DimVel == 1) {
        for (int j = 0; j < nd; ++j)
            z_[U(j)] = u_[U(j)] - c.mu;
        return a;
    }
    const int n = DimVel;
    numerics::TMatrix C(n, n), V;
    C(0, 0) = c.suu / nd;
    C(1, 1) = c.svv / nd;
    C(0, 1) = C(1, 0) = c.suv / nd;
    if (n == 3) {
        C(2, 2) = c.sww / nd;
        C(0, 2) = C(2, 0) = c.suw / nd;
        C(1, 2) = C(2, 1) = c.svw / nd;
    }
    if (!numerics::JacobiEigen(n, C, V)) {
        a.missing = true;
        return a;
    }
    // After JacobiEigen, C's diagonal is read as the eigenvalues. kb selects the column of V with
    // the largest one, and ties keep the lower index.
    int kb = 0;
    for (int k = 1; k < n; ++k)
        if (C(k, k) > C(kb, kb)) kb = k;
    const double e = V(0, kb), nn = V(1, kb), zz = n == 3 ? V(2, kb) : 0.0;
    // For example, an axis with e = 0 and nn = 1 gives atan2(0, -1) = π, and e = 1, nn = 0 gives
    // -π/2.
    a.Ang_p = std::atan2(-e, -nn);
    // The clamp keeps acos defined when rounding pushes the vertical component just past ±1.
    if (n == 3) a.phi_p = std::acos(std::clamp(zz, -1.0, 1.0));
    for (int j = 0; j < nd; ++j) {
        double s = (u_[U(j)] - c.mu) * e + (v_[U(j)] - c.mv) * nn;
        if (n == 3) s += (w_[U(j)] - c.mw) * zz;
        z_[U(j)] = s;
    }
    // Negating z_ keeps the projected series consistent with an axis turned by π.
    const auto reverse = [this] {
        for (double& q : z_)
            q = -q;
    };
    if (!Settings.CheckBoxPressureWaveDirection) {
        // Onshore by the given bearing.
        if (std::cos(Ang_onshore) * e + std::sin(Ang_onshore) * nn < 0) {
            a.Ang_p -= kPi;
            if (a.Ang_p < -kPi) a.Ang_p += 2 * kPi;
            reverse();
        }
        a.theta_p = -kPi / 2 - a.Ang_p;
        return a;
    }
    // Onshore where the velocity moves with the gauge's elevation.
    if (failed) {
        a.missing = true;
        return a;
    }
    // eta_ is the gauge elevation about MWL, band-passed with the wave service's pressure limits.
    // This keeps the same wave band in both series.
    eta_.assign(U(nd), 0.0);
    for (int j = 0; j < nd; ++j)
        eta_[U(j)] = x[U(j)] - MWL;
    numerics::BandPassFilter(eta_, nd, Svc.Wave->NhighPres, Svc.Wave->NlowPres);
    // K is the zero-lag cross product of the axis velocity and elevation. A positive K means the
    // velocity along the axis rises with the water level.
    double K = 0;
    for (int j = 0; j < nd; ++j)
        K += z_[U(j)] * eta_[U(j)];
    if (K > 0) {
        a.theta_p = std::atan2(nn, e);
    } else {
        reverse();
        a.theta_p = std::atan2(-nn, -e);
        if (n == 3) {
            a.phi_p += kPi;
            if (a.phi_p > 2 * kPi) a.phi_p -= 2 * kPi;
        }
    }
    // For example, theta_p = 0 gives 1.5π, which wraps to -0.5π.
    a.Ang_p = 1.5 * kPi - a.theta_p;
    if (a.Ang_p > kPi) a.Ang_p -= 2 * kPi;
    return a;
}

// Returns 22 rows: the axis angles, energy ratio, gamma, rms, skewness and kurtosis in rows 0–6,
// then 15 zero-crossing rows from index 7. For example, Urms = 2 and Urms_p = 1.6 give r_erg =
// 0.64 and gamma = √(4 − 2.56)/1.6 = 0.75. Both stay kMissing if either rms is zero. The max(0, …)
// keeps rounding from taking a root of a negative number. It reads z_, so it must run before
// GivenDirectionRows and SpeedPeaks overwrite it.
std::array<double, 22> ContAna::MainFluctRows(const CurrentStats& c, const VelocityAxis& a) {
    const int nd = ND;
    const double deg = 180.0 / kPi;
    const Moments mo = MomentsOf(z_, nd);
    const double Urms_p = std::sqrt(mo.sumD2 / nd);
    double r_erg = kMissing, gamma = kMissing;
    if (c.Urms > 0 && Urms_p > 0) {
        r_erg = Urms_p * Urms_p / (c.Urms * c.Urms);
        gamma = std::sqrt(std::max(0.0, c.Urms * c.Urms - Urms_p * Urms_p)) / Urms_p;
    }
    std::array<double, 15> wr;
    wr.fill(kMissing);
    if (isZeroCross) wr = ZeroCrossRows(WaveVelProcess, mo.mean);
    std::array<double, 22> v{};
    v[0] = a.theta_p * deg;
    v[1] = DimVel == 3 ? a.phi_p * deg : kMissing;
    v[2] = r_erg;
    v[3] = gamma;
    v[4] = Urms_p;
    v[5] = mo.skew;
    v[6] = mo.kurt;
    std::copy(wr.begin(), wr.end(), v.begin() + 7);
    return v;
}

// Overwrites z_ with the velocity along the SpecAng1/SpecAng2 direction. It returns the five
// direction rows, then the 15 zero-crossing rows, using the first direction row as the zero level.
std::array<double, 20> ContAna::GivenDirectionRows() {
    AlongDirection(u_, v_, w_, ND, DimVel, SpecAng1, SpecAng2, z_);
    const std::array<double, 5> first = DirectionRows(z_, ND);
    std::array<double, 15> wr;
    wr.fill(kMissing);
    if (isZeroCross) wr = ZeroCrossRows(Svc.Wave->WaveVelMethod, first[0]);
    std::array<double, 20> v{};
    std::copy(first.begin(), first.end(), v.begin());
    std::copy(wr.begin(), wr.end(), v.begin() + 5);
    return v;
}

// method is taken by value, so setting ZeroLevel here leaves the caller's settings unchanged. An
// explicitly set zero level is kept.
std::array<double, 15> ContAna::ZeroCrossRows(numerics::TWaveProcessing method, double level) {
    if (!method.SetZeroLevel) method.ZeroLevel = level;
    return WaveRows(Svc.Engine->ZeroCrossOnce(z_, ND, DTsec, method));
}

// Overwrites z_ with the speed and gathers threshold peaks over every sample, 0..ND-1.
std::array<double, 4> ContAna::SpeedPeaks() {
    SpeedOf(u_, v_, w_, ND, DimVel, z_);
    const numerics::ThresholdPeaks p = numerics::PeakStatistics(z_, 0, ND - 1, PeakThreshold);
    return {p.Pmean, p.Prms, p.Ps, p.P10};
}

// Appends this burst's velocity columns in a fixed section order: basic, principal-axis,
// given-direction, peak, then waves. index advances once per checked row.
void ContAna::AnalyseVelocity(std::size_t& index, std::span<const double> x, bool failed, double MWL) {
    const int nd = ND, half = nd / 2;
    // One missing sample of a component makes the burst's velocity missing.
    if (!LoadVelocity()) {
        // Lists the same five lists in the same order as the success path below, so a missing
        // burst fills exactly the columns a complete one would.
        for (const CheckList* L : {&CheckListBoxVelocity, &CheckListBoxMainFluctVel,
                                   &CheckListBoxSpecDirectVel, &CheckListBoxPeakVel, &CheckListBoxVelToWave})
            PutMissing(index, *L);
        return;
    }
    const CurrentStats c = CurrentOf(u_, v_, w_, nd, DimVel);
    // One spectrum of the components serves the periods and the waves.
    if (isVelPeriod || isVelToWave) VelocitySpectrum();

    double Tr = kMissing, Tz = kMissing, Tp = kMissing;
    const CheckList& VL = CheckListBoxVelocity;
    if (VL.IsChecked(6) || VL.IsChecked(7)) {
        numerics::SpectralMoments m;
        // Bin j has period nd·DTsec/j. For example, nd = 1024 and DTsec = 0.5 give 512 s at j = 1
        // and 1 s at j = 512. Bin 0, the mean, is left out.
        for (int j = 1; j <= half; ++j)
            m.Add(S_[U(j)], nd * DTsec / j);
        Tr = m.MeanPeriod();
        Tz = m.ZeroCrossingPeriod();
    }
    // The peak period from a smoothed copy: the wave rows use the raw
    // spectrum whether or not the peak period is chosen.
    if (VL.IsChecked(8)) {
        S2_ = S_;
        // The smoothing uses a rectangular window of 5 over the copy, with nd·DTsec as the record
        // length.
        Tp = numerics::SmoothedPeakPeriod(S2_, half, numerics::TSmoothingSpec::ssRect, 5, nd * DTsec);
    }

    const VelocityAxis axis = PrincipalAxis(c, x, failed, MWL);
    const double deg = 180.0 / kPi;
    // Entries follow the 13 rows of CheckListBoxVelocity. Index 9 is the axis bearing in degrees,
    // and indices 10–12 are the covariances.
    const std::array<double, 13> basic = {
        c.Vabs,     c.Vrms,     c.Urms,    2 * c.Urms, c.Vmax,
        c.Umax,     Tr,         Tz,        Tp,         axis.missing ? kMissing : axis.Ang_p * deg,
        c.suv / nd, c.suw / nd, c.svw / nd};
    PutChecked(index, VL, basic);

    if (axis.missing)
        PutMissing(index, CheckListBoxMainFluctVel);
    else if (isMainFluctVel)
        PutChecked(index, CheckListBoxMainFluctVel, MainFluctRows(c, axis));
    if (isSpecDirectVel) PutChecked(index, CheckListBoxSpecDirectVel, GivenDirectionRows());
    if (isPeakCal) PutChecked(index, CheckListBoxPeakVel, SpeedPeaks());

    if (isVelToWave) {
        VelocityWaveBand b;
        b.nd = nd;
        b.DTsec = DTsec;
        b.first = NhighVel;
        b.last = NlowVel;
        b.depth = Depth_vel;
        b.height = hs_vel;
        b.gravity = Svc.Wave->gra;
        b.velUnit = Velfactor;
        std::array<double, 5> v;
        v.fill(kMissing);
        // The depth the gauge gives, when it gives one the theory can take.
        const bool fromGauge = Settings.CheckBoxDepthFromWaveMeter;
        // The depth from the gauge is its mean water level plus the sensor height h_pres.
        if (fromGauge) b.depth = MWL + Svc.Wave->h_pres;
        // A typed depth always runs the theory. A gauge depth is used only when the elevation
        // record loaded and the gauge reports no depth fault; otherwise all five rows stay
        // kMissing.
        if (!fromGauge || (!failed && gaugeDepth_ == unitwave::DepthFault::None))
            v = WaveFromVelocitySpectrum(S_, b);
        PutChecked(index, CheckListBoxVelToWave, v);
    }
}

} // namespace contana
