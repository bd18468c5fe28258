/*
 * Builds one of five distribution plots from n values sorted in ascending order: a histogram, a
 * cumulative or exceedance curve, a Q-Q plot or a Weibull plot. The plots rely on that order,
 * taking x[0] as the minimum and x[n-1] as the maximum. DrawDistribution clamps the kind, checks
 * the input and the plotting position, then dispatches to one builder. Each builder fills the
 * TDistribution's series, axis ranges and titles, or sets Error and returns early. ChooseClasses
 * rounds every rounded axis and class width. GraphDataLines turns the series that the kind
 * displays into comma-separated text lines.
 */
#include "analysis/numerics/Distribution.h"

#include "analysis/numerics/MatrixSolver.h"
#include "analysis/numerics/Statistics.h"
#include "core/Errors.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace numerics {

// Indexed by the clamped kind 0 .. 4, in the same order as the switch in DrawDistribution.
const char* const kGraphKindCaptions[5] = {"ヒストグラム", "累積分布", "超過分布", "Q-Qプロット",
                                           "ワイブルプロット"};

// Tries k = c-3 .. c+3 classes (at least 1). For each it reduces the width (hi-lo)/k to one
// leading digit and keeps the smallest digit below 9, then aligns lo to that width. Example lo 0,
// hi 47, c 10: k 11 gives 4.27, rounded to 4, the smallest digit, so width 4, count
// int(11.75+0.99) = 12, hi 48.
double ChooseClasses(double& lo, double& hi, int& c) {
    // With no spread the range becomes hi±1 with one class of width 2, which avoids log10 of zero.
    if (hi == lo) {
        c = 1;
        lo = hi - 1;
        hi = hi + 1;
        return 2;
    }
    double width = 0;
    int bestDigit = 0;
    for (int k = std::max(1, c - 3); k <= c + 3; ++k) {
        const double l = (hi - lo) / k;
        const double g = std::log10(l);
        // u is the power of ten at or below l. For l 0.3, g is -0.52, trunc(1.51) is 1 and u is
        // 0.1, so the digit is 3.
        const double u =
            g > 0 ? std::pow(10.0, std::trunc(g)) : std::pow(10.0, -std::trunc(std::fabs(g) + 0.99));
        // Ties to even, as the default rounding mode does.
        const int digit = static_cast<int>(std::nearbyint(l / u));
        if (digit < 9 && (width == 0 || digit < bestDigit)) {
            bestDigit = digit;
            width = digit * u;
        }
    }
    if (width <= 0) width = (hi - lo) / c; // no round candidate (not reached for c >= 4)
    const double q = lo / width;
    // Rounds toward minus infinity: q -2.3 gives -trunc(3.29) = -3, so lo drops to a multiple of
    // width at or below it; q -2 stays -2.
    const double whole = q >= 0 ? std::trunc(q) : -std::trunc(std::fabs(q) + 0.99);
    lo = width * whole;
    int count = static_cast<int>((hi - lo) / width + 0.99);
    // The 0.99 can leave the largest value beyond the last class; a few
    // more classes reach it (a bounded loop: width may be below lo's ulp).
    for (int guard = 0; lo + count * width < hi && guard < 1000; ++guard)
        ++count;
    c = count;
    hi = lo + count * width;
    return width;
}

// Plotting position p = (rank - alpha)/(n + beta) with a 1-based rank. For the Weibull defaults
// and n 10, the first point is (1-0.3)/10.4 ≈ 0.067.
void DefaultPlottingPosition(int kind, double& alpha, double& beta) {
    if (kind == gkWeibull) {
        alpha = 0.3;
        beta = 0.4;
    } else {
        alpha = 0.5;
        beta = 0;
    }
}

namespace {

// Three decimals for the Weibull title.
std::string Fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Groups of the sorted values: one value each, or with `medium` each run of
// equal values; i0 and i1 are the first and last index of the group.
template <class F> void ForEachGroup(int n, std::span<const double> x, bool medium, F&& f) {
    // With medium, equal values share one point at their mean rank: indexes 2 .. 4 give (2+4)/2 +
    // 1 = 4.
    for (int i = 0; i < n;) {
        int i1 = i;
        if (medium)
            while (i1 + 1 < n && x[static_cast<std::size_t>(i1 + 1)] == x[static_cast<std::size_t>(i)])
                ++i1;
        f(i, i1);
        i = i1 + 1;
    }
}

TAxisRange Rounded(double lo, double hi, int& c) {
    const double w = ChooseClasses(lo, hi, c);
    return {lo, hi, w};
}

// Auto classes ask ChooseClasses for about 10. Manual classes count (max-start)/width + 1,
// truncated: start 0, width 5, max 12 gives 3.4, so 3 classes ending at 15. Values at or below the
// first edge, including any below start, fall in the first class.
void Histogram(int n, std::span<const double> x, const TDistributionSettings& s, TDistribution& d) {
    double start = 0, width = 0;
    int classes = 0;
    if (!s.ManualClasses) {
        double end = x[static_cast<std::size_t>(n - 1)];
        start = x[0];
        classes = 10;
        ChooseClasses(start, end, classes);
        width = (end - start) / classes;
    } else {
        start = s.ClassStart;
        width = s.ClassWidth;
        if (!(width > 0) || !std::isfinite(width) || !std::isfinite(start)) {
            d.Error = kBadClassWidth;
            return;
        }
        const double k = (x[static_cast<std::size_t>(n - 1)] - start) / width + 1;
        if (!(k <= kMaxClasses)) {
            d.Error = kTooManyClasses;
            return;
        }
        // A start above every value still makes one class for them all.
        classes = k < 1 ? 1 : static_cast<int>(k);
    }
    d.ShowsClasses = true;
    d.ClassStart = start;
    d.ClassWidth = width;
    d.Bottom = {start, start + classes * width, width};
    d.BarWidth = width;
    d.BarX.reserve(static_cast<std::size_t>(classes));
    d.BarY.reserve(static_cast<std::size_t>(classes));
    int j = 0;
    double largest = 0;
    for (int c = 1; c <= classes; ++c) {
        const double e = start + c * width;
        const int j0 = j;
        if (c == classes) {
            j = n; // what rounding left above the last edge belongs to the last class
        } else {
            // A value equal to an edge belongs to the lower class.
            while (j < n && x[static_cast<std::size_t>(j)] <= e)
                ++j;
        }
        const double count = j - j0;
        double y = count;
        if (s.YAxis == 1)
            y = count / n;
        else if (s.YAxis == 2)
            y = 100 * count / n;
        d.BarX.push_back(e - width / 2);
        d.BarY.push_back(y);
        largest = std::max(largest, y);
    }
    int c6 = 6;
    // The count axis runs from 0 to the tallest bar, rounded with about 6 classes.
    d.Left = Rounded(0, largest, c6);
    static const char* const titles[3] = {"Frequency", "Relative Frequency", "Frequency (%)"};
    d.LeftTitle = titles[std::clamp(s.YAxis, 0, 2)];
}

void Curve(int n, std::span<const double> x, const TDistributionSettings& s, TDistribution& d) {
    double start = x[0], end = x[static_cast<std::size_t>(n - 1)];
    int classes = 10;
    const double width = ChooseClasses(start, end, classes);
    d.ShowsClasses = true;
    d.ClassStart = start;
    d.ClassWidth = width;
    d.Bottom = {start, end, width};
    const bool cumulative = s.Kind == gkCumulative;
    const int y = std::clamp(s.YAxis, 0, 2);
    d.LineX.reserve(static_cast<std::size_t>(n));
    d.LineY.reserve(static_cast<std::size_t>(n));
    ForEachGroup(n, x, s.PlotMedium, [&](int i0, int i1) {
        // The group's 1-based mean rank less alpha. For n 4 and the defaults, the first point has
        // r 0.5 and p 0.125, so exceedance is 0.875, or 3.5 on the frequency axis.
        const double r = (i0 + i1) / 2.0 + 1 - s.Alpha;
        double v = 0;
        const double p = r / (n + s.Beta);
        if (cumulative)
            v = y == 0 ? r : y == 1 ? p : 100 * p;
        else
            v = y == 0 ? n - r : y == 1 ? 1 - p : 100 * (1 - p);
        d.LineX.push_back(x[static_cast<std::size_t>(i0)]);
        d.LineY.push_back(v);
    });
    static const char* const titles[3] = {"Frequency", "Proportion", "Proportion (%)"};
    d.LeftTitle = std::string(cumulative ? "Cumulative " : "Exceedance ") + titles[y];
    if (y == 1) {
        d.Left = {0, 1, 0.1};
    } else if (y == 2) {
        d.Left = {0, 100, 10};
    } else {
        int c10 = 10;
        d.Left = Rounded(0, n, c10);
    }
}

void QQPlot(int n, std::span<const double> x, const std::string& bottomTitle, const TDistributionSettings& s,
            TDistribution& d) {
    double location = 0, scale = 0;
    // LocationScale 1 uses the median and 1.483·MAD; anything else uses the mean and standard
    // deviation. A missing spread counts as 0.
    if (s.LocationScale == 1) {
        double median = 0;
        const double mad = MedianMAD(n, x, median);
        location = median;
        scale = core::IsMissing(mad) ? 0 : 1.483 * mad;
    } else {
        const MeanSD m = CalMean_SD(n, x);
        location = m.Ave;
        scale = core::IsMissing(m.SD) ? 0 : m.SD;
    }
    // Only YAxis 1 plots in data units; every other choice standardises, which needs a positive
    // scale.
    const bool standardised = s.YAxis != 1;
    if (standardised && !(scale > 0)) {
        d.Error = kScaleZero;
        return;
    }
    for (auto* v : {&d.PointX, &d.PointY, &d.LineX, &d.LineY})
        v->reserve(static_cast<std::size_t>(n));
    ForEachGroup(n, x, s.PlotMedium, [&](int i0, int i1) {
        const double p = ((i0 + i1) / 2.0 + 1 - s.Alpha) / (n + s.Beta);
        const double z = NormalQuantile(1 - p);
        const double v = x[static_cast<std::size_t>(i0)];
        double t = 0;
        if (standardised) {
            t = z;
            d.PointX.push_back(z);
            d.PointY.push_back((v - location) / scale);
        } else {
            t = location + z * scale;
            d.PointX.push_back(t);
            d.PointY.push_back(v);
        }
        // The reference line is the diagonal through the theoretical coordinate t.
        d.LineX.push_back(t);
        d.LineY.push_back(t);
    });
    if (standardised) {
        d.BottomTitle = "Theoretical Quantiles";
        d.LeftTitle = "Studentized Values";
    } else {
        d.BottomTitle = "Theoretical " + bottomTitle;
        d.LeftTitle = "Observed " + bottomTitle;
    }
    int c = 10;
    // Both axes run from the first to the last point. The second call starts from the class count
    // that the first left in c.
    d.Bottom = Rounded(d.PointX.front(), d.PointX.back(), c);
    d.Left = Rounded(d.PointY.front(), d.PointY.back(), c);
}

void WeibullPlot(int n, std::span<const double> x, const TDistributionSettings& s, TDistribution& d) {
    // Sorted input makes x[0] the smallest value, so one check keeps every log argument positive.
    if (!(x[0] > 0)) {
        d.Error = kWeibullNonPositive;
        return;
    }
    d.PointX.reserve(static_cast<std::size_t>(n));
    d.PointY.reserve(static_cast<std::size_t>(n));
    ForEachGroup(n, x, s.PlotMedium, [&](int i0, int i1) {
        const double F = ((i0 + i1) / 2.0 + 1 - s.Alpha) / (n + s.Beta);
        d.PointX.push_back(std::log(x[static_cast<std::size_t>(i0)]));
        // Linearised Weibull: ln(-ln(1-F)) = m·ln x − m·ln η, so a straight fit gives the shape m
        // as its slope and b = −m·ln η.
        d.PointY.push_back(std::log(-std::log(1 - F)));
    });
    d.LeftTitle = "ln(-ln(1-F))";
    d.BottomTitle = "ln(x)";
    int c = 10;
    d.Bottom = Rounded(d.PointX.front(), d.PointX.back(), c);
    const double y0 = d.PointY.front(), y1 = d.PointY.back();
    // The left axis is not rounded: it is the first-to-last span in c equal steps, or ±1 with a
    // zero step when the span is empty.
    d.Left = {y0, y1, (y1 - y0) / c};
    if (y1 == y0) d.Left = {y0 - 1, y0 + 1, 0};

    // Least squares through the normal equations; one distinct value leaves
    // them singular, and then only the points are shown.
    const std::size_t np = d.PointX.size();
    double sxx = 0, sx = 0, sxy = 0, sy = 0;
    for (std::size_t i = 0; i < np; ++i) {
        sxx += d.PointX[i] * d.PointX[i];
        sx += d.PointX[i];
        sxy += d.PointX[i] * d.PointY[i];
        sy += d.PointY[i];
    }
    // Augmented normal equations [Σx² Σx | Σxy; Σx n | Σy]. After the solve, column 2 holds the
    // slope and the intercept.
    TMatrix A{{sxx, sx, sxy}, {sx, static_cast<double>(np), sy}};
    // Equal first and last values mean one distinct value, which is rejected before the solve is
    // tried.
    if (x[0] == x[static_cast<std::size_t>(n - 1)] || !GaussJordanSolve(2, A)) {
        d.Error = kWeibullOneValue;
        return;
    }
    d.m = A(0, 2);
    d.b = A(1, 2);
    const double ybar = sy / static_cast<double>(np);
    double res = 0, tot = 0;
    for (std::size_t i = 0; i < np; ++i) {
        const double e = d.PointY[i] - (d.m * d.PointX[i] + d.b);
        res += e * e;
        tot += (d.PointY[i] - ybar) * (d.PointY[i] - ybar);
    }
    // A zero total sum of squares would make R² divide by zero, and m 0 would make η divide by
    // zero.
    if (!(tot > 0) || d.m == 0) {
        d.Error = kWeibullOneValue;
        return;
    }
    d.R2 = 1 - res / tot;
    // From b = −m·ln η.
    d.eta = std::exp(-d.b / d.m);
    d.Fitted = true;
    d.Title2 = "m =" + Fixed3(d.m) + ", η=" + core::FormatGeneral(d.eta, 5) + " (R^2 =" + Fixed3(d.R2) + ")";
    const double xa = d.PointX.front(), xb = d.PointX.back();
    // The fitted line spans the first and last plotted ln x.
    d.LineX = {xa, xb};
    d.LineY = {d.m * xa + d.b, d.m * xb + d.b};
}

// Wraps in single quotes and doubles any inner quote: O'Brien becomes 'O''Brien'.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char ch : s) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return out + "'";
}

} // namespace

TDistribution DrawDistribution(int n, std::span<const double> x, const std::string& bottomTitle,
                               const TDistributionSettings& s) {
    TDistribution d;
    d.Kind = std::clamp(s.Kind, 0, 4);
    d.NumberOfData = std::max(n, 0);
    d.Title = std::string(kGraphKindCaptions[d.Kind]) + " (N=" + std::to_string(d.NumberOfData) + ")";
    d.BottomTitle = bottomTitle;
    // With no data, only the kind, the count, the titles and an empty plot are returned, with no
    // Error.
    if (n < 1) return d;
    if (x.size() < static_cast<std::size_t>(n))
        throw core::RangeError("Range check error: distribution values");
    // alpha < 1 keeps the first p = (1-alpha)/(n+beta) above 0. alpha + beta > 0 keeps the last p
    // = (n-alpha)/(n+beta) below 1, so the quantile and the logarithms stay finite.
    if (d.Kind != gkHistogram && !(s.Alpha < 1 && s.Alpha + s.Beta > 0)) {
        d.Error = kBadPlottingPosition;
        return d;
    }
    // The builders get a copy that carries the clamped kind, so Curve tests the same kind that the
    // title uses.
    TDistributionSettings k = s;
    k.Kind = d.Kind;
    switch (d.Kind) {
    case gkHistogram:
        Histogram(n, x, k, d);
        break;
    case gkCumulative:
    case gkExceedance:
        Curve(n, x, k, d);
        break;
    case gkQQ:
        QQPlot(n, x, bottomTitle, k, d);
        break;
    default:
        WeibullPlot(n, x, k, d);
        break;
    }
    return d;
}

// The first line quotes "item(unit)" and the left title. Histograms export their bars, the two
// curves their line, and Q-Q and Weibull plots their points, so the Weibull fit line is not
// exported. Pairs stop at the shorter series.
std::vector<std::string> GraphDataLines(const TDistribution& d, const std::string& item,
                                        const std::string& unit) {
    std::vector<std::string> lines;
    lines.push_back(Quoted(item + "(" + unit + ")") + "," + Quoted(d.LeftTitle));
    const std::vector<double>*xs = &d.PointX, *ys = &d.PointY;
    if (d.Kind == gkHistogram) {
        xs = &d.BarX;
        ys = &d.BarY;
    } else if (d.Kind == gkCumulative || d.Kind == gkExceedance) {
        xs = &d.LineX;
        ys = &d.LineY;
    }
    lines.reserve(xs->size() + 1);
    for (std::size_t i = 0; i < xs->size() && i < ys->size(); ++i)
        lines.push_back(core::FormatGeneral((*xs)[i], 7) + "," + core::FormatGeneral((*ys)[i], 7));
    return lines;
}

} // namespace numerics
