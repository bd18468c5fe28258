/*
 * Maps method settings onto what the menu window shows and runs the trend and regression fits
 * behind it. The free functions (views, help topics, noise fields, section lengths) only read or
 * adjust the MethodSettings they are given. MethodMenu works on its own Settings: Initial seeds
 * the band periods, the Set…Menu methods switch items on or off, and LoadNGModelPrm and
 * SaveNGModelPrm carry the non-Gaussian model through one ini section. CalTrend and
 * LeastSquareRegression compute into locals inside a try block and write to the caller's spans
 * only once everything succeeded; RemoveTrend and RemoveTrend2 build on CalTrend.
 */
#include "MethodMenu.h"

#include "IniFile.h"
#include "LeastSquares.h"
#include "NumberText.h"
#include "SDFdata.h"
#include "TimeUnits.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <vector>

namespace methods {

// ---------------------------------------------------------------- views

SmoothingView ViewOfSmoothing(const MethodSettings& s) {
    SmoothingView v;
    const int method = s.RadioGroupMethod;
    v.innerPage = method;
    // Only these four methods host the range controls; for any other method rangeHost and the
    // three range flags keep the defaults SmoothingView gives them.
    if (method == smMovingAverage || method == smBayesSpline || method == smFixedInterval ||
        method == smNonGaussian) {
        v.rangeHost = method;
        // RadioGroupSetRange 1 shows the range group, 2 the threshold and the anomaly tab, and 0
        // shows neither.
        v.rangeGroupVisible = s.RadioGroupSetRange == 1;
        v.thresholdVisible = s.RadioGroupSetRange == 2;
        v.anomalyTabVisible = s.RadioGroupSetRange == 2;
    }
    // The trend tab needs both the digital filter and trend removal, while the restore option
    // follows the check box under any method.
    v.trendTabVisible = method == smDigitalFilter && s.CheckBoxRemoveTrend;
    v.restoreTrendVisible = s.CheckBoxRemoveTrend;
    v.maCondGroupVisible = s.MovingAverageType != maSG;
    v.polynomialDimVisible = s.MovingAverageType == maPMA || s.MovingAverageType == maPMA2;
    v.tau1Visible = s.MovingAverageType == maPMA2;
    v.repeatMAVisible = s.RepeatMAShown;
    v.tau2Enabled = !s.CheckBoxSystemNoiseVar;
    v.observationNoiseVarEnabled = !s.CheckBoxObservationNoiseVar;
    return v;
}

OutlierView ViewOfOutlier(const MethodSettings& s) {
    OutlierView v;
    // Outlier methods 1 and 2 show zmax, 3 shows discounting, and 0 shows neither.
    v.zmaxVisible = s.RadioGroupOutlierMethod == 1 || s.RadioGroupOutlierMethod == 2;
    v.discountingVisible = s.RadioGroupOutlierMethod == 3;
    return v;
}

bool HelpButtonVisible(MethodPage page, int method) {
    // Every outlier page has help; Trend and Prediction never do, and Smoothing only for the four
    // methods that have a topic in HelpTopic.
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
            // Smoothing methods without a topic get an empty string, matching HelpButtonVisible
            // returning false for them.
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

std::string OrderLabel(int radioGroupTrend) {
    // Trend choice 0 is the optimised fit (RemoveTrend2 passes it as isOpti), so the order typed
    // there is the largest one AIC may pick.
    return radioGroupTrend == 0 ? "最大次数：" : "指定次数：";
}

std::array<NoiseField, 4> SystemNoiseFields(int kind) {
    // Fields are indexed by parameter number, and only 2 and 3 are used; each holds whether it is
    // shown, its label and its default text, where a null default leaves the edit as it is. Kinds
    // 0 and 1 show the same τ2 field, kind 2 adds b, and other kinds show none.
    std::array<NoiseField, 4> f;
    switch (kind) {
    // System noise is the smoother's τ², observation noise its σ².
    case 0:
        f[2] = {true, "τ2：", "1"};
        break;
    case 1:
        f[2] = {true, "τ2：", "1"};
        break; // the smoother fixes the shape b at 1
    case 2:
        f[2] = {true, "τ2：", "1"};
        f[3] = {true, "b：", nullptr};
        break;
    default:
        break;
    }
    return f;
}

std::array<NoiseField, 8> ObservedNoiseFields(int kind) {
    // Kind 1 moves its parameters to fields 6 and 7 and leaves 2 hidden; only kind 3 fills four
    // fields.
    std::array<NoiseField, 8> f;
    switch (kind) {
    case 0:
        f[2] = {true, "σ2：", "1"};
        break;
    case 1: // the smoother takes the Pearson scale and b from fields 6 and 7
        f[6] = {true, "σ2：", nullptr};
        f[7] = {true, "b：", "1"};
        break;
    case 3:
        f[2] = {true, "正常値の分散:", "1"};
        f[3] = {true, "異常値の発生確率:", "0.05"};
        f[4] = {true, "異常値の平均:", "0"};
        f[5] = {true, "異常値の分散:", "1"};
        break;
    default:
        break; // 2, double exponential: no parameter
    }
    return f;
}

void UpdateSectionLengths(MethodSettings& s, int NDsmoothing) {
    // A section count that is not a number, zero or negative leaves both lengths unchanged.
    // Example: 1000 points in "4" sections gives 250 per section, and "8" divisions gives "31.250"
    // between nodes; zero divisions leaves the node length as it was.
    const int sections = core::StrToIntDef(s.EditK_CalSect, 0);
    if (sections <= 0) return;
    const int perSection = core::RoundToInteger(static_cast<long double>(NDsmoothing) / sections);
    s.EditLengthCalSect = std::to_string(perSection);
    const int intervals = core::StrToIntDef(s.EditNumDiv, 0);
    if (perSection != 0 && intervals != 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(perSection) / intervals);
        s.EditLengthBetweenNodes = buf;
    }
}

// ---------------------------------------------------------------- menu

void MethodMenu::Initial(const core::SDFdata& sdf) {
    // The edit text mirrors the spin's value.
    Settings.EditK_CalSect = std::to_string(Settings.UpDownK_CalSect);
    // The shortest period kept is the Nyquist period, in single precision.
    const float p =
        2.0f * static_cast<float>(sdf.DT) * static_cast<float>(core::TimeUnitAt(sdf.SampInterUnit).factor);
    // Example: DT 1 with a unit factor of 1 gives a low-pass period of "2", and the high-pass
    // period is NS times that, the whole record's length.
    Settings.EditLowPass = core::FormatGeneral(p, 5);
    Settings.EditHighPass = core::FormatGeneral(static_cast<long double>(sdf.NS) * p, 5);
}

void MethodMenu::SetSmoothingMenu() {
    // Every method and all five moving-average kinds are enabled, and the moving-average type is
    // reset to the SG kind.
    auto& s = Settings;
    s.MethodItemEnabled[smLagrange] = true;
    s.MethodItemEnabled[smFixedInterval] = true;
    s.MethodItemEnabled[smNonGaussian] = true;
    s.MovingAverageKindEnabled = {true, true, true, true, true};
    s.MovingAverageType = maSG;
    s.RepeatMAShown = true;
}

void MethodMenu::SetDifferentialMenu() {
    auto& s = Settings;
    // A method that is about to be disabled is moved to moving average first, so the radio group
    // never rests on a disabled item.
    if (s.RadioGroupMethod == smLagrange || s.RadioGroupMethod == smFixedInterval ||
        s.RadioGroupMethod == smNonGaussian)
        s.RadioGroupMethod = smMovingAverage;
    s.MethodItemEnabled[smLagrange] = false;
    s.MethodItemEnabled[smFixedInterval] = false;
    s.MethodItemEnabled[smNonGaussian] = false;
    s.MovingAverageType = maSG;
    // Only the third moving-average kind stays enabled, and the repeat option is hidden.
    s.MovingAverageKindEnabled = {false, false, true, false, false};
    s.RepeatMAShown = false;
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

bool MethodMenu::SetFilterRange(float DTsec, int ND, int& Nhigh, int& Nlow) const {
    // A step that is zero, negative or NaN fails before any output is written.
    if (!(DTsec > 0)) return false;
    const auto& s = Settings;
    // Without the low-pass check the Nyquist period 2·DTsec is used, which gives Nlow = ND/2;
    // without the high-pass check MissingValue stands in as the period.
    const float a = s.CheckBoxLowPass ? ToSingle(ReadFloat(s.EditLowPass)) : 2.0f * DTsec;
    const float b = s.CheckBoxHighPass ? ToSingle(ReadFloat(s.EditHighPass)) : ToSingle(core::MissingValue);
    // A period of zero or below gives no band (and would divide by zero).
    if (!(a > 0) || !(b > 0)) return false;
    const int low = core::RoundToInteger(static_cast<double>(DTsec) / a * ND);
    const int high =
        b <= core::MissingValueLimit ? core::RoundToInteger(static_cast<double>(DTsec) / b * ND) : 0;
    Nlow = low;
    Nhigh = high;
    // Both outputs are written even when this returns false because the band is empty (Nlow not
    // above Nhigh).
    return Nlow > Nhigh;
}

// The suffix names the smoothing method, and for moving averages its kind; an unknown choice gives
// an empty suffix.
std::string MethodMenu::DefaultSmoothedItemSub() const {
    switch (Settings.RadioGroupMethod) {
    case smLagrange:
        return "(LI)";
    case smMovingAverage:
        switch (Settings.MovingAverageType) {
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
    if (s.RadioGroupMethod == smMovingAverage &&
        (s.MovingAverageType == maPMA || s.MovingAverageType == maPMA2)) {
        // Only polynomial moving averages are checked. Example: degree 3 needs a window of at
        // least 5 points, since 3 + 1 < 5.
        if (!(ReadInt(s.EditPolynomialDim) + 1 < ReadInt(s.EditNumPointsMA))) {
            error = "ウィンドウ幅＞多項式の次数+1\nでなければなりません。";
            return false;
        }
    }
    return true;
}

void MethodMenu::ApplyNoiseDefaults() {
    auto sys = SystemNoiseFields(Settings.ComboBoxFuncSystemNoise);
    // A default is filled only into an empty edit whose field is shown and has one, so text the
    // user typed or a file loaded is never replaced.
    if (sys[2].shown && sys[2].fill && Settings.EditParmSN2.empty()) Settings.EditParmSN2 = sys[2].fill;
    if (sys[3].shown && sys[3].fill && Settings.EditParmSN3.empty()) Settings.EditParmSN3 = sys[3].fill;
    auto obs = ObservedNoiseFields(Settings.ComboBoxFuncObservedNoise);
    for (int i = 2; i <= 7; ++i)
        if (obs[i].shown && obs[i].fill && Settings.EditParmON[i].empty())
            Settings.EditParmON[i] = obs[i].fill;
}

namespace {

// Keys are indexed by parameter number; entries 0 and 1 are never read, because every loop runs
// over 2 to 7.
const char* const kObsKeys[8] = {nullptr,
                                 nullptr,
                                 "Parameter 2 for Observation Noise",
                                 "Parameter 3 for Observation Noise",
                                 "Parameter 4 for Observation Noise",
                                 "Parameter 5 for Observation Noise",
                                 "Parameter 6 for Observation Noise",
                                 "Parameter 7 for Observation Noise"};

// An index outside the item list keeps the current choice.
int ReadIndex(const core::IniFile& ini, const char* key, int current, int count) {
    // Example with count 3: a stored 5 or -1 keeps the current index.
    const int v = ini.ReadInteger(kNGSection, key, current);
    return v >= 0 && v < count ? v : current;
}

} // namespace

void MethodMenu::LoadNGModelPrm(const std::string& FL) {
    std::error_code ec;
    // A missing path or one that is not a regular file returns with Settings unchanged.
    if (!std::filesystem::is_regular_file(FL, ec)) return;
    core::IniFile ini(FL);
    // Everything is read into a copy first so that a bad file changes nothing.
    MethodSettings s = Settings;
    s.EditNumIntervals = ini.ReadString(kNGSection, "Number of Intervals", s.EditNumIntervals);
    ReadInt(s.EditNumIntervals); // the spin takes it as an integer
    s.RadioGroupSetRange = ReadIndex(ini, "Set Range", s.RadioGroupSetRange, 3);
    s.EditAnomalyThreshold = ini.ReadString(kNGSection, "Anomaly Threshold", s.EditAnomalyThreshold);
    s.EditLowerLimit = ini.ReadString(kNGSection, "Lower Limit", s.EditLowerLimit);
    s.EditUpperLimit = ini.ReadString(kNGSection, "Upper Limit", s.EditUpperLimit);
    s.ComboBoxFuncSystemNoise = ReadIndex(ini, "Type of System Noise", s.ComboBoxFuncSystemNoise, 3);
    s.EditParmSN2 = ini.ReadString(kNGSection, "Parameter 2 for System Noise", s.EditParmSN2);
    s.EditParmSN3 = ini.ReadString(kNGSection, "Parameter 3 for System Noise", s.EditParmSN3);
    s.ComboBoxFuncObservedNoise = ReadIndex(ini, "Type of Observation Noise", s.ComboBoxFuncObservedNoise, 4);
    for (int i = 2; i <= 7; ++i)
        s.EditParmON[i] = ini.ReadString(kNGSection, kObsKeys[i], s.EditParmON[i]);
    // Settings is assigned only after every read, so anything thrown before this point leaves it
    // as it was; the defaults are applied afterwards because ApplyNoiseDefaults works on Settings.
    Settings = s;
    ApplyNoiseDefaults();
}

void MethodMenu::SaveNGModelPrm(const std::string& FL) const {
    const auto& s = Settings;
    core::IniFile ini(FL);
    ini.WriteString(kNGSection, "Number of Intervals", s.EditNumIntervals);
    // Indices are written as integers and every edit as its raw text, under the same keys
    // LoadNGModelPrm reads.
    ini.WriteInteger(kNGSection, "Set Range", s.RadioGroupSetRange);
    ini.WriteString(kNGSection, "Anomaly Threshold", s.EditAnomalyThreshold);
    ini.WriteString(kNGSection, "Lower Limit", s.EditLowerLimit);
    ini.WriteString(kNGSection, "Upper Limit", s.EditUpperLimit);
    ini.WriteInteger(kNGSection, "Type of System Noise", s.ComboBoxFuncSystemNoise);
    ini.WriteString(kNGSection, "Parameter 2 for System Noise", s.EditParmSN2);
    ini.WriteString(kNGSection, "Parameter 3 for System Noise", s.EditParmSN3);
    ini.WriteInteger(kNGSection, "Type of Observation Noise", s.ComboBoxFuncObservedNoise);
    for (int i = 2; i <= 7; ++i)
        ini.WriteString(kNGSection, kObsKeys[i], s.EditParmON[i]);
    ini.Save(FL);
}

// ---------------------------------------------------------------- least squares

void MethodMenu::ShowError() {
    // Both fits report any caught failure through this one error dialog.
    prompter_.MessageDlg(kComputationErrorText, core::MsgType::Error, core::Buttons::Ok);
}

bool MethodMenu::CalTrend(bool isShowMessage, uint16_t m, bool isOpti, std::span<double> d, int ND) {
    std::vector<double> trend;
    std::string text;
    try {
        // Any throw inside this block, including this range check, returns false with d untouched.
        if (ND < 0 || static_cast<std::size_t>(ND) > d.size())
            throw lsq::ComputationError("series too short");
        const int K = static_cast<int>(m) + 1;
        // The coefficient limit applies only to a fixed degree, since an optimised fit picks its
        // own count.
        if (!isOpti && K > lsq::kMaxChosenCoefficients) throw lsq::ComputationError("too many coefficients");
        const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetDesignRows(d, ND, m), K);
        // Example: m 5 with isOpti compares up to 6 coefficients; if NCmin is 3 the message
        // reports degree 2. NCmin 0 means the white-noise model with no polynomial at all.
        const int NC = isOpti ? fit.NCmin : K;
        trend = lsq::PolynomialTrendValues(fit, NC, ND);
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
    // The trend overwrites the series only after the fit and the message text are complete.
    std::copy(trend.begin(), trend.end(), d.begin());
    if (isShowMessage) {
        std::string previous;
        // The caption is swapped in only while the message is shown and then restored; without the
        // callback the title is left alone.
        if (SetApplicationTitle) previous = SetApplicationTitle(kRegressionCaption);
        prompter_.ShowMessage(text);
        if (SetApplicationTitle) SetApplicationTitle(previous);
    }
    return true;
}

bool MethodMenu::RemoveTrend(int ND, uint16_t m, bool isOpti, std::span<double> d) {
    if (ND < 0 || static_cast<std::size_t>(ND) > d.size()) return false;
    // The fit runs on a copy, so d keeps its data while CalTrend overwrites the copy with the
    // trend.
    std::vector<double> trend(d.begin(), d.begin() + ND);
    if (!CalTrend(false, m, isOpti, trend, ND)) return false;
    // Missing values, those at or above MissingValueLimit, are left as they are rather than
    // detrended.
    for (int i = 0; i < ND; ++i)
        if (d[i] < core::MissingValueLimit) d[i] -= trend[i];
    return true;
}

bool MethodMenu::RemoveTrend2(int ND, std::span<double> d) {
    const int m = ReadInt(Settings.EditOrder);
    // An order outside 0 to 65535 throws to the caller; it is not caught here as CalTrend's errors
    // are.
    if (m < 0 || m > 65535) throw core::RangeError("Range check error: order " + Settings.EditOrder);
    return RemoveTrend(ND, static_cast<uint16_t>(m), Settings.RadioGroupTrend == 0, d);
}

bool MethodMenu::LeastSquareRegression(std::span<const double> x, int r, int m, int ND, bool isShowResult,
                                       uint8_t& NCmin, std::span<double> C, std::span<double> y, double& SS) {
    // The order is chosen by AIC unless RadioGroup2 is 1, which uses the fixed m + 1 coefficients.
    const bool byAIC = Settings.RadioGroup2 != 1;
    std::string text;
    int NC = 0;
    std::vector<double> prediction;
    std::vector<double> coef;
    double ss = SS;
    try {
        // C must hold all m + 1 coefficients, even when AIC ends up choosing fewer.
        if (m < 0 || static_cast<std::size_t>(m) + 1 > C.size())
            throw lsq::ComputationError("coefficient array too short");
        const int K = m + 1;
        const lsq::Fit fit = lsq::RegressionWithAIC(lsq::SetLaggedDesignRows(x, y, r, m, ND), K);
        NC = byAIC ? fit.NCmin : K;
        // Here the limit also applies to the count AIC picks.
        if (NC > lsq::kMaxChosenCoefficients) throw lsq::ComputationError("too many coefficients");
        if (byAIC && NC == 0)
            text = "最適多項式モデル：y[i]＝ε[i]（εは白色雑音）";
        else
            text = std::string(byAIC ? "最適多項式モデル" : "多項式回帰モデル") + "\r\n次数：" +
                   std::to_string(NC - 1);
        // AIC is indexed by coefficient count, so entry 0 belongs to the white-noise model.
        text += "\r\nAIC = " + core::FormatGeneral(fit.AIC[NC], 7);
        // The prediction starts as a copy of y's first ND values, which PredictByRegression then
        // replaces; with no coefficients it becomes all zeros, and SS keeps its incoming value.
        prediction.assign(y.begin(), y.begin() + ND);
        if (NC > 0) {
            for (int j = 0; j < NC; ++j)
                coef.push_back(fit.Coefficient(NC, j));
            ss = lsq::PredictByRegression(fit, NC, x, r, ND, prediction);
            // The residual variance is shown only when it is below MissingValueLimit.
            if (ss < core::MissingValueLimit) text += "\r\n残差分散 = " + core::FormatGeneral(ss, 5);
            for (int j = 0; j < NC; ++j)
                text += "\r\nC" + std::to_string(j) + "=" + core::FormatGeneral(coef[j], 7);
        } else {
            std::fill(prediction.begin(), prediction.end(), 0.0);
        }
    } catch (const std::exception&) { // computation errors, range errors, memory
        // The error dialog appears whether or not isShowResult is set, and every output is left
        // unchanged.
        ShowError();
        return false;
    }
    // Results are written only once the whole computation succeeded.
    NCmin = static_cast<uint8_t>(NC);
    // Only NC coefficients are copied, so the entries of C beyond them keep their old values.
    std::copy(coef.begin(), coef.end(), C.begin());
    std::copy(prediction.begin(), prediction.end(), y.begin());
    SS = ss;
    if (isShowResult) {
        // The result goes to the memo callback when one is set, else to a plain message.
        if (ShowMemo)
            ShowMemo(kRegressionCaption, "", text, "");
        else
            prompter_.ShowMessage(text);
    }
    return true;
}

} // namespace methods
