/*
 * Plugs the spline, filter, derivative and prediction routines into a SmoothingService and
 * implements them on the live method settings. PlugSplineAndFilters fills the spline and filter
 * slots of MethodRoutines and the two job hooks, and the service later calls them on its series in
 * place. Both spline paths go through RunBayes, which records the section count in LastRun and
 * shows a failed solve's text only while a Prompter is set. The filter and its derivative refuse
 * series with missing values and use the band indices held in Params.Nhigh and Params.Nlow.
 */
#include "analysis/services/Smoothing/SplineFilterJobs.h"

#include "analysis/numerics/BayesSpline.h"
#include "analysis/numerics/Differential.h"
#include "analysis/numerics/FourierFilter.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace smoothing {

namespace {

// Turns a loop index into a span index; callers pass only non-negative values below the span's
// size.
std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// With no Prompter, as when another window calls the service, the message is dropped and only the
// false return remains.
void Say(SmoothingService& s, const char* text) {
    if (s.Prompter) s.Prompter->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

// Looks at the first NS values only, so values past NS in a longer span never block a method.
bool AnyMissing(int NS, std::span<const double> d) {
    for (int i = 0; i < NS; ++i)
        if (core::IsMissing(d[U(i)])) return true;
    return false;
}

// Runs the spline; shows the text of a failed solve while the dialog runs.
bool RunBayes(SmoothingService& service, numerics::SplineOutput kind, const numerics::BayesSettings& b,
              int NS, std::span<double> d, numerics::BayesResult& r) {
    const bool ok = numerics::Bayes(kind, b, NS, d, r, service.Progress);
    // Stored before the result is checked, so LastRun shows the sections of a failed solve too.
    service.LastRun.SplineSections = r.Sections;
    if (!ok && !r.Message.empty()) Say(service, r.Message.c_str());
    return ok;
}

// Seconds per sample of the shown file, in single precision as the filter
// limits are computed; 0 for an unknown time unit.
float SecondsPerSample(const core::SDFdata& sdf) {
    if (sdf.SampInterUnit > 8) return 0;
    // The product is formed in long double and narrowed only at the end, so the rounding to float
    // happens once.
    return static_cast<float>(static_cast<long double>(sdf.DT) * core::TimeUnitAt(sdf.SampInterUnit).factor);
}

// Prints v with exactly decimals digits after the point, e.g. Fixed(0.123456, 5) gives "0.12346".
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

void PlugSplineAndFilters(SmoothingService& service) {
    // Each assignment replaces whatever routine the slot held before, so the last plugging call
    // wins.
    service.MethodRoutines[methods::smBayesSpline] = BayesSmoothing;
    service.MethodRoutines[methods::smDigitalFilter] = FilterWithTrend;
    service.ExecDifferential = smoothing::ExecDifferential;
    service.ExecRegression = smoothing::ExecRegression;
}

bool ReadNumDiv(SmoothingService& service, const methods::IntSetting& setting, int& NumDiv) {
    // A setting that is no number reads as 0 and is refused like an out-of-range count; NumDiv
    // keeps its old value on failure.
    const int v = setting.ValueOr(0);
    if (v < 1 || v > numerics::kMaxSplineIntervals) {
        Say(service, kNumDivError);
        return false;
    }
    NumDiv = v;
    return true;
}

bool ReadBayesSettings(SmoothingService& service, int n, numerics::BayesSettings& b) {
    const methods::MethodSettings& s = service.Methods().Settings;
    const long long K = s.Spline.Sections.Value();
    // Integer division by 2K+1, which is odd and so never zero: n = 100 and K = 2 give Ndiv = 20.
    b.Ndiv = static_cast<int>(n / (2 * K + 1));
    if (!ReadNumDiv(service, s.Spline.Intervals, b.NumDiv)) return false;
    b.SigMax = s.Spline.OutlierLimit.Value();
    b.RepMax = s.Spline.Fits.Value();
    // Any scale other than root mean square selects the median and MAD scale.
    b.MedianMADScale = s.Spline.Scale != methods::rsRootMeanSquare;
    return true;
}

bool BayesSmoothing(SmoothingService& service, int NS, std::span<double> d, std::string& report) {
    const methods::MethodSettings& s = service.Methods().Settings;
    const numerics::BayesSettings& b = service.Params.Bayes;
    numerics::BayesResult r;
    // The solve uses the settings stored by SetSmoothingParameters, while the report lines below
    // read the live settings.
    if (!RunBayes(service, numerics::SplineOutput::Values, b, NS, d, r)) return false;

    // A copy, so filling in the section lengths for NS leaves the live settings unchanged.
    methods::MethodSettings shown = s;
    methods::UpdateSectionLengths(shown, NS);
    const std::string br = "\r\n";
    report += "分割区当たりのデータ数：" + methods::SamplesPerSectionText(shown.Spline) + br +
              "区間当たりのデータ数：" + methods::SamplesPerIntervalText(shown.Spline);
    // The outlier block appears only when the spline is refitted at least twice.
    if (b.RepMax >= 2)
        report += br + "スプラインからの偏差による外れ値の検出" + br + "　有意点：" +
                  core::FormatGeneral(b.SigMax, 5) + br + "　再帰回数：" + s.Spline.Fits.Text() + br +
                  "　外れ値検出数：" + std::to_string(r.Noutliers);
    // True when NS < 4·Ndiv, worked in long long: NS = 100 with Ndiv = 30 gives 10 < 30 and adds
    // the error lines, while Ndiv = 20 gives 40 < 20 and leaves them out.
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
    if (s.Filter.RemoveTrend) {
        const uint16_t m = methods::TrendOrder(s.Trend);
        const bool isOpti = s.Trend.Rule == methods::orMinimumAIC;
        if (s.Filter.RestoreTrend) {
            // The trend is fitted on a copy so it can be added back after the band-pass; without
            // RestoreTrend it is removed in place and stays removed.
            trend.assign(d.begin(), d.begin() + NS);
            if (!menu.CalTrend(false, m, isOpti, trend, NS)) return false;
            for (int i = 0; i < NS; ++i)
                d[U(i)] -= trend[U(i)];
        } else if (!menu.RemoveTrend(NS, m, isOpti, d)) {
            return false;
        }
    }
    // With neither pass band chosen, the trend step is the whole result.
    if (!s.Filter.LowPass && !s.Filter.HighPass) return true;
    const bool ok = numerics::BandPassFilter(d, NS, service.Params.Nhigh, service.Params.Nlow);
    // The trend is added back only after a successful filter; on failure d is left detrended and
    // partly filtered.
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
    try {
        // The derivative follows the smoothing method chosen in the settings; other methods
        // produce no derivative.
        switch (s.Method) {
        case methods::smMovingAverage: {
            // 7 and 8 points both give m = 3; under 3 points there is no slope.
            const int m = (s.MovingAverage.NumPoints.Value() - 1) / 2;
            if (m < 1 || m > std::numeric_limits<int16_t>::max()) return false;
            return numerics::Differential2D(static_cast<int16_t>(m), NS, d, sdf.SamplingInterval);
        }
        case methods::smBayesSpline: {
            // Built from the live settings rather than Params.Bayes, with the sampling interval so
            // the spline returns a slope per unit time.
            numerics::BayesSettings b;
            if (!ReadBayesSettings(service, NS, b)) return false;
            b.SamplingInterval = sdf.SamplingInterval;
            numerics::BayesResult r;
            return RunBayes(service, numerics::SplineOutput::Derivative, b, NS, d, r);
        }
        case methods::smDigitalFilter: {
            // Recomputes the band indices for this NS and overwrites Params.Nhigh and Params.Nlow
            // stored for smoothing.
            if (!menu.SetFilterRange(SecondsPerSample(sdf), NS, service.Params.Nhigh, service.Params.Nlow))
                return false;
            // A missing marker would spread over every value of the transform.
            if (AnyMissing(NS, d)) {
                Say(service, kMissingNotAllowed);
                return false;
            }
            // The trend removed here is not restored, so the result is the derivative of the
            // detrended series.
            if (s.Filter.RemoveTrend &&
                !menu.RemoveTrend(NS, methods::TrendOrder(s.Trend), s.Trend.Rule == methods::orMinimumAIC, d))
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

// Loads the explanatory channel over the whole burst, masks values outside the chosen range and
// fits a lagged least-squares model whose prediction replaces service.y.
bool ExecRegression(SmoothingService& service) {
    methods::MethodMenu& menu = service.Methods();
    const methods::MethodSettings& s = menu.Settings;
    const int NS = static_cast<int>(service.Sdf().NS);
    const int ich = s.Prediction.Explanatory;
    if (!service.Shown || NS < 1 || ich < 0 || ich >= service.Shown->ChannelCount() ||
        service.y.size() < U(NS))
        return false;
    try {
        // Starts as all missing, so any sample StoreData does not fill stays missing.
        std::vector<double> x(U(NS), core::MissingValue);
        service.Shown->StoreData(ich, 0, NS - 1, x);
        if (s.Prediction.LimitRange) {
            const double lo = s.Prediction.Xmin.Value(), hi = s.Prediction.Xmax.Value();
            for (double& v : x)
                if (!core::IsMissing(v) && (v < lo || v > hi)) v = core::MissingValue;
        }
        const int m = s.Prediction.Order.Value();
        const int r = s.Prediction.StartNo.Value();
        // Bounds the order before it sizes C, which holds m + 3 coefficients.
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
