#pragma once
// The logic behind the method dialog, free of widgets: menu states,
// visibility rules, the OK rule, filter limits, result-name suffixes, the
// non-Gaussian model file (".ngs") and the least-squares services (trend,
// trend removal, lagged regression) with their reports.
#include "analysis/services/model/MethodSettings.h"
#include "core/Prompt.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace core {
class SDFdata;
}

namespace methods {

// Section of the ".ngs" file.
inline constexpr const char* kNGSection = "Non-Gaussian Smoother";
// Caption of the regression reports.
inline constexpr const char* kRegressionCaption = "回帰分析の結果";
inline constexpr const char* kComputationErrorText = "計算エラーが発生しました。";

// What the dialog shows of the smoothing page and the tabs that depend on it.
struct SmoothingView {
    int innerPage = 0;  // the method page whose tab is visible
    int rangeHost = -1; // method page carrying the range controls, -1 none
    bool rangeGroupVisible = false;
    bool thresholdVisible = false;
    bool anomalyTabVisible = false;
    bool trendTabVisible = false;
    bool restoreTrendVisible = false;
    bool maCondGroupVisible = true;
    bool polynomialDimVisible = false;
    bool tau1Visible = false;
    bool repeatMAVisible = true;
    bool tau2Enabled = false; // fixed-interval smoother: field used when its box is unchecked
    bool observationNoiseVarEnabled = false;
};
SmoothingView ViewOfSmoothing(const MethodSettings& s);

// Anomaly page: which of the method fields are shown.
struct OutlierView {
    bool zmaxVisible = false;
    bool discountingVisible = false; // with the AR order
};
OutlierView ViewOfOutlier(const MethodSettings& s);

bool HelpButtonVisible(MethodPage page, int method);
// Help keyword of the page; empty when there is none.
std::string HelpTopic(MethodPage page, int method);
// Label of the trend order, by the trend model.
std::string OrderLabel(OrderRule rule);

// One parameter field of a noise distribution.
struct NoiseField {
    bool shown = false;
    std::string label;
    std::optional<double> fill; // default put into the field when it is shown empty
};
// Index 2 and 3: SystemParm2, SystemParm3.
std::array<NoiseField, 4> SystemNoiseFields(int kind);
// Index 2 .. 7: ObservationParm[2 .. 7].
std::array<NoiseField, 8> ObservedNoiseFields(int kind);

// Samples per section and per spline interval (the two read-only fields),
// and the texts they are shown as (empty before they were worked out).
void UpdateSectionLengths(MethodSettings& s, int NDsmoothing);
std::string SamplesPerSectionText(const SplineSettings& s);
std::string SamplesPerIntervalText(const SplineSettings& s);

// The trend page's order (0 .. 65535); raises core::ConversionError for a
// text that is no integer and core::RangeError outside that range.
uint16_t TrendOrder(const TrendSettings& t);

// Largest number of spline intervals per section.
constexpr int kMaxNumDiv = 3000;

class MethodMenu {
  public:
    // Messages and error boxes go to prompter, which must outlive this object.
    explicit MethodMenu(core::Prompter& prompter) : prompter_(prompter) {}

    MethodSettings Settings;

    // Report window: caption, label above the text, text, help keyword.
    // Without it a report is shown as a plain message.
    std::function<void(const std::string& Caption, const std::string& LabelText, const std::string& Text,
                       const std::string& HelpItem)>
        ShowMemo;
    // Sets the application title and returns the previous one; a message box
    // carries that title as its caption.
    std::function<std::string(const std::string& title)> SetApplicationTitle;

    // Defaults that depend on the loaded series: the filter periods (seconds)
    // and the number of sections from its spin.
    void Initial(const core::SDFdata& sdf);

    void SetSmoothingMenu();
    void SetDifferentialMenu();

    // Limits of the Fourier coefficient indices kept by the filters for ND
    // samples spaced DTsec seconds. False, with Nhigh and Nlow unchanged, when
    // DTsec or a period is not positive; false with both set when the band is
    // empty. Nlow may exceed ND div 2: callers clamp it.
    bool SetFilterRange(float DTsec, int ND, int& Nhigh, int& Nlow) const;

    std::string DefaultSmoothedItemSub() const;

    // Whether OK may close the dialog; otherwise error holds the message.
    bool OkAllowed(std::string& error) const;

    // Relabels and fills the noise-parameter fields for the chosen distributions.
    void ApplyNoiseDefaults();

    // Nothing happens when FL does not exist. A "Number of Intervals" that is
    // not an integer raises core::ConversionError.
    void LoadNGModelPrm(const std::string& FL);
    // Keeps other sections of an existing file. Raises core::FileError.
    void SaveNGModelPrm(const std::string& FL) const;

    // ---- least squares
    // Polynomial trend of d[0..ND-1] in the sample index; on success every
    // d[i] holds the trend value, missing inputs included.
    bool CalTrend(bool isShowMessage, uint16_t m, bool isOpti, std::span<double> d, int ND);
    // Subtracts the trend from the present values; d unchanged on failure.
    bool RemoveTrend(int ND, uint16_t m, bool isOpti, std::span<double> d);
    // RemoveTrend with the trend page's settings (raises as TrendOrder).
    bool RemoveTrend2(int ND, std::span<double> d);
    // y[i] = C0 + C1·x[i-r] + ... + Cm·x[i-r-m+1]; the order rule comes from
    // the prediction page. C must hold at least m + 1 values; y is replaced by the
    // prediction; SS gets the residual variance.
    bool LeastSquareRegression(std::span<const double> x, int r, int m, int ND, bool isShowResult,
                               uint8_t& NCmin, std::span<double> C, std::span<double> y, double& SS);

  private:
    void ShowError();
    core::Prompter& prompter_;
};

} // namespace methods
