/*
 * Backs the analysis method dialog and the regressions it starts. Free functions derive from
 * MethodSettings what the dialog shows: visible groups, help topics, labels, and noise parameter
 * fields with their defaults. MethodMenu edits its Settings for the smoothing or differentiation
 * menus, validates them, and loads or saves the non-Gaussian parameters through an INI file. The
 * trend and prediction routines fit with lsq::RegressionWithAIC and write into the caller's arrays
 * only after the fit succeeds. Messages go through prompter_, or through ShowMemo and
 * SetApplicationTitle when those are set.
 */
#include "analysis/services/model/MethodMenu.h"

#include "analysis/services/model/LeastSquares.h"
#include "core/IniFile.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <vector>

namespace methods {

// ---------------------------------------------------------------- views

SmoothingView ViewOfSmoothing(const MethodSettings& s) {
    SmoothingView v;
    const int method = s.Method;
    v.innerPage = method;
    // Only these four methods host the range choice; for any other method the range fields keep
    // SmoothingView's defaults.
    if (method == smMovingAverage || method == smBayesSpline || method == smFixedInterval ||
        method == smNonGaussian) {
        v.rangeHost = method;
        v.rangeGroupVisible = s.Range.Kind == rgLimits;
        v.thresholdVisible = s.Range.Kind == rgScore;
        v.anomalyTabVisible = s.Range.Kind == rgScore;
    }
    v.trendTabVisible = method == smDigitalFilter && s.Filter.RemoveTrend;
    // Unlike the trend tab, the restore option follows RemoveTrend for every method.
    v.restoreTrendVisible = s.Filter.RemoveTrend;
    v.maCondGroupVisible = s.MovingAverage.Kind != maSG;
    v.polynomialDimVisible = s.MovingAverage.Kind == maPMA || s.MovingAverage.Kind == maPMA2;
    v.tau1Visible = s.MovingAverage.Kind == maPMA2;
    v.repeatMAVisible = s.MovingAverage.RepeatShown;
    v.tau2Enabled = !s.FixedInterval.SystemNoiseFromFit;
    v.observationNoiseVarEnabled = !s.FixedInterval.EstimateObservationNoise;
    return v;
}

OutlierView ViewOfOutlier(const MethodSettings& s) {
    OutlierView v;
    v.zmaxVisible = s.Anomaly.Method == amAdaptiveZScore || s.Anomaly.Method == amMedianMAD;
    v.discountingVisible = s.Anomaly.Method == amChangeFinder;
    return v;
}

bool HelpButtonVisible(MethodPage page, int method) {
    // On the smoothing page the button shows exactly for the methods HelpTopic names; the trend
    // and prediction pages never show it, although HelpTopic has a topic for them.
    if (page == MethodPage::Outlier) return true;
    if (page != MethodPage::Smoothing) return false;
    return method == smMovingAverage || method == smBayesSpline || method == smDigitalFilter ||
           method == smNonGaussian;
}

std::string HelpTopic(MethodPage page, int method) {
    switch (page) {
    case MethodPage::Smoothing:
        switch (method) {
        case smMovingAverage:
            return "MovingAverage";
        case smBayesSpline:
            return "BayesianSpline";
        case smDigitalFilter:
            return "DigitalFilter";
        case smNonGaussian:
            return "NonGaussModel";
        default:
            return "";
        }
    case MethodPage::Trend:
    case MethodPage::Prediction:
        return "Menu_Analysis";
    case MethodPage::Outlier:
        return "AnomalyScore";
    }
    return "";
}

std::string OrderLabel(OrderRule rule) {
    // Under the AIC rule the entered order is the largest order tried (最大次数); otherwise it is the
    // order used as given (指定次数).
    return rule == orMinimumAIC ? "最大次数：" : "指定次数：";
}

std::array<NoiseField, 4> SystemNoiseFields(int kind) {
    // Index i is parameter field i, and fields 0 and 1 are never shown. A fill is the default
    // ApplyNoiseDefaults writes into an empty field; nullopt leaves the field empty.
    std::array<NoiseField, 4> f;
    switch (kind) {
    // System noise is the smoother's τ², observation noise its σ².
    case 0:
        f[2] = {true, "τ2：", 1.0};
        break;
    case 1:
        f[2] = {true, "τ2：", 1.0};
        break; // the smoother fixes the shape b at 1
    case 2:
        f[2] = {true, "τ2：", 1.0};
        f[3] = {true, "b：", std::nullopt};
        break;
    default:
        break;
    }
    return f;
}

std::array<NoiseField, 8> ObservedNoiseFields(int kind) {
    std::array<NoiseField, 8> f;
    // Kind 1 shows only fields 6 and 7. Kind 2 and any unknown kind show nothing.
    switch (kind) {
    case 0:
        f[2] = {true, "σ2：", 1.0};
        break;
    case 1: // the smoother takes the Pearson scale and b from fields 6 and 7
        f[6] = {true, "σ2：", std::nullopt};
        f[7] = {true, "b：", 1.0};
        break;
    case 3:
        f[2] = {true, "正常値の分散:", 1.0};
        f[3] = {true, "異常値の発生確率:", 0.05};
        f[4] = {true, "異常値の平均:", 0.0};
        f[5] = {true, "異常値の分散:", 1.0};
        break;
    default:
        break; // 2, double exponential: no parameter
    }
    return f;
}

void UpdateSectionLengths(MethodSettings& s, int NDsmoothing) {
    SplineSettings& b = s.Spline;
    const int sections = b.Sections.ValueOr(0);
    // Without a positive section count, both derived values keep what they held.
    if (sections <= 0) return;
    // E.g. 1000 samples in 3 sections round to 333 per section; with 4 intervals that is 83.25 per
    // interval, shown as 83.250.
    const int perSection = core::RoundToInteger(static_cast<long double>(NDsmoothing) / sections);
    b.SamplesPerSection = perSection;
    const int intervals = b.Intervals.ValueOr(0);
    // When either value is zero, the per-interval value keeps its previous value.
    if (perSection != 0 && intervals != 0) b.SamplesPerInterval = static_cast<double>(perSection) / intervals;
}

std::string SamplesPerSectionText(const SplineSettings& s) {
    return s.SamplesPerSection ? std::to_string(*s.SamplesPerSection) : std::string();
}

std::string SamplesPerIntervalText(const SplineSettings& s) {
    if (!s.SamplesPerInterval) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", *s.SamplesPerInterval);
    return buf;
}

// ---------------------------------------------------------------- menu

void MethodMenu::Initial(const core::SDFdata& sdf) {
    Settings.Spline.Sections = Settings.Spline.SectionsSpin;
    // The shortest period kept is the Nyquist period, in single precision;
    // both periods are the numbers the dialog shows (five digits).
    const float p =
        2.0f * static_cast<float>(sdf.DT) * static_cast<float>(core::TimeUnitAt(sdf.SampInterUnit).factor);
    // E.g. DT = 0.01 in a unit whose factor is 1 gives 0.02; with NS = 1000 the high-pass period
    // becomes 20.
    Settings.Filter.LowPassPeriod = RealSetting::FromText(core::FormatGeneral(p, 5));
    Settings.Filter.HighPassPeriod =
        RealSetting::FromText(core::FormatGeneral(static_cast<long double>(sdf.NS) * p, 5));
}

void MethodMenu::SetSmoothingMenu() {
    auto& s = Settings;
    // Re-enables the three methods the differential menu turns off, and resets the moving average
    // to maSG with every kind selectable.
    s.MethodItemEnabled[smLagrange] = true;
    s.MethodItemEnabled[smFixedInterval] = true;
    s.MethodItemEnabled[smNonGaussian] = true;
    s.MovingAverage.KindEnabled = {true, true, true, true, true};
    s.MovingAverage.Kind = maSG;
    s.MovingAverage.RepeatShown = true;
}

void MethodMenu::SetDifferentialMenu() {
    auto& s = Settings;
    // A method about to be disabled is replaced first, so Method never refers to a greyed item.
    if (s.Method == smLagrange || s.Method == smFixedInterval || s.Method == smNonGaussian)
        s.Method = smMovingAverage;
    s.MethodItemEnabled[smLagrange] = false;
    s.MethodItemEnabled[smFixedInterval] = false;
    s.MethodItemEnabled[smNonGaussian] = false;
    s.MovingAverage.Kind = maSG;
    // Only one entry stays selectable, matching the Kind forced to maSG just above.
    s.MovingAverage.KindEnabled = {false, false, true, false, false};
    s.MovingAverage.RepeatShown = false;
}

namespace {

// Periods are single-precision values; a typed period beyond that range
// becomes infinite instead of an undefined conversion.
float ToSingle(double v) {
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

} // namespace

// Turns the pass periods into frequency indices over ND samples: index = DTsec / period · ND,
// rounded. E.g. with DTsec 0.01 and ND 1000, a period of 0.02 gives Nlow = 500 and a period of 10
// gives Nhigh = 1.
bool MethodMenu::SetFilterRange(float DTsec, int ND, int& Nhigh, int& Nlow) const {
    if (!(DTsec > 0)) return false;
    const auto& s = Settings;
    // Without a low-pass, the Nyquist period 2·DTsec is used, which maps to index ND/2.
    const float a = s.Filter.LowPass ? ToSingle(s.Filter.LowPassPeriod.Value()) : 2.0f * DTsec;
    const float b =
        s.Filter.HighPass ? ToSingle(s.Filter.HighPassPeriod.Value()) : ToSingle(core::MissingValue);
    // A period of zero or below gives no band (and would divide by zero).
    if (!(a > 0) || !(b > 0)) return false;
    const int low = core::RoundToInteger(static_cast<double>(DTsec) / a * ND);
    const int high =
        b <= core::MissingValueLimit ? core::RoundToInteger(static_cast<double>(DTsec) / b * ND) : 0;
    Nlow = low;
    Nhigh = high;
    // Both outputs are written even when the band is empty; only a bad DTsec or period leaves them
    // untouched.
    return Nlow > Nhigh;
}

std::string MethodMenu::DefaultSmoothedItemSub() const {
    switch (Settings.Method) {
    case smLagrange:
        return "(LI)";
    case smMovingAverage:
        switch (Settings.MovingAverage.Kind) {
        case maSMA:
            return "(SMA)";
        case maTMA:
            return "(TMA)";
        case maSG:
            return "(2/3DMA)";
        case maPMA:
            return "(PMA)";
        case maPMA2:
            return "(PMA2)";
        default:
            return "";
        }
    case smBayesSpline:
        return "(BS)";
    case smDigitalFilter:
        return "(DF)";
    case smFixedInterval:
        return "(FIS)";
    case smNonGaussian:
        return "(NGS)";
    default:
        return "";
    }
}

bool MethodMenu::OkAllowed(std::string& error) const {
    const auto& s = Settings;
    if (s.Method == smMovingAverage && (s.MovingAverage.Kind == maPMA || s.MovingAverage.Kind == maPMA2)) {
        // E.g. degree 2 needs at least 4 points, since 2 + 1 < 3 fails. The message says the
        // window width must exceed the degree plus one.
        if (!(s.MovingAverage.PolynomialDim.Value() + 1 < s.MovingAverage.NumPoints.Value())) {
            error = "ウィンドウ幅＞多項式の次数+1\nでなければなりません。";
            return false;
        }
    }
    return true;
}

void MethodMenu::ApplyNoiseDefaults() {
    NonGaussianSettings& g = Settings.NonGaussian;
    const auto sys = SystemNoiseFields(g.SystemNoiseKind);
    // Only empty fields get a default, so loaded or typed values are never replaced.
    if (sys[2].shown && sys[2].fill && g.SystemParm2.Text().empty()) g.SystemParm2 = *sys[2].fill;
    if (sys[3].shown && sys[3].fill && g.SystemParm3.Text().empty()) g.SystemParm3 = *sys[3].fill;
    const auto obs = ObservedNoiseFields(g.ObservationNoiseKind);
    for (int i = 2; i <= 7; ++i)
        if (obs[i].shown && obs[i].fill && g.ObservationParm[i].Text().empty())
            g.ObservationParm[i] = *obs[i].fill;
}

namespace {

// Entries 0 and 1 are never read, because every loop runs over parameters 2..7.
const char* const kObsKeys[8] = {nullptr,
                                 nullptr,
                                 "Parameter 2 for Observation Noise",
                                 "Parameter 3 for Observation Noise",
                                 "Parameter 4 for Observation Noise",
                                 "Parameter 5 for Observation Noise",
                                 "Parameter 6 for Observation Noise",
                                 "Parameter 7 for Observation Noise"};

// An index outside the item list keeps the current choice.
template <class Choice>
Choice ReadIndex(const core::IniFile& ini, const char* key, Choice current, int count) {
    // The current value is also the default for an absent key, so an absent key changes nothing.
    const int v = ini.ReadInteger(kNGSection, key, current);
    return v >= 0 && v < count ? static_cast<Choice>(v) : current;
}

// The file holds the numbers as they were typed; an absent key keeps the
// current setting.
template <class T> void ReadNumber(const core::IniFile& ini, const char* key, NumberSetting<T>& setting) {
    // The default is the current text, so an absent key leaves the setting as it was.
    setting = NumberSetting<T>::FromText(ini.ReadString(kNGSection, key, setting.Text()));
}

} // namespace

void MethodMenu::LoadNGModelPrm(const std::string& FL) {
    std::error_code ec;
    // Without the file, the settings stay as they are and no error is raised.
    if (!std::filesystem::is_regular_file(FL, ec)) return;
    core::IniFile ini(FL);
    // Everything is read into a copy first so that a bad file changes nothing.
    MethodSettings s = Settings;
    NonGaussianSettings& g = s.NonGaussian;
    ReadNumber(ini, "Number of Intervals", g.Intervals);
    g.Intervals.Value(); // the spin takes it as an integer: raises for a text that is none
    // The counts 3, 3 and 4 match the kinds that SystemNoiseFields and ObservedNoiseFields handle.
    s.Range.Kind = ReadIndex(ini, "Set Range", s.Range.Kind, 3);
    ReadNumber(ini, "Anomaly Threshold", s.Range.ScoreThreshold);
    ReadNumber(ini, "Lower Limit", s.Range.Lower);
    ReadNumber(ini, "Upper Limit", s.Range.Upper);
    g.SystemNoiseKind = ReadIndex(ini, "Type of System Noise", g.SystemNoiseKind, 3);
    ReadNumber(ini, "Parameter 2 for System Noise", g.SystemParm2);
    ReadNumber(ini, "Parameter 3 for System Noise", g.SystemParm3);
    g.ObservationNoiseKind = ReadIndex(ini, "Type of Observation Noise", g.ObservationNoiseKind, 4);
    for (int i = 2; i <= 7; ++i)
        ReadNumber(ini, kObsKeys[i], g.ObservationParm[i]);
    // Reached only when every read succeeded; after this, fields the file left empty receive their
    // defaults.
    Settings = s;
    ApplyNoiseDefaults();
}

void MethodMenu::SaveNGModelPrm(const std::string& FL) const {
    const auto& s = Settings;
    const NonGaussianSettings& g = s.NonGaussian;
    core::IniFile ini(FL);
    // Numbers are written as their typed text and kinds as indices, the same forms LoadNGModelPrm
    // reads back.
    ini.WriteString(kNGSection, "Number of Intervals", g.Intervals.Text());
    ini.WriteInteger(kNGSection, "Set Range", s.Range.Kind);
    ini.WriteString(kNGSection, "Anomaly Threshold", s.Range.ScoreThreshold.Text());
    ini.WriteString(kNGSection, "Lower Limit", s.Range.Lower.Text());
    ini.WriteString(kNGSection, "Upper Limit", s.Range.Upper.Text());
    ini.WriteInteger(kNGSection, "Type of System Noise", g.SystemNoiseKind);
    ini.WriteString(kNGSection, "Parameter 2 for System Noise", g.SystemParm2.Text());
    ini.WriteString(kNGSection, "Parameter 3 for System Noise", g.SystemParm3.Text());
    ini.WriteInteger(kNGSection, "Type of Observation Noise", g.ObservationNoiseKind);
    for (int i = 2; i <= 7; ++i)
        ini.WriteString(kNGSection, kObsKeys[i], g.ObservationParm[i].Text());
    ini.Save(FL);
}

// ---------------------------------------------------------------- least squares

uint16_t TrendOrder(const TrendSettings& t) {
    const int m = t.Order.Value();
    // A negative order, or one above 65535 such as 70000, raises RangeError, which RemoveTrend2
    // does not catch.
    if (m < 0 || m > std::numeric_limits<uint16_t>::max())
        throw core::RangeError("Range check error: order " + t.Order.Text());
    return static_cast<uint16_t>(m);
}

void MethodMenu::ShowError() {
    prompter_.MessageDlg(kComputationErrorText, core::MsgType::Error, core::Buttons::Ok);
}

// Fits a polynomial of degree m (K = m + 1 coefficients over the sample index) to d[0..ND-1] and
// overwrites those entries, missing ones included, with the trend. With isOpti, the degree with
// the smallest AIC up to m is used instead.
bool MethodMenu::CalTrend(bool isShowMessage, uint16_t m, bool isOpti, std::span<double> d, int ND) {
    std::vector<double> trend;
    std::string text;
    try {
        if (ND < 0 || static_cast<std::size_t>(ND) > d.size())
            throw lsq::ComputationError("series too short");
        const int K = static_cast<int>(m) + 1;
        // A given order keeps all K coefficients, so more than 255 fails here at once; with isOpti
        // only the chosen count is limited, inside RegressionWithAIC, which also refuses K above
        // 4096.
        if (!isOpti && K > lsq::kMaxChosenCoefficients) throw lsq::ComputationError("too many coefficients");
        const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetDesignRows(d, ND, m), K);
        const int NC = isOpti ? fit.NCmin : K;
        trend = lsq::PolynomialTrendValues(fit, NC, ND);
        // AIC[K] belongs to the full model and AIC[NC] to the chosen one; NC = 0 is pure white
        // noise, with AIC[0].
        if (!isOpti)
            text = "多項式回帰モデル\n次数：" + std::to_string(m) +
                   "\nAIC = " + core::FormatGeneral(fit.AIC[K], 7);
        else if (NC > 0)
            text = "最適多項式モデル\n次数：" + std::to_string(NC - 1) +
                   "\nAIC = " + core::FormatGeneral(fit.AIC[NC], 7);
        else
            text = "最適多項式モデル：y[i]＝ε[i]（εは白色雑音）\nAIC = " + core::FormatGeneral(fit.AIC[0], 7);
    } catch (const std::exception&) { // computation errors, range errors, memory
        if (isShowMessage) ShowError();
        return false;
    }
    // d changes only after every step has succeeded.
    std::copy(trend.begin(), trend.end(), d.begin());
    if (isShowMessage) {
        std::string previous;
        // SetApplicationTitle returns the title it replaced, and that title is restored after the
        // message.
        if (SetApplicationTitle) previous = SetApplicationTitle(kRegressionCaption);
        prompter_.ShowMessage(text);
        if (SetApplicationTitle) SetApplicationTitle(previous);
    }
    return true;
}

bool MethodMenu::RemoveTrend(int ND, uint16_t m, bool isOpti, std::span<double> d) {
    // The trend is fitted on a copy, and failures return false with no message. The subtraction
    // skips missing samples, so they stay marked missing.
    if (ND < 0 || static_cast<std::size_t>(ND) > d.size()) return false;
    std::vector<double> trend(d.begin(), d.begin() + ND);
    if (!CalTrend(false, m, isOpti, trend, ND)) return false;
    for (int i = 0; i < ND; ++i)
        if (d[i] < core::MissingValueLimit) d[i] -= trend[i];
    return true;
}

bool MethodMenu::RemoveTrend2(int ND, std::span<double> d) {
    // The minimum-AIC rule fits the best degree up to the set order; otherwise the set order
    // itself is used. TrendOrder raises before any fit starts.
    return RemoveTrend(ND, TrendOrder(Settings.Trend), Settings.Trend.Rule == orMinimumAIC, d);
}

bool MethodMenu::LeastSquareRegression(std::span<const double> x, int r, int m, int ND, bool isShowResult,
                                       uint8_t& NCmin, std::span<double> C, std::span<double> y, double& SS) {
    // Any rule other than orGiven chooses by AIC. The model regresses y on m lags of x delayed by
    // r, with K = m + 1 coefficients counting the constant. m = 0 yields no design rows, so that
    // fit fails with no usable data.
    const bool byAIC = Settings.Prediction.Rule != orGiven;
    std::string text;
    int NC = 0;
    std::vector<double> prediction;
    std::vector<double> coef;
    double ss = SS;
    try {
        if (m < 0 || static_cast<std::size_t>(m) + 1 > C.size())
            throw lsq::ComputationError("coefficient array too short");
        const int K = m + 1;
        const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetLaggedDesignRows(x, y, r, m, ND), K);
        NC = byAIC ? fit.NCmin : K;
        if (NC > lsq::kMaxChosenCoefficients) throw lsq::ComputationError("too many coefficients");
        if (byAIC && NC == 0)
            text = "最適多項式モデル：y[i]＝ε[i]（εは白色雑音）";
        else
            text = std::string(byAIC ? "最適多項式モデル" : "多項式回帰モデル") + "\r\n次数：" +
                   std::to_string(NC - 1);
        text += "\r\nAIC = " + core::FormatGeneral(fit.AIC[NC], 7);
        // SetLaggedDesignRows has already refused an ND beyond y, so this copy stays in range.
        prediction.assign(y.begin(), y.begin() + ND);
        if (NC > 0) {
            for (int j = 0; j < NC; ++j)
                coef.push_back(fit.Coefficient(NC, j));
            // prediction still holds y at this point, which lets PredictByRegression compare
            // observations before overwriting them.
            ss = lsq::PredictByRegression(fit, NC, x, r, ND, prediction);
            if (ss < core::MissingValueLimit) text += "\r\n残差分散 = " + core::FormatGeneral(ss, 5);
            for (int j = 0; j < NC; ++j)
                text += "\r\nC" + std::to_string(j) + "=" + core::FormatGeneral(coef[j], 7);
        } else {
            // The white-noise model predicts zero everywhere; C and SS keep their values, since
            // there is no coefficient.
            std::fill(prediction.begin(), prediction.end(), 0.0);
        }
    } catch (const std::exception&) { // computation errors, range errors, memory
        ShowError();
        return false;
    }
    // Results are written only once the whole computation succeeded.
    NCmin = static_cast<uint8_t>(NC);
    std::copy(coef.begin(), coef.end(), C.begin());
    std::copy(prediction.begin(), prediction.end(), y.begin());
    SS = ss;
    if (isShowResult) {
        if (ShowMemo)
            ShowMemo(kRegressionCaption, "", text, "");
        else
            prompter_.ShowMessage(text);
    }
    return true;
}

} // namespace methods
