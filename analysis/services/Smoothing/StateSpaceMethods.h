#pragma once
// Methods 4 and 5 of the smoothing service: the fixed-interval smoother of
// an AR model (its AR fit through the method settings' lagged least
// squares) and the non-Gaussian state-space smoother, with their report
// blocks and messages.
#include "analysis/services/Smoothing/SmoothingService.h"

namespace smoothing {

inline constexpr const char* kArModelError = "ARモデルの計算でエラーが発生しました。";
inline constexpr const char* kFixedIntervalError = "固定区間平滑化の計算でエラー発生";
inline constexpr const char* kNonGaussianError =
    "非ガウス型平滑化計算でエラー発生\nパラメータを修正してみて下さい。";

// The routine of method 4 on d[0 .. NS-1] with Params.FixedInterval as
// SetSmoothingParameters stored it; the noise variances it ends with go to
// LastRun.
// Its messages appear only while the dialog runs the service.
bool FixedIntervalRoutine(SmoothingService& s, int NS, std::span<double> d, std::string& report);

// The routine of method 5 with Params.NonGaussian. Its error message goes to
// the dialog's prompter while the dialog runs, else to servicePrompter (when
// given): other windows calling the service hear of it too.
bool NonGaussianRoutine(SmoothingService& s, int NS, std::span<double> d, std::string& report,
                        core::Prompter* servicePrompter);

// Fills the service's slots of methods 4 and 5.
void PlugStateSpaceSmoothers(SmoothingService& s, core::Prompter* servicePrompter);

} // namespace smoothing
