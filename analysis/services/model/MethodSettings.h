#pragma once
// The live settings of Velmora9's interpolation, smoothing, derivative,
// filter, trend, prediction and anomaly-score methods, one struct per page of
// the method dialog. The dialog edits them as the user types; the numerics
// read them at the moment they compute. Numbers are numbers and choices are
// enums; the only texts are those a number was given as, by the dialog or
// the ".ngs" file (see NumberSetting).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace methods {

// A number typed into the dialog or read from the ".ngs" file. It keeps the
// text it came from, so that the file and the dialog give it back byte for
// byte ("0.10" stays "0.10"). A text that is no number is kept as well: the
// method that needs the number raises, when it runs, the
// core::ConversionError naming the text, as a typed value that is no number
// always did. Set from a number in code, the text is the number's shortest
// exact form.
template <class T> class NumberSetting {
  public:
    NumberSetting();        // an empty text, no number
    NumberSetting(T value); // NOLINT: settings set in code read as numbers
    // The only conversion from text: used by the dialog's fields and the
    // ".ngs" reader.
    static NumberSetting FromText(std::string text);

    bool HasValue() const { return value_.has_value(); }
    // Raises core::ConversionError naming the text when it is no number.
    T Value() const;
    T ValueOr(T fallback) const { return value_ ? *value_ : fallback; }
    // What the dialog shows and the ".ngs" file stores.
    const std::string& Text() const { return text_; }

    // The message follows from the text, so it takes no part.
    bool operator==(const NumberSetting& other) const {
        return text_ == other.text_ && value_ == other.value_;
    }

  private:
    std::string text_;
    std::optional<T> value_;
    std::string error_; // the conversion's message when value_ is empty; empty until needed for an empty text
};
using IntSetting = NumberSetting<int>;
using RealSetting = NumberSetting<double>;

extern template class NumberSetting<int>;
extern template class NumberSetting<double>;

// Outer pages of the dialog.
enum class MethodPage { Smoothing = 0, Trend = 1, Prediction = 2, Outlier = 3 };

// Item indices of the method choice.
enum SmoothingMethod : int {
    smLagrange = 0,
    smMovingAverage = 1,
    smBayesSpline = 2,
    smDigitalFilter = 3,
    smFixedInterval = 4,
    smNonGaussian = 5,
};

// The five moving-average kinds.
enum MovingAverageKind : uint8_t { maSMA = 0, maTMA = 1, maSG = 2, maPMA = 3, maPMA2 = 4 };

// Normal-value step before the moving average, the spline and both smoothers.
enum RangeKind : int { rgNone = 0, rgLimits = 1, rgScore = 2 };
// Model order of the trend and of the prediction.
enum OrderRule : int { orMinimumAIC = 0, orGiven = 1 };
// Anomaly scores.
enum AnomalyMethod : int { amZScore = 0, amAdaptiveZScore = 1, amMedianMAD = 2, amChangeFinder = 3 };
// Residual scale of the spline's outlier test.
enum ResidualScale : int { rsRootMeanSquare = 0, rsMedianMAD = 1 };
// Densities of the non-Gaussian smoother's noises.
enum SystemNoise : int { sysNormal = 0, sysCauchy = 1, sysPearson = 2 };
enum ObservationNoise : int { obsNormal = 0, obsPearson = 1, obsDoubleExponential = 2, obsMixture = 3 };

struct LagrangeSettings {
    IntSetting Order = 2;
    IntSetting MaxInterpolate = 3; // longest gap filled
    IntSetting MaxExtrapolate = 1; // longest gap at an end filled
};

struct MovingAverageSettings {
    MovingAverageKind Kind = maSMA;
    std::array<bool, 5> KindEnabled{true, true, true, true, true};
    IntSetting NumPoints = 3;
    IntSetting Repeat = 1;
    bool RepeatShown = true; // hidden while only derivative methods are offered
    IntSetting PolynomialDim = 3;
    RealSetting Tau1 = 3;
    bool Cond = true; // a window needs Percent % of its points present
    RealSetting Percent = 60;
    bool LagrangeAfter = false;
};

struct SplineSettings {
    IntSetting Sections = 1;
    int SectionsSpin = 1; // position of the spin beside Sections
    IntSetting Intervals = 1000;
    RealSetting OutlierLimit = 2.5;
    IntSetting Fits = 2;
    ResidualScale Scale = rsMedianMAD;
    // Shown read-only: samples per section and per spline interval, none
    // until first worked out (UpdateSectionLengths).
    std::optional<int> SamplesPerSection;
    std::optional<double> SamplesPerInterval;
};

// Periods in seconds.
struct FilterSettings {
    bool LowPass = false;
    RealSetting LowPassPeriod;
    bool HighPass = false;
    RealSetting HighPassPeriod;
    bool RemoveTrend = false;
    bool RestoreTrend = false;
};

struct FixedIntervalSettings {
    IntSetting AROrder = 15;
    bool SystemNoiseFromFit = true;
    RealSetting Tau2 = 1;
    bool EstimateObservationNoise = true;
    RealSetting ObservationNoiseVar = 1;
};

struct NonGaussianSettings {
    IntSetting Intervals = 500;
    SystemNoise SystemNoiseKind = sysNormal;
    RealSetting SystemParm2 = 0.1;
    RealSetting SystemParm3 = 1;
    ObservationNoise ObservationNoiseKind = obsPearson;
    // Parameters 2 .. 7 of the observation noise (0 and 1 unused).
    std::array<RealSetting, 8> ObservationParm{{{}, {}, {}, {}, {}, {}, 1, {}}};
};

// Range of normal values (moving average, spline and both smoothers).
struct RangeSettings {
    RangeKind Kind = rgNone;
    RealSetting Lower = -3;
    RealSetting Upper = 3;
    RealSetting ScoreThreshold = 3;
};

struct TrendSettings {
    OrderRule Rule = orGiven; // minimum-AIC order up to Order, or Order
    IntSetting Order = 3;
};

struct PredictionSettings {
    int Explanatory = -1; // index into the display channels
    OrderRule Rule = orMinimumAIC;
    IntSetting Order = 1;
    IntSetting StartNo = 1; // lag r of the first term
    bool StartNoEnabled = true;
    bool LimitRange = false;
    RealSetting Xmin = 0;
    RealSetting Xmax = 100;
};

struct AnomalySettings {
    AnomalyMethod Method = amMedianMAD;
    RealSetting Zmax = 3;
    RealSetting DiscountingRate = 0.01;
    IntSetting ARdim = 15;
};

struct MethodSettings {
    // ---- smoothing page
    SmoothingMethod Method = smMovingAverage;
    std::array<bool, 6> MethodItemEnabled{true, true, true, true, true, true};
    bool MethodGroupEnabled = true;
    LagrangeSettings Lagrange;
    MovingAverageSettings MovingAverage;
    SplineSettings Spline;
    FilterSettings Filter;
    FixedIntervalSettings FixedInterval;
    NonGaussianSettings NonGaussian;
    RangeSettings Range;
    // ---- the other pages
    TrendSettings Trend;
    PredictionSettings Prediction;
    AnomalySettings Anomaly;
};

} // namespace methods
