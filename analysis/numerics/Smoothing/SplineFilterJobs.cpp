/*
 * Carries out the smoothing service's spline, filter, differentiation and regression jobs on a
 * series of NS samples. PlugSplineAndFilters installs BayesSmoothing and FilterWithTrend as method
 * routines and ExecDifferential and ExecRegression as hooks, so the service reaches these jobs
 * through those slots. Settings are read from the method menu's text fields. Refused input returns
 * false, in some cases after one error message through the service's prompter when one is set.
 */
#include "SplineFilterJobs.h"

#include "BayesSpline.h"
#include "Channels.h"
#include "Differential.h"
#include "Errors.h"
#include "FourierFilter.h"
#include "MethodMenu.h"
#include "NumberText.h"
#include "SDFdata.h"
#include "TimeUnits.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace smoothing {

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

void Say(SmoothingService& s, const char* text) {
    if (s.Prompter) s.Prompter->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

// Only the first NS samples are looked at, so callers check NS against d.size() first.
bool AnyMissing(int NS, std::span<const double> d) {
    for (int i = 0; i < NS; ++i)
        if (core::IsMissing(d[U(i)])) return true;
    return false;
}

// Trend order of the trend page (0 .. 65535); raises core::ConversionError
// or core::RangeError.
uint16_t TrendOrder(const methods::MethodSettings& s) {
    const int m = methods::ReadInt(s.EditOrder);
    // The check comes before the cast, so 70000 raises core::RangeError rather than becoming 4464.
    if (m < 0 || m > std::numeric_limits<uint16_t>::max())
        throw core::RangeError("Range check error: order " + s.EditOrder);
    return static_cast<uint16_t>(m);
}

// Runs the spline; shows the text of a failed solve while the dialog runs.
bool RunBayes(SmoothingService& service, numerics::SplineOutput kind, const numerics::BayesSettings& b,
              int NS, std::span<double> d, numerics::BayesResult& r) {
    const bool ok = numerics::Bayes(kind, b, NS, d, r, service.Progress);
    // Sections is stored in LastRun whether or not the solve succeeded; a failure with an empty
    // message returns false without a message.
    service.LastRun.SplineSections = r.Sections;
    if (!ok && !r.Message.empty()) Say(service, r.Message.c_str());
    return ok;
}

// Seconds per sample of the shown file, in single precision as the filter
// limits are computed; 0 for an unknown time unit.
float SecondsPerSample(const core::SDFdata& sdf) {
    // Unit codes above 8 give 0 before TimeUnitAt is consulted; the product is formed in long
    // double and only then rounded to float.
    if (sdf.SampInterUnit > 8) return 0;
    return static_cast<float>(static_cast<long double>(sdf.DT) * core::TimeUnitAt(sdf.SampInterUnit).factor);
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

void PlugSplineAndFilters(SmoothingService& service) {
    service.MethodRoutines[methods::smBayesSpline] = BayesSmoothing;
    service.MethodRoutines[methods::smDigitalFilter] = FilterWithTrend;
    service.ExecDifferential = smoothing::ExecDifferential;
    service.ExecRegression = smoothing::ExecRegression;
}

bool ReadNumDiv(SmoothingService& service, const std::string& text, int& NumDiv) {
    int v = 0;
    try {
        // Text that is not a number is read as 0, so it fails the range check below and gets the
        // same single message.
        v = methods::ReadInt(text);
    } catch (const core::ConversionError&) {
        v = 0;
    }
    if (v < 1 || v > numerics::kMaxSplineIntervals) {
        Say(service, kNumDivError);
        return false;
    }
    NumDiv = v;
    return true;
}

bool ReadBayesSettings(SmoothingService& service, int n, numerics::BayesSettings& b) {
    const methods::MethodSettings& s = service.Methods().Settings;
    const long long K = methods::ReadInt(s.EditK_CalSect);
    // Ndiv counts whole sections of 2K+1 samples: n = 1000 with K = 2 gives 1000 / 5 = 200. It is
    // written before NumDiv is checked, so a refusal leaves b partly filled.
    b.Ndiv = static_cast<int>(n / (2 * K + 1));
    if (!ReadNumDiv(service, s.EditNumDiv, b.NumDiv)) return false;
    // Unlike the NumDiv text, these reads are not caught here; a ConversionError reaches the
    // caller.
    b.SigMax = methods::ReadFloat(s.EditOutlinerBayesSpline);
    b.RepMax = methods::ReadInt(s.EditRep_BS);
    b.MedianMADScale = s.RadioGroupLocationScale != 0;
    return true;
}

bool BayesSmoothing(SmoothingService& service, int NS, std::span<double> d, std::string& report) {
    const methods::MethodSettings& s = service.Methods().Settings;
    // The spline uses the settings already held in service.Params.Bayes, not ones read from the
    // page now.
    const numerics::BayesSettings& b = service.Params.Bayes;
    numerics::BayesResult r;
    if (!RunBayes(service, numerics::SplineOutput::Values, b, NS, d, r)) return false;

    // Section lengths for the report come from a copy updated for NS, so the menu's own settings
    // stay untouched.
    methods::MethodSettings shown = s;
    methods::UpdateSectionLengths(shown, NS);
    const std::string br = "\r\n";
    report += "分割区当たりのデータ数：" + shown.EditLengthCalSect + br + "区間当たりのデータ数：" +
              shown.EditLengthBetweenNodes;
    if (b.RepMax >= 2)
        report += br + "スプラインからの偏差による外れ値の検出" + br + "　有意点：" +
                  core::FormatGeneral(b.SigMax, 5) + br + "　再帰回数：" + s.EditRep_BS + br +
                  "　外れ値検出数：" + std::to_string(r.Noutliers);
    // Error and ABIC are reported only when NS < 4 Ndiv: NS = 1000 with Ndiv = 300 gives 100 <
    // 300, while Ndiv = 200 gives 400. The long long arithmetic keeps 3 Ndiv from overflowing.
    if (static_cast<long long>(NS) - 3LL * b.Ndiv < b.Ndiv)
        report += br + "推定値の標準誤差：" + Fixed(r.RMSmin, 5) + br + "ABIC = " + Fixed(r.ABICmin, 2);
    return true;
}

bool FilterWithTrend(SmoothingService& service, int NS, std::span<double> d, std::string&) {
    if (NS < 0 || U(NS) > d.size()) throw core::RangeError("Range check error (NS)");
    if (AnyMissing(NS, d)) {
        Say(service, kMissingNotAllowed);
        return false;
    }
    methods::MethodMenu& menu = service.Methods();
    const methods::MethodSettings& s = menu.Settings;
    std::vector<double> trend;
    if (s.CheckBoxRemoveTrend) {
        const uint16_t m = TrendOrder(s);
        const bool isOpti = s.RadioGroupTrend == 0;
        // With restoring chosen, the copy handed to CalTrend is subtracted afterwards and kept for
        // adding back; otherwise RemoveTrend works on d directly.
        if (s.CheckBoxRestoreTrend) {
            trend.assign(d.begin(), d.begin() + NS);
            if (!menu.CalTrend(false, m, isOpti, trend, NS)) return false;
            for (int i = 0; i < NS; ++i)
                d[U(i)] -= trend[U(i)];
        } else if (!menu.RemoveTrend(NS, m, isOpti, d)) {
            return false;
        }
    }
    if (!s.CheckBoxLowPass && !s.CheckBoxHighPass) return true;
    const bool ok = numerics::BandPassFilter(d, NS, service.Params.Nhigh, service.Params.Nlow);
    // The trend returns only when the filter succeeded and restoring was chosen.
    if (ok && !trend.empty())
        for (int i = 0; i < NS; ++i)
            d[U(i)] += trend[U(i)];
    return ok;
}

bool ExecDifferential(SmoothingService& service, int NS, std::span<double> d) {
    if (NS < 0 || U(NS) > d.size()) throw core::RangeError("Range check error (NS)");
    methods::MethodMenu& menu = service.Methods();
    const methods::MethodSettings& s = menu.Settings;
    const core::SDFdata& sdf = service.Sdf();
    // Only core::ConversionError is caught; the RangeError of TrendOrder still propagates.
    try {
        switch (s.RadioGroupMethod) {
        case methods::smMovingAverage: {
            // 7 and 8 points both give m = 3; under 3 points there is no slope.
            const int m = (methods::ReadInt(s.EditNumPointsMA) - 1) / 2;
            if (m < 1 || m > std::numeric_limits<int16_t>::max()) return false;
            return numerics::Differential2D(static_cast<int16_t>(m), NS, d, sdf.SamplingInterval);
        }
        case methods::smBayesSpline: {
            numerics::BayesSettings b;
            // Spline settings are read fresh here, with the file's sampling interval and the
            // derivative as output.
            if (!ReadBayesSettings(service, NS, b)) return false;
            b.SamplingInterval = sdf.SamplingInterval;
            numerics::BayesResult r;
            return RunBayes(service, numerics::SplineOutput::Derivative, b, NS, d, r);
        }
        case methods::smDigitalFilter: {
            // SetFilterRange gets the seconds per sample together with Params.Nhigh and Nlow,
            // which the filter call below uses.
            if (!menu.SetFilterRange(SecondsPerSample(sdf), NS, service.Params.Nhigh, service.Params.Nlow))
                return false;
            // A missing marker would spread over every value of the transform.
            if (AnyMissing(NS, d)) {
                Say(service, kMissingNotAllowed);
                return false;
            }
            if (s.CheckBoxRemoveTrend && !menu.RemoveTrend(NS, TrendOrder(s), s.RadioGroupTrend == 0, d))
                return false;
            return numerics::DigitalDifferentialFilter(d, NS, service.Params.Nhigh, service.Params.Nlow,
                                                       sdf.SamplingInterval);
        }
        default:
            return false;
        }
    } catch (const core::ConversionError&) {
        return false;
    }
}

bool ExecRegression(SmoothingService& service) {
    methods::MethodMenu& menu = service.Methods();
    const methods::MethodSettings& s = menu.Settings;
    const int NS = static_cast<int>(service.Sdf().NS);
    const int ich = s.ComboBoxExplanatory;
    // Without a channel list, with an empty file, an explanatory index outside the channels or a y
    // shorter than NS, it returns false without a message.
    if (!service.Channels || NS < 1 || ich < 0 || ich >= service.Channels->NumberOfChannel ||
        service.y.size() < U(NS))
        return false;
    try {
        std::vector<double> x(U(NS), core::MissingValue);
        service.Channels->StoreData(ich, 0, NS - 1, x);
        if (s.CheckBoxSetRangePrediction) {
            const double lo = methods::ReadFloat(s.EditXmin), hi = methods::ReadFloat(s.EditXmax);
            // Values outside [Xmin, Xmax] become missing: lo = 0, hi = 10 drops 12.5 but keeps 10.
            for (double& v : x)
                if (!core::IsMissing(v) && (v < lo || v > hi)) v = core::MissingValue;
        }
        const int m = methods::ReadInt(s.EditOrderPrediction);
        const int r = methods::ReadInt(s.EditStartNo);
        // C has m + 3 zeroed coefficients, so m = 2 gives 5.
        if (m < 0 || m > 1000 || r < 0) return false;
        std::vector<double> C(U(m + 3), 0.0);
        uint8_t order = 0;
        double SS = 0;
        return menu.LeastSquareRegression(x, r, m, NS, true, order, C, service.y, SS);
    } catch (const core::ConversionError&) {
        return false;
    }
}

} // namespace smoothing
