#pragma once
// Distribution graphs of values sorted ascending: histogram, cumulative and
// exceedance curves, normal Q-Q plot and Weibull plot with a fitted line,
// and the round class boundaries their axes use. Plain C++: the statistics
// window puts the bars, lines and points it gets here on its chart, and the
// graph-data file is written from the same result.
#include <span>
#include <string>
#include <vector>

namespace numerics {

// Adjusts [lo, hi] to round class boundaries for about c classes (the
// callers ask for 6 or 10; candidates run from c - 3 to c + 3 classes) and
// returns the class width; c receives the class count. On return
// lo + c·width >= hi and lo = width × an integer. hi = lo gives one class
// from lo - 1 to lo + 1.
double ChooseClasses(double& lo, double& hi, int& c);

enum TGraphKind : int { gkHistogram = 0, gkCumulative = 1, gkExceedance = 2, gkQQ = 3, gkWeibull = 4 };

// Captions of the kinds, the first part of the chart title.
extern const char* const kGraphKindCaptions[5];

// What the graph tab chooses. YAxis: kinds 0..2: 0 count, 1 relative
// frequency, 2 percentage; the Q-Q plot: 0 standardised, 1 untransformed.
struct TDistributionSettings {
    int Kind = gkHistogram;
    int YAxis = 1;
    bool ManualClasses = false; // histogram: start and width below
    double ClassStart = 0;
    double ClassWidth = 1;
    bool PlotMedium = false; // kinds 1..3: one point per run of equal values
    double Alpha = 0.5;      // plotting positions Fi = (i - α)/(n + β)
    double Beta = 0;
    int LocationScale = 0; // Q-Q: 0 mean and SD, 1 median and 1.483 × MAD
};

// The default plotting-position constants of a kind.
void DefaultPlottingPosition(int kind, double& alpha, double& beta);

// An axis fixed to Min..Max; Increment 0 leaves the ticks to the chart.
struct TAxisRange {
    double Min = 0, Max = 0, Increment = 0;
};

struct TDistribution {
    int Kind = gkHistogram;
    int NumberOfData = 0;
    std::string Title;  // caption of the kind + " (N=" + n + ")"
    std::string Title2; // Weibull plot: the fitted m, η and R²
    std::string BottomTitle, LeftTitle;
    TAxisRange Bottom, Left;
    // Bars of full class width (histogram), the red line (curves, the Q-Q
    // diagonal, the fitted Weibull line) and the red points (Q-Q, Weibull).
    std::vector<double> BarX, BarY;
    double BarWidth = 0;
    std::vector<double> LineX, LineY;
    std::vector<double> PointX, PointY;
    // Classes the class edits show (histogram, cumulative, exceedance).
    bool ShowsClasses = false;
    double ClassStart = 0, ClassWidth = 0;
    // Weibull fit Y = m·X + b; Fitted false when the line could not be fitted.
    bool Fitted = false;
    double m = 0, b = 0, eta = 0, R2 = 0;
    // Not empty: the message to show. The graph holds what could be drawn
    // (nothing, or the Weibull points without their line).
    std::string Error;
};

// Refusals and messages of DrawDistribution.
inline constexpr const char* kWeibullNonPositive = "ワイブルプロットは非正値のデータには適用できません。";
inline constexpr const char* kWeibullOneValue = "値が１種類しかないため，直線を当てはめられません。";
inline constexpr const char* kScaleZero = "データのばらつきが０のため，標準化された値を計算できません。";
inline constexpr const char* kBadPlottingPosition = "プロット位置の定数はα＜１，α＋β＞０としてください。";
inline constexpr const char* kBadClassWidth = "級幅は正の値としてください。";
inline constexpr const char* kTooManyClasses = "級の数が多すぎます。始点と級幅を見直してください。";

// Most classes a manual histogram may have.
inline constexpr int kMaxClasses = 100000;

// The graph of x[0 .. n-1], sorted ascending, of the chosen kind. n < 1
// gives an empty graph; a span shorter than n raises core::RangeError.
TDistribution DrawDistribution(int n, std::span<const double> x, const std::string& bottomTitle,
                               const TDistributionSettings& s);

// The graph-data file's lines (without line ends): 'item(unit)','left
// title' (quotes doubled inside), then "x,y" of the bars, the curve or the
// points, 7 significant digits.
std::vector<std::string> GraphDataLines(const TDistribution& d, const std::string& item,
                                        const std::string& unit);

} // namespace numerics
