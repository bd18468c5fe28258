/*
 * Runs one job on a shown channel: smoothing, trend, derivative, regression or anomaly score.
 * RunJob first copies the channel into x and y through DataStore, then dispatches on the job and
 * works on y in place. Finally it sets the result's scale A and B. For smoothing,
 * SetSmoothingParameters must run before ExecSmoothing, because the range check reads Params.Range
 * filled there. LastFailure and LastReport carry the outcome of the last smoothing run, and RunJob
 * uses them to decide which message to show.
 */
#include "analysis/services/Smoothing/SmoothingService.h"

#include "analysis/services/Smoothing/SplineFilterJobs.h"
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace smoothing {

// ExecSmoothing indexes this array with the method number, so its order follows the method values.
const std::array<const char*, 6> kMethodCaptions{
    "ラグランジュ補間",   "移動平均",       "修正ベイズ型スプライン回帰",
    "デジタルフィルター", "固定区間平滑化", "非ガウス型状態空間モデル"};

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// Counts the missing values among the first NS entries; d must hold at least NS values.
int CountMissing(int NS, std::span<const double> d) {
    int m = 0;
    for (int i = 0; i < NS; ++i)
        if (core::IsMissing(d[U(i)])) ++m;
    return m;
}

} // namespace

SmoothingService::SmoothingService(core::SDFdata& sdf, methods::MethodMenu* methods)
    : sdf_(sdf), methods_(methods) {}

// Every settings read goes through here and throws when no method menu was given to the
// constructor.
methods::MethodMenu& SmoothingService::Methods() {
    if (!methods_) throw core::Error("The method settings are not available.");
    return *methods_;
}

// Without a prompter the message is dropped, and only the return values report the failure.
void SmoothingService::Error(const char* text) {
    if (Prompter) Prompter->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

bool SmoothingService::ReadRangeSettings() {
    const methods::MethodSettings& s = Methods().Settings;
    RangeSettings& r = Params.Range;
    r.Kind = static_cast<RangeCheck>(s.Range.Kind);
    // The Limits kind needs Upper >= Lower; for example, a lower limit of 5 with an upper limit of
    // 2 is refused. The other kinds read no limits.
    if (r.Kind == RangeCheck::Limits) {
        r.Lower = s.Range.Lower.Value();
        r.Upper = s.Range.Upper.Value();
        if (r.Upper < r.Lower) {
            Error(kRangeSettingError);
            return false;
        }
    } else if (r.Kind == RangeCheck::Score) {
        r.ScoreMax = s.Range.ScoreThreshold.Value();
    }
    return true;
}

bool SmoothingService::ReadNonGaussianSettings() {
    const methods::MethodSettings& s = Methods().Settings;
    numerics::NonGaussianSettings& g = Params.NonGaussian;
    // Ks, Delta2 and Bv start at zero on each call, so a noise kind that does not set them passes
    // zero. K counts points, one more than the intervals: 100 intervals give K = 101.
    g.Ks = g.Delta2 = g.Bv = 0;
    g.K = s.NonGaussian.Intervals.Value() + 1;
    switch (s.NonGaussian.SystemNoiseKind) {
    case methods::sysNormal:
        g.SystemNoise = 0;
        g.Tau2 = s.NonGaussian.SystemParm2.Value();
        break;
    case methods::sysCauchy:
        g.SystemNoise = 1;
        g.Tau2 = s.NonGaussian.SystemParm2.Value();
        // Cauchy noise fixes the shape Bv at 1; only Pearson reads it from the settings.
        g.Bv = 1;
        break;
    case methods::sysPearson:
        g.SystemNoise = 2;
        g.Tau2 = s.NonGaussian.SystemParm2.Value();
        g.Bv = s.NonGaussian.SystemParm3.Value();
        break;
    default:
        g.SystemNoise = static_cast<uint8_t>(s.NonGaussian.SystemNoiseKind); // refused by the smoother
        break;
    }
    if (g.Tau2 <= 0) {
        Error("システムノイズの分散が非正値です。\n正の値に設定して下さい。");
        return false;
    }
    switch (s.NonGaussian.ObservationNoiseKind) {
    case methods::obsNormal:
        g.ObservationNoise = 0;
        g.Sig2 = s.NonGaussian.ObservationParm[2].Value();
        break;
    case methods::obsPearson:
        g.ObservationNoise = 1; // the dialog shows the Pearson scale and shape in fields 6 and 7
        g.Sig2 = s.NonGaussian.ObservationParm[6].Value();
        g.Bw = s.NonGaussian.ObservationParm[7].Value();
        break;
    case methods::obsDoubleExponential:
        g.ObservationNoise = 2;
        break;
    case methods::obsMixture:
        g.ObservationNoise = 3;
        g.Sig2 = s.NonGaussian.ObservationParm[2].Value();
        g.Bw = s.NonGaussian.ObservationParm[3].Value();
        g.Ks = s.NonGaussian.ObservationParm[4].Value();
        g.Delta2 = s.NonGaussian.ObservationParm[5].Value();
        break;
    default:
        g.ObservationNoise =
            static_cast<uint8_t>(s.NonGaussian.ObservationNoiseKind); // refused by the smoother
        break;
    }
    // The double exponential kind (code 2) reads no variance, so the positive-variance check is
    // not applied to it.
    if (g.Sig2 <= 0 && g.ObservationNoise != 2) {
        Error("観測ノイズの分散が非正値です。\n正の値に設定して下さい。");
        return false;
    }
    return true;
}

bool SmoothingService::ReadSettings(int n) {
    const methods::MethodSettings& s = Methods().Settings;
    switch (s.Method) {
    case methods::smMovingAverage:
        return ReadRangeSettings();
    case methods::smBayesSpline: {
        if (!ReadRangeSettings()) return false;
        return ReadBayesSettings(*this, n, Params.Bayes);
    }
    case methods::smDigitalFilter: {
        // Only the time units up to index 8 are accepted. DT is converted to seconds in long
        // double and then narrowed to float before the filter range is derived.
        if (sdf_.SampInterUnit > 8) return false;
        const float DTsec = static_cast<float>(static_cast<long double>(sdf_.DT) *
                                               core::TimeUnitAt(sdf_.SampInterUnit).factor);
        return Methods().SetFilterRange(DTsec, n, Params.Nhigh, Params.Nlow);
    }
    case methods::smFixedInterval: {
        if (!ReadRangeSettings()) return false;
        numerics::FixedIntervalSettings& f = Params.FixedInterval;
        f.m = s.FixedInterval.AROrder.Value();
        f.SystemNoiseFromFit = s.FixedInterval.SystemNoiseFromFit;
        // Tau2 and R are read only when they are not estimated, so an unparsable field is ignored
        // while estimation is on.
        if (!f.SystemNoiseFromFit) f.Tau2 = s.FixedInterval.Tau2.Value();
        f.EstimateR = s.FixedInterval.EstimateObservationNoise;
        if (!f.EstimateR) f.R = s.FixedInterval.ObservationNoiseVar.Value();
        return true;
    }
    case methods::smNonGaussian:
        if (!ReadRangeSettings()) return false;
        return ReadNonGaussianSettings();
    default:
        return true; // interpolation reads its settings when it runs
    }
}

// ND is set before anything else is read. A ConversionError from any settings field becomes a
// Settings failure; other exceptions propagate to the caller.
bool SmoothingService::SetSmoothingParameters(int n) {
    ND = n;
    LastFailure = Failure::None;
    bool ok = false;
    try {
        ok = ReadSettings(n);
    } catch (const core::ConversionError&) {
        ok = false;
    }
    if (!ok) LastFailure = Failure::Settings;
    return ok;
}

bool SmoothingService::ExecOutlier(int n, std::span<const double> d, std::span<double> score) {
    const methods::MethodSettings& s = Methods().Settings;
    numerics::OutlierSettings o;
    o.Method = s.Anomaly.Method;
    // Only the parameters of the chosen outlier method are read, so the fields of other methods
    // may hold anything.
    if (o.Method == numerics::omAdaptiveZScore) o.Zmax = s.Anomaly.Zmax.Value();
    if (o.Method == numerics::omChangeFinder) {
        o.DiscountingRate = s.Anomaly.DiscountingRate.Value();
        o.ARdim = s.Anomaly.ARdim.Value();
    }
    return numerics::ExecOutlier(o, n, d, score);
}

uint8_t SmoothingService::Lagrange(int NS, std::span<double> d) {
    const methods::MethodSettings& s = Methods().Settings;
    numerics::LagrangeSettings l;
    l.N = s.Lagrange.Order.Value();
    l.MaxInterpolate = s.Lagrange.MaxInterpolate.Value();
    l.MaxExtrapolate = s.Lagrange.MaxExtrapolate.Value();
    return numerics::Lagrange(l, NS, d, Progress);
}

bool SmoothingService::MovingAverage(int NS, std::span<double> d) {
    const methods::MethodSettings& s = Methods().Settings;
    numerics::MovingAverageSettings m;
    m.Kind = s.MovingAverage.Kind;
    m.NumPoints = s.MovingAverage.NumPoints.Value();
    m.Repeat = s.MovingAverage.Repeat.Value();
    if (m.Kind == numerics::maPMA || m.Kind == numerics::maPMA2)
        m.PolynomialDim = s.MovingAverage.PolynomialDim.Value();
    if (m.Kind == numerics::maPMA2) m.Tau1 = s.MovingAverage.Tau1.Value();
    m.MACond = s.MovingAverage.Cond;
    if (m.MACond) m.MAPercent = s.MovingAverage.Percent.Value();
    m.LagrangeAfter = s.MovingAverage.LagrangeAfter;
    if (m.LagrangeAfter) {
        m.Lagrange.N = s.Lagrange.Order.Value();
        m.Lagrange.MaxInterpolate = s.Lagrange.MaxInterpolate.Value();
        m.Lagrange.MaxExtrapolate = s.Lagrange.MaxExtrapolate.Value();
    }
    return numerics::MovingAverage(m, NS, d);
}

// R returns how many values were set missing. Limits removes values outside [Lower, Upper]. Score
// removes values whose score is at or above ScoreMax, so with ScoreMax 3 a score of 3 is removed.
// Values already missing, and values whose score is missing, are left as they are.
bool SmoothingService::RangeStep(int NS, std::span<double> d, int& R) {
    R = 0;
    const RangeSettings& range = Params.Range;
    if (range.Kind == RangeCheck::Limits) {
        for (int i = 0; i < NS; ++i) {
            double& v = d[U(i)];
            if (!core::IsMissing(v) && (v < range.Lower || v > range.Upper)) {
                v = core::MissingValue;
                ++R;
            }
        }
    } else if (range.Kind == RangeCheck::Score) {
        std::vector<double> score(U(NS));
        // This is the only path that returns false: when the outlier scoring itself fails.
        if (!ExecOutlier(NS, d, score)) return false;
        for (int i = 0; i < NS; ++i) {
            double& v = d[U(i)];
            if (!core::IsMissing(v) && !core::IsMissing(score[U(i)]) && score[U(i)] >= range.ScoreMax) {
                v = core::MissingValue;
                ++R;
            }
        }
    }
    return true;
}

bool SmoothingService::ExecSmoothing(int NS, std::span<double> d) {
    if (NS < 0 || U(NS) > d.size()) throw core::RangeError("Range check error (NS)");
    LastFailure = Failure::None;
    LastReport.clear();
    const int method = Methods().Settings.Method;
    // M0 is counted before the range step, so the report shows the file's own missing values apart
    // from the outliers R and from what remains unfilled afterwards.
    const int M0 = CountMissing(NS, d);
    int R = 0;
    std::string block;
    bool ok = false;
    try {
        // Only these four methods remove out-of-range values first; interpolation and the digital
        // filter see the data as it is.
        const bool ranged = method == methods::smMovingAverage || method == methods::smBayesSpline ||
                            method == methods::smFixedInterval || method == methods::smNonGaussian;
        if (ranged && !RangeStep(NS, d, R)) {
            Error(kScoreError);
            LastFailure = Failure::RangeStep;
            return false;
        }
        switch (method) {
        case methods::smLagrange: {
            const uint8_t code = Lagrange(NS, d);
            // Having nothing to fill gives only a warning. RunJob checks NothingToFill so that it
            // adds no error message on top of it.
            if (code == numerics::lgNothingToFill) {
                if (Prompter) Prompter->MessageDlg(kNothingToFill, core::MsgType::Warning, core::Buttons::Ok);
                LastFailure = Failure::NothingToFill;
                return false;
            }
            if (code != numerics::lgDone) {
                LastFailure = Failure::CannotInterpolate;
                return false;
            }
            ok = true;
            break;
        }
        case methods::smMovingAverage:
            ok = MovingAverage(NS, d);
            if (!ok) LastFailure = Failure::Settings;
            break;
        default:
            // Methods without a built-in branch go through MethodRoutines, indexed by method
            // number. An index outside the table, or an empty entry, counts as NotAvailable.
            if (method < 0 || method >= static_cast<int>(MethodRoutines.size()) ||
                !MethodRoutines[U(method)]) {
                LastFailure = Failure::NotAvailable;
                return false;
            }
            ok = MethodRoutines[U(method)](*this, NS, d, block);
            if (!ok) LastFailure = Failure::MethodFailed;
            break;
        }
    } catch (const core::ConversionError&) {
        LastFailure = Failure::Settings;
        return false;
    }
    // The digital filter gets no report. Any other success reports the totals, followed by the
    // block text the method routine filled in.
    if (ok && method != methods::smDigitalFilter) {
        const std::string br = "\r\n";
        LastReport = std::string(kMethodCaptions[U(method)]) + br + "データ総数：" + std::to_string(NS) +
                     "　欠測数：" + std::to_string(M0) + "　外れ値の個数：" + std::to_string(R) +
                     "　未補完データ数:" + std::to_string(CountMissing(NS, d)) + br + block;
        if (OnScreen() && ShowMemo) ShowMemo(kReportCaption, "", LastReport, "");
    }
    return ok;
}

void SmoothingService::DataStore(int ich) {
    // A negative sample count is clamped to 0. y starts all missing, so samples that StoreData
    // leaves unfilled stay missing. Ne takes the count that StoreData returns.
    const int NS = std::max(0, static_cast<int>(sdf_.NS));
    x.assign(U(NS), 0.0);
    y.assign(U(NS), core::MissingValue);
    ND = NS;
    Ne = NS > 0 && Shown ? static_cast<int>(Shown->StoreData(ich, 0, NS - 1, y)) : 0;
    for (int i = 0; i < NS; ++i)
        x[U(i)] = i * sdf_.SamplingInterval;
}

JobResult SmoothingService::RunJob(TSmoothORDiff job, int ich) {
    JobResult res;
    isProcess = job;
    isCancel = false;
    // Returns res as it was built, before any ok flag is set, when no data is shown or the channel
    // index is outside the shown channels.
    if (!Shown || ich < 0 || ich >= Shown->ChannelCount()) return res;
    DataStore(ich);
    const velmora::ShownChannel& ch = Shown->Channel(ich);
    bool ok = false;
    switch (job) {
    case prSmoothing:
        if (SetSmoothingParameters(ND)) ok = ExecSmoothing(ND, y);
        res.Name = ch.Item + Methods().DefaultSmoothedItemSub();
        res.Unit = ch.Scale;
        break;
    case prTrend:
        res.Name = ch.Item + "(trend)";
        res.Unit = ch.Scale;
        // A trend needs at least two observed values, and the order must fit in 16 bits. A
        // negative or larger order leaves ok false.
        if (Ne >= 2) {
            try {
                const int m = Methods().Settings.Trend.Order.Value();
                if (m >= 0 && m <= std::numeric_limits<uint16_t>::max())
                    ok = Methods().CalTrend(true, static_cast<uint16_t>(m),
                                            Methods().Settings.Trend.Rule == methods::orMinimumAIC, y, ND);
            } catch (const core::ConversionError&) {
                ok = false;
            }
        } else {
            Error(kNoObservedData);
        }
        break;
    case prDifferential:
        res.Name = "(d/dt)" + ch.Item;
        res.Unit = DerivativeUnit(ch.Scale, sdf_.TimeScale);
        ok = ExecDifferential && ExecDifferential(*this, ND, y);
        break;
    case prRegression:
        res.Name = ch.Item + "(Predicted)";
        res.Unit = ch.Scale;
        ok = ExecRegression && ExecRegression(*this);
        break;
    case prOutlier: {
        res.Name = "Anomaly_" + ch.Item;
        std::vector<double> score(U(ND));
        try {
            ok = ExecOutlier(ND, y, score);
        } catch (const core::ConversionError&) {
            ok = false;
        }
        // The anomaly job returns the scores themselves in place of the channel's values.
        if (ok) y = std::move(score);
        break;
    }
    }
    if (!ok) {
        // Nothing to fill was said already, and it is no calculation error.
        if (!(job == prSmoothing && LastFailure == Failure::NothingToFill)) Error(kFatalError);
        return res;
    }
    double A = 1, B = 0;
    // The result's own range gives A and B. Smoothing and trend then replace them with the
    // channel's A and B.
    if (!ScaleOfResult(y, A, B)) {
        Error(kNoValidResult);
        return res;
    }
    if (job == prSmoothing || job == prTrend) {
        A = static_cast<double>(ch.A);
        B = static_cast<double>(ch.B);
    }
    res.A = A;
    res.B = B;
    res.ok = true;
    return res;
}

// Keeps the unit's first 9 code points, skipping UTF-8 continuation bytes so that no character is
// cut, and turns each "sec" in the time scale into "s". For example, "m" with "msec" gives "m/ms".
std::string DerivativeUnit(const std::string& unit, const std::string& timeScale) {
    // first 9 characters (UTF-8 code points)
    std::size_t pos = 0;
    for (int c = 0; c < 9 && pos < unit.size(); ++c) {
        ++pos;
        while (pos < unit.size() && (static_cast<unsigned char>(unit[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    std::string t = timeScale;
    // After a replacement the search restarts one byte past the new "s", since the text has become
    // shorter.
    for (std::size_t at = t.find("sec"); at != std::string::npos; at = t.find("sec", at + 1))
        t.replace(at, 3, "s");
    return unit.substr(0, pos) + "/" + t;
}

// Missing and non-finite values are skipped. A spreads the range over 60000 steps and B is its
// midpoint: for lo = -10 and hi = 50, A = 60/60000 = 0.001 and B = 20. A constant result gets A =
// 1, and no valid value returns false.
bool ScaleOfResult(std::span<const double> y, double& A, double& B) {
    bool any = false;
    double lo = 0, hi = 0;
    for (double v : y) {
        if (core::IsMissing(v) || !std::isfinite(v)) continue;
        if (!any || v < lo) lo = v;
        if (!any || v > hi) hi = v;
        any = true;
    }
    if (!any) return false;
    A = hi > lo ? (hi - lo) / 60000.0 : 1.0;
    B = (hi + lo) / 2;
    return true;
}

} // namespace smoothing
