#pragma once
// The smoothing service's Bayesian spline (method 2), digital filter
// (method 3), derivative job and prediction job, on the live method settings.
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/model/MethodSettings.h"

#include <span>
#include <string>

namespace smoothing {

inline constexpr const char* kMissingNotAllowed = "欠測値があるため、適用できません。";
inline constexpr const char* kNumDivError = "分割区当たりの区間数は1から3000までの整数で指定して下さい。";

// Fills the service's entries of methods 2 and 3 and its derivative and
// prediction jobs.
void PlugSplineAndFilters(SmoothingService& service);

// Knot intervals per section from its setting: False, with the error shown
// while the dialog runs, when it is no integer in 1 .. 3000.
bool ReadNumDiv(SmoothingService& service, const methods::IntSetting& setting, int& NumDiv);

// The spline settings for n samples from the method settings. False, with
// the error shown while the dialog runs, for a bad interval count; a field
// that is no number raises core::ConversionError.
bool ReadBayesSettings(SmoothingService& service, int n, numerics::BayesSettings& b);

// Method 2 on d[0 .. NS-1] with the settings stored by
// SetSmoothingParameters (Params.Bayes); appends its report block.
bool BayesSmoothing(SmoothingService& service, int NS, std::span<double> d, std::string& report);
// Method 3: trend removal (and restoration) around the band-pass, on a series
// without missing values.
bool FilterWithTrend(SmoothingService& service, int NS, std::span<double> d, std::string& report);
// Time derivative of d[0 .. NS-1] per sampling interval by the derivative
// menu's method: 1 slope over a window, 2 spline, 3 Fourier filter.
bool ExecDifferential(SmoothingService& service, int NS, std::span<double> d);
// Lagged regression of the service's y on the explanatory display channel;
// the model report goes to the memo window.
bool ExecRegression(SmoothingService& service);

} // namespace smoothing
