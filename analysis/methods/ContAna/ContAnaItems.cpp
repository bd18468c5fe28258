// One burst's row: the item statistics, the per-burst values and the
// wave-gauge results; the velocity's part is in ContAnaVelocity.cpp.
#include "analysis/methods/ContAna/ContAna.h"

#include "analysis/methods/ContAna/ContAnaDetail.h"
#include "analysis/services/UnitWave/UnitWave.h"
#include "core/Errors.h"
#include "core/RawSample.h"

#include <algorithm>

namespace contana {

using detail::kMissing;
using detail::Missing;
using detail::U;

void ContAna::Put(std::size_t& index, double value) {
    if (index >= dstat.size()) throw core::RangeError("Range check error: statistics table");
    // Values beyond the 32-bit float range are no results either.
    dstat[index++] = !(std::fabs(value) < core::MissingValueLimit) ? static_cast<float>(kMissing)
                                                                   : static_cast<float>(value);
}

std::array<float, kItemRows> ContAna::ComputeItemStatistics(int item) {
    std::array<float, kItemRows> r;
    r.fill(static_cast<float>(kMissing));
    const float a = ItemA(item), b = ItemB(item);
    work_.assign(U(ND), kMissing);
    long n = 0;
    double sum = 0, sq = 0, mn = kMissing, mx = -kMissing;
    for (int j = 0; j < ND; ++j) {
        const int16_t raw = RawAt(item, j);
        if (raw == core::ErrCode) continue;
        const double x = static_cast<double>(static_cast<long double>(raw) * a + static_cast<long double>(b));
        work_[U(j)] = x;
        ++n;
        sum += x;
        sq += x * x;
        mn = std::min(mn, x);
        mx = std::max(mx, x);
    }
    double mean = kMissing;
    if (n > 0) {
        mean = sum / static_cast<double>(n);
        r[0] = static_cast<float>(mean);
        r[1] = static_cast<float>(mx);
        r[2] = static_cast<float>(mn);
    }
    if (n >= 2) {
        const double v = (sq - static_cast<double>(n) * mean * mean) / static_cast<double>(n - 1);
        r[3] = static_cast<float>(v > 0 ? std::sqrt(v) : 0.0);
    }
    if (CheckListBoxItem.AnyIn(item * kItemRows + 4, item * kItemRows + 9)) {
        numerics::TWaveProcessing method = WaveItemProcess;
        if (!method.SetZeroLevel) method.ZeroLevel = mean;
        const numerics::TWaveStat ws = Svc.Engine->ZeroCrossOnce(work_, ND, DTsec, method).Stat;
        auto f = [](double x) { return Missing(x) ? static_cast<float>(kMissing) : static_cast<float>(x); };
        r[4] = f(ws[numerics::wcMean].pp);
        r[5] = f(ws[numerics::wcMean].T);
        r[6] = f(ws[numerics::wcThird].pp);
        r[7] = f(ws[numerics::wcThird].T);
        r[8] = f(ws[numerics::wcMax].pp);
        r[9] = f(ws[numerics::wcMax].T);
    }
    return r;
}

void ContAna::AnalyseBurst(std::size_t& index) {
    const core::SDFdata& d = *Svc.Sdf;
    for (int i = 0; i < NumberOfChannels; ++i) {
        const int row0 = i * kItemRows;
        if (!CheckListBoxItem.AnyIn(row0, row0 + kItemRows - 1)) continue;
        const std::array<float, kItemRows> st = ComputeItemStatistics(i);
        for (int r = 0; r < kItemRows; ++r)
            if (CheckListBoxItem.IsChecked(row0 + r)) Put(index, st[U(r)]);
    }
    for (int i = 0; i < Nch2; ++i) {
        if (!CheckListBoxItem.IsChecked(NumberOfChannels * kItemRows + i)) continue;
        const std::size_t c = U(d.Nch + i);
        Put(index, core::PhysicalValue(d.DataInt2[U(i)], d.A[c], d.B[c]));
    }
    std::vector<double> x;
    bool failed = false;
    double MWL = 0;
    gaugeDepth_ = unitwave::DepthFault::None;
    if (isPresUsed) {
        x.assign(U(ND), 0.0);
        // A record with a missing sample does not load: its results are
        // missing rather than computed from a padded record.
        failed = !Svc.Wave->LoadData(x, MWL);
        // No water above the sensor, or too little for the theory: a setting
        // or the record is wrong, which the run says once at its end (a gap
        // is expected and is not told). The gauge's direction alone needs no
        // depth.
        gaugeDepth_ = Svc.Wave->LastDepth;
        const bool depthUsed = (isPresToWave && CheckListBoxPresToWave.Any()) ||
                               (isVelToWave && Settings.CheckBoxDepthFromWaveMeter);
        if (gaugeDepth_ == unitwave::DepthFault::MeanPressure)
            ++DryBursts;
        else if (gaugeDepth_ == unitwave::DepthFault::Shallow && depthUsed)
            ++ShallowBursts;
    }
    if (isVelocity) AnalyseVelocity(index, x, failed, MWL);
    if (isPresToWave) AnalyseWaveGauge(index, x, failed, MWL);
}

void ContAna::AnalyseWaveGauge(std::size_t& index, std::span<const double> x, bool failed, double MWL) {
    // The gauge may serve only the direction of the velocity.
    if (!CheckListBoxPresToWave.Any()) return;
    unitwave::WaveAnalysis& w = *Svc.Wave;
    // At a depth the theory cannot take, a surface gauge still gives its
    // record's waves, without the depth and the velocities; a pressure
    // gauge gives none.
    const bool sound = gaugeDepth_ == unitwave::DepthFault::None;
    if (failed || (!sound && unitwave::ElevationNeedsDepth(w.isPres))) {
        PutMissing(index, CheckListBoxPresToWave);
        return;
    }
    const double dmean = MWL + w.h_pres;
    std::vector<double> dd(U(ND)), uu(U(ND));
    unitwave::WaveStats s;
    w.AnaWaveMotion(MWL, dmean, x, dd, uu, s, sound);
    const std::array<double, 30> v = {sound ? dmean : kMissing,
                                      s.Hrms,
                                      s.Hs,
                                      s.Tav,
                                      s.Tz,
                                      s.Te,
                                      s.Tp,
                                      unitwave::WaveCount(s),
                                      s.Hmean,
                                      s.Tmean,
                                      s.H3,
                                      s.T3,
                                      s.H10,
                                      s.T10,
                                      s.Hmax,
                                      s.Tmax,
                                      s.Ubrms,
                                      s.Ubm,
                                      s.Us,
                                      s.Upp3,
                                      s.Upp3_c,
                                      s.Uppmax,
                                      s.Uppmax_c,
                                      s.Vmax,
                                      s.Vmin,
                                      s.Tu_max,
                                      s.Tu_pp_max,
                                      s.Tu_zp_max,
                                      Missing(s.st_Hmax) ? kMissing : s.st_Hmax + STsec,
                                      Missing(s.st_Umax) ? kMissing : s.st_Umax + STsec};
    PutChecked(index, CheckListBoxPresToWave, v);
}

} // namespace contana
