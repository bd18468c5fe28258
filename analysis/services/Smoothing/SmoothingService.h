#pragma once
// The smoothing service of Velmora9: smooths or interpolates one series of
// physical values in place with the method chosen in the method settings
// (read each time), and runs the jobs of the smoothing dialog (smoothing,
// trend, derivative, prediction, anomaly score) on one display channel.
// Plain C++: the dialog lends its prompter and progress only while it runs,
// so other windows call the same service silently.
#include "analysis/numerics/AnomalyScore.h"
#include "analysis/numerics/BayesSpline.h"
#include "analysis/numerics/FixedIntervalSmoother.h"
#include "analysis/numerics/GapFill.h"
#include "analysis/numerics/NonGaussianSmoother.h"
#include "core/Progress.h"
#include "core/Prompt.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {
class SDFdata;
}
namespace methods {
class MethodMenu;
}
namespace velmora {
class ShownSeries;
class ResultCurves;
} // namespace velmora

namespace smoothing {

// Job of the dialog.
enum TSmoothORDiff : int {
    prSmoothing = 0,
    prTrend = 1,
    prDifferential = 2,
    prRegression = 3,
    prOutlier = 4
};

// Why ExecSmoothing or SetSmoothingParameters said no.
enum class Failure {
    None,
    Settings,          // a setting is no number or out of its range
    RangeStep,         // the anomaly scores of the range step failed
    NothingToFill,     // interpolation found no missing value
    CannotInterpolate, // no gap short enough, or too few present values
    MethodFailed,      // the method ran and failed
    NotAvailable,      // the method has no routine in this build
};

// Captions of the method items (the first line of a report).
extern const std::array<const char*, 6> kMethodCaptions;

inline constexpr const char* kReportCaption = "計算結果";
inline constexpr const char* kRangeSettingError = "正常値の範囲設定エラー";
inline constexpr const char* kScoreError = "異常度スコアの計算でエラー発生";
inline constexpr const char* kNothingToFill = "補間すべき欠測値がありません。";
inline constexpr const char* kNoObservedData = "観測データがないため、計算できません。";
inline constexpr const char* kFatalError = "致命的な計算エラーが発生しました。\n方法の設定を変更して下さい。";
inline constexpr const char* kNoValidResult =
    "解析結果に有効なデータがありません。\n解析条件等をチェックして下さい。";

// Normal-value step before methods 1, 2, 4 and 5 (RadioGroupSetRange).
enum class RangeCheck : int { None = 0, Limits = 1, Score = 2 };
struct RangeSettings {
    RangeCheck Kind = RangeCheck::None;
    double Lower = -3, Upper = 3; // Limits: values outside are removed
    double ScoreMax = 3;          // Score: values scoring this or more are removed
};

// The numbers the smoothing methods run on.
struct SmoothingParameters {
    RangeSettings Range;
    numerics::BayesSettings Bayes{0, 0, 0, 0, true, 1};
    int Nhigh = 0, Nlow = 0; // Fourier indices kept by the filter
    numerics::FixedIntervalSettings FixedInterval{0, true, 0, true, 0, 0};
    numerics::NonGaussianSettings NonGaussian{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// What a job gives back for the new channel.
struct JobResult {
    bool ok = false;  // a result with present values is in y
    std::string Name; // proposed item name
    std::string Unit;
    double A = 1, B = 0; // storage scale and offset of the new channel
};

class SmoothingService {
  public:
    // sdf: the shared time-series object (NS, sampling interval, time unit);
    // methods: the live method settings and least-squares services, which
    // may be plugged in later (SetMethods) but must be there when the
    // service runs. Both must outlive the service.
    explicit SmoothingService(core::SDFdata& sdf, methods::MethodMenu* methods = nullptr);
    void SetMethods(methods::MethodMenu* methods) { methods_ = methods; }

    // ---- set by the owner
    // The display channels read by DataStore and the jobs, and where the
    // dialog adds a job's result as a new channel.
    const velmora::ShownSeries* Shown = nullptr;
    velmora::ResultCurves* Results = nullptr;
    // The display channel chosen in the smoothing dialog, -1 when none (the
    // prediction settings offer it first).
    int ChosenItem = -1;
    // Messages and reports appear only while Prompter is set: the dialog
    // sets it for its run.
    core::Prompter* Prompter = nullptr;
    core::ProgressSink* Progress = nullptr;
    // Report window: caption, label, text, help topic.
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)>
        ShowMemo;

    // Routines of the methods 2 .. 5 and of the derivative and prediction
    // jobs, filled by the modules that build them. A routine runs on
    // d[0 .. NS-1] in place and may append its own report block (without a
    // final line break). An empty entry fails like a failed method.
    using MethodRoutine =
        std::function<bool(SmoothingService&, int NS, std::span<double> d, std::string& report)>;
    std::array<MethodRoutine, 6> MethodRoutines;
    std::function<bool(SmoothingService&, int ND, std::span<double> d)> ExecDifferential;
    std::function<bool(SmoothingService&)> ExecRegression; // predicts into y

    // ---- services
    // Stores ND := n and converts the chosen method's settings into Params.
    // False when a setting is no number, the normal-value range is upside
    // down, or the filter band is empty.
    bool SetSmoothingParameters(int n);
    // Runs the chosen method on d[0 .. NS-1] in place (after the range step
    // for methods 1, 2, 4, 5). False when it did not produce its result; d
    // may then be partly changed. LastFailure says why.
    bool ExecSmoothing(int NS, std::span<double> d);
    Failure LastFailure = Failure::None;
    // Channel ich of the shown burst into y (x: times from 0), ND := NS.
    void DataStore(int ich);
    // Scores of d[0 .. n-1] by the anomaly-score settings. A setting that is
    // no number raises core::ConversionError.
    bool ExecOutlier(int n, std::span<const double> d, std::span<double> score);
    // Interpolation and moving averages with the live settings (raise
    // core::ConversionError for a setting that is no number).
    uint8_t Lagrange(int NS, std::span<double> d);
    bool MovingAverage(int NS, std::span<double> d);

    // The run of a job on display channel ich: loads it, computes into y and
    // proposes the new channel. Reports its failures through Prompter.
    JobResult RunJob(TSmoothORDiff job, int ich);

    // ---- fields read by the methods and the dialog
    bool isCancel = false;
    TSmoothORDiff isProcess = prSmoothing;
    int ND = 0;
    int Ne = 0;
    std::vector<double> x, y;
    std::string LastReport; // the last report built (also when not shown)

    // The chosen method's settings as numbers, stored by
    // SetSmoothingParameters; the routines run on these.
    SmoothingParameters Params;
    // What methods 2 and 4 found on their last run.
    struct {
        int SplineSections = 0;
        double Tau2 = 0, Sig2 = 0; // system and observation noise variances
    } LastRun;

    core::SDFdata& Sdf() { return sdf_; }
    // Raises core::Error when no method settings are plugged in.
    methods::MethodMenu& Methods();

  private:
    bool OnScreen() const { return Prompter != nullptr; }
    void Error(const char* text);
    bool ReadRangeSettings();
    bool ReadNonGaussianSettings();
    // Range step on d; counts the values it removes into R. False when the
    // scores fail.
    bool RangeStep(int NS, std::span<double> d, int& R);
    bool ReadSettings(int n);

    core::SDFdata& sdf_;
    methods::MethodMenu* methods_;
};

// Derivative unit: the first 9 characters of unit, "/", the time unit with
// every "sec" written "s".
std::string DerivativeUnit(const std::string& unit, const std::string& timeScale);
// Storage scale and offset that map the present values of y onto the 16-bit
// range: A = (max - min) / 60000, B = (max + min) / 2; A = 1 when max = min.
// False when no value is present.
bool ScaleOfResult(std::span<const double> y, double& A, double& B);

} // namespace smoothing
