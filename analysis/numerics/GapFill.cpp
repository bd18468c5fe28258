/*
 * Fills and smooths physical series in place, treating values core::IsMissing recognises as
 * missing samples. FindGaps splits the series into runs of missing samples, and Lagrange uses
 * those runs both to choose which gaps to fill and to steer its node walkers. MovingAverage runs
 * Repeat passes of one of five smoothers; each pass reads d, writes a scratch series t, and then
 * copies t back, and MovingAverage may finish with Lagrange. The polynomial smoothers share
 * LocalPolynomialFit, which solves normal equations through GaussJordanSolve.
 */
#include "analysis/numerics/GapFill.h"

#include "analysis/numerics/MatrixSolver.h"
#include "core/Errors.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace numerics {

namespace {

void CheckLength(int NS, std::size_t size) {
    if (NS < 0 || static_cast<std::size_t>(NS) > size) throw core::RangeError("Range check error (NS)");
}

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

} // namespace

std::vector<TNonData> FindGaps(int NS, std::span<const double> d) {
    CheckLength(NS, d.size());
    std::vector<TNonData> gaps;
    for (int i = 0; i < NS; ++i) {
        if (!core::IsMissing(d[U(i)])) continue;
        TNonData g;
        g.Start = i;
        // Extends i to the last missing sample of the run; the outer ++i then steps over the
        // present sample that ended it.
        while (i + 1 < NS && core::IsMissing(d[U(i + 1)]))
            ++i;
        g.Last = i;
        gaps.push_back(g);
    }
    return gaps;
}

uint8_t Lagrange(const LagrangeSettings& s, int NS, std::span<double> d, core::ProgressSink* progress) {
    const std::vector<TNonData> gaps = FindGaps(NS, d);
    if (gaps.empty()) return lgNothingToFill;
    if (s.N < 0) return lgCannotInterpolate;
    const int Gi = s.MaxInterpolate, Ge = s.MaxExtrapolate;
    long long missing = 0;
    int shortGaps = 0;
    for (const TNonData& g : gaps) {
        const int len = g.Last - g.Start + 1;
        missing += len;
        if (len <= Gi) ++shortGaps;
    }
    // Needs at least one gap short enough to interpolate, even when only end gaps would be
    // extrapolated, and at least N + 1 present samples overall, so nodesWanted never exceeds the
    // present count.
    if (shortGaps == 0 || missing + s.N + 1 > NS) return lgCannotInterpolate;
    const int nodesWanted = s.N + 1; // at most NS now

    auto fillable = [&](const TNonData& g) {
        const int len = g.Last - g.Start + 1;
        const bool touchesEnd = g.Start == 0 || g.Last == NS - 1;
        return len <= Gi || (touchesEnd && len <= Ge);
    };
    // Gap index of every missing sample (-1 when present), so that a walker
    // finds its gap at once; built before any filling.
    std::vector<int32_t> gapOf(U(NS), -1);
    std::vector<char> canFill(gaps.size());
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        canFill[k] = fillable(gaps[k]);
        for (int i = gaps[k].Start; i <= gaps[k].Last; ++i)
            gapOf[U(i)] = static_cast<int32_t>(k);
    }

    std::vector<double> xs, ys, denom;
    xs.reserve(U(nodesWanted));
    ys.reserve(U(nodesWanted));
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        if (progress) {
            const double pct = static_cast<double>(k + 1) * 100.0 / static_cast<double>(gaps.size());
            // Reports (k + 1)·100 / gaps rounded, before the gap is tried, so skipped gaps still
            // advance the bar; the 1st of 3 gaps gives 33.
            progress->BarPosition(static_cast<int>(std::nearbyint(pct)));
        }
        if (!canFill[k]) continue;
        const TNonData& g = gaps[k];
        xs.clear();
        ys.clear();
        int left = g.Start - 1, right = g.Last + 1;
        // One step of a walker at pos moving by dir; stop is where it ends for good.
        auto step = [&](int& pos, int dir, int stop) {
            if (pos < 0 || pos >= NS) return;
            const int32_t in = gapOf[U(pos)];
            // Samples of any gap never become nodes, even those of a gap already filled earlier in
            // this loop, because gapOf was built from the original gaps.
            if (in >= 0) {
                if (!canFill[U(in)])
                    pos = stop;
                else
                    pos += dir;
                return;
            }
            xs.push_back(pos);
            ys.push_back(d[U(pos)]);
            pos += dir;
        };
        // The walkers alternate, left first: with N = 3 and a gap at 5 .. 5, the nodes are 4, 6,
        // 3, 7. Each step either moves a walker or parks it at its stop, so the loop ends.
        while (static_cast<int>(xs.size()) < nodesWanted && (left >= 0 || right < NS)) {
            step(left, -1, -1);
            if (static_cast<int>(xs.size()) < nodesWanted) step(right, +1, NS);
        }
        // A gap with too few nodes stays missing, and the call still returns lgDone.
        if (static_cast<int>(xs.size()) < nodesWanted) continue;
        const std::size_t m = xs.size();
        // denom[j] = Π (x_j − x_q) over q ≠ j is the fixed part of basis polynomial j and is
        // shared by every sample of the gap.
        denom.assign(m, 1.0);
        for (std::size_t j = 0; j < m; ++j)
            for (std::size_t q = 0; q < m; ++q)
                if (q != j) denom[j] *= xs[j] - xs[q];
        for (int smp = g.Start; smp <= g.Last; ++smp) {
            double w = 1;
            for (std::size_t q = 0; q < m; ++q)
                w *= smp - xs[q];
            double v = 0;
            for (std::size_t j = 0; j < m; ++j)
                v += w / (smp - xs[j]) / denom[j] * ys[j];
            d[U(smp)] = v;
        }
    }
    return lgDone;
}

double LocalPolynomialFit(std::span<const double> w, int h, int p) {
    int n = 0;
    for (int j = -h; j <= h; ++j)
        if (!core::IsMissing(w[U(j + h)])) ++n;
    // With exactly p + 1 points the fit passes through them, so the result is the centre value
    // itself, or missing when the centre is missing.
    if (n < p + 1) return core::MissingValue;
    if (n == p + 1) return core::IsMissing(w[U(h)]) ? core::MissingValue : w[U(h)];
    const int m = p + 1;
    // This case is kept apart also because GaussJordanSolve raises core::RangeError for fewer than
    // two unknowns.
    if (m == 1) { // a local constant: the mean
        double sum = 0;
        for (int j = -h; j <= h; ++j)
            if (!core::IsMissing(w[U(j + h)])) sum += w[U(j + h)];
        return sum / n;
    }
    // Power sums Σ j^k (k = 0 .. 2p) and moments Σ j^r w_j over present values.
    std::vector<double> pw(U(2 * p + 1), 0.0), mom(U(m), 0.0);
    for (int j = -h; j <= h; ++j) {
        const double v = w[U(j + h)];
        if (core::IsMissing(v)) continue;
        double jk = 1;
        for (int k = 0; k <= 2 * p; ++k) {
            pw[U(k)] += jk;
            if (k < m) mom[U(k)] += jk * v;
            jk *= j;
        }
    }
    // Row r holds Σ j^(r+c) and the right side holds Σ j^r w_j. At the centre, j = 0, only a_0
    // survives, and the solve leaves it in column m.
    TMatrix A(m, m + 1);
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < m; ++c)
            A(r, c) = pw[U(r + c)];
        A(r, m) = mom[U(r)];
    }
    if (!GaussJordanSolve(m, A)) return core::MissingValue;
    return A(0, m);
}

namespace {

// Weighted mean over the window; missing with fewer than Nmin present values.
void WeightedPass(bool triangular, int h, int Nmin, int NS, std::span<const double> d,
                  std::vector<double>& t) {
    for (int i = 0; i < NS; ++i) {
        double sum = 0, wsum = 0;
        int n = 0;
        for (int j = -h; j <= h; ++j) {
            const int q = i + j;
            if (q < 0 || q >= NS || core::IsMissing(d[U(q)])) continue;
            // Triangular weights are h + 1 − |j|, so h = 2 gives 1, 2, 3, 2, 1; wsum renormalises
            // over the skipped samples, and n > 0 guards the division when Nmin ≤ 0.
            const double w = triangular ? static_cast<double>(h + 1 - std::abs(j)) : 1.0;
            sum += w * d[U(q)];
            wsum += w;
            ++n;
        }
        t[U(i)] = n >= Nmin && n > 0 ? sum / wsum : core::MissingValue;
    }
}

void SavitzkyGolayPass(int h, int NS, std::span<const double> d, std::vector<double>& t) {
    // The weights (A − 5 j²)/S of the quadratic Savitzky-Golay smoother: h = 2 gives −3, 12, 17,
    // 12, −3 over 35, and h = 0 gives weight 1. Nmin is not used here.
    const double A = 3.0 * h * (h + 1) - 1;
    const double S = (4.0 * h * h - 1) * (2.0 * h + 3) / 3.0;
    for (int i = 0; i < NS; ++i) {
        t[U(i)] = core::MissingValue;
        // Samples within h of either end, and windows containing any missing value, stay missing.
        if (i - h < 0 || i + h >= NS) continue;
        double sum = 0;
        bool ok = true;
        for (int j = -h; j <= h && ok; ++j) {
            const double v = d[U(i + j)];
            if (core::IsMissing(v))
                ok = false;
            else
                sum += (A - 5.0 * j * j) * v;
        }
        if (ok) t[U(i)] = sum / S;
    }
}

// The window of sample i (outside positions missing) into w.
void Window(int i, int h, int NS, std::span<const double> d, std::vector<double>& w) {
    for (int j = -h; j <= h; ++j) {
        const int q = i + j;
        w[U(j + h)] = q < 0 || q >= NS ? core::MissingValue : d[U(q)];
    }
}

double PmaAt(int i, int h, int p, int Nmin, int NS, std::span<const double> d, std::vector<double>& w) {
    Window(i, h, NS, d, w);
    int n = 0;
    for (double v : w)
        if (!core::IsMissing(v)) ++n;
    if (n < Nmin) return core::MissingValue;
    return LocalPolynomialFit(w, h, p);
}

void PmaPass(int h, int p, int Nmin, int NS, std::span<const double> d, std::vector<double>& t) {
    std::vector<double> w(U(2 * h + 1));
    for (int i = 0; i < NS; ++i)
        t[U(i)] = PmaAt(i, h, p, Nmin, NS, d, w);
}

// Largest value with its first index, over slots that can be switched off.
class MaxTree {
  public:
    // Leaves are padded to a power of two, and every slot starts off at −1; each inner node stores
    // the index of its children's larger value.
    explicit MaxTree(int n) {
        size_ = 1;
        while (size_ < n)
            size_ *= 2;
        val_.assign(U(size_), -1.0);
        best_.assign(U(2 * size_), -1);
        for (int i = 0; i < size_; ++i)
            best_[U(size_ + i)] = i;
        for (int k = size_ - 1; k >= 1; --k)
            best_[U(k)] = Better(best_[U(2 * k)], best_[U(2 * k + 1)]);
    }
    void Set(int i, double v) { // v < 0: off
        val_[U(i)] = v;
        for (int k = (size_ + i) / 2; k >= 1; k /= 2)
            best_[U(k)] = Better(best_[U(2 * k)], best_[U(2 * k + 1)]);
    }
    int Best() const { return best_[1]; }
    double Value(int i) const { return val_[U(i)]; }

  private:
    // The >= test keeps the left child on ties, so Best gives the lowest index among equal values,
    // and 0 when every slot is off.
    int Better(int a, int b) const { return val_[U(a)] >= val_[U(b)] ? a : b; }
    int size_ = 1;
    std::vector<double> val_;
    std::vector<int> best_;
};

// One pass of PMA with outlier exclusion. After a removal only the 2h + 1
// windows that see the removed sample are refitted; the residual sums and
// the largest residual follow them.
void Pma2Pass(int h, int p, int Nmin, double tau, int NS, std::span<const double> d0,
              std::vector<double>& t) {
    // Outliers are marked missing only in this copy; the caller sees them only through t.
    std::vector<double> d(d0.begin(), d0.begin() + NS);
    PmaPass(h, p, Nmin, NS, d, t);
    if (NS == 0) return;
    MaxTree tree(NS);
    long double sum = 0, sum2 = 0;
    int n = 0;
    auto add = [&](int i, int sign) {
        // Only samples with both a present value and a present fit carry a residual; a removal
        // switches their slot off.
        if (core::IsMissing(d[U(i)]) || core::IsMissing(t[U(i)])) return;
        const long double r = static_cast<long double>(d[U(i)]) - t[U(i)];
        sum += sign * r;
        sum2 += sign * r * r;
        n += sign;
        tree.Set(i, sign > 0 ? static_cast<double>(std::fabs(r)) : -1.0);
    };
    for (int i = 0; i < NS; ++i)
        add(i, +1);
    std::vector<double> w(U(2 * h + 1));
    for (;;) {
        if (n < 2) return;
        const long double mean = sum / n;
        const long double var = std::max<long double>(0, (sum2 - n * mean * mean) / (n - 1));
        const double s = static_cast<double>(std::sqrt(var));
        if (s < 1e-32) return;
        const int m = tree.Best();
        // The largest absolute residual is compared with the mean of the signed residuals, in
        // units of s.
        const double z = std::fabs(tree.Value(m) - static_cast<double>(mean)) / s;
        if (z < tau) return;
        // Stops with the current t, without removing the sample, when fewer than p + 2 residuals
        // remain.
        if (p + 2 > n) return; // the sample goes, but the last t stands
        // Only the fits at i within h of m see d[m], so only their residuals are taken out,
        // refitted and put back. m stays off because it is now missing, so each round removes one
        // present sample and the loop ends.
        const int lo = std::max(0, m - h), hi = std::min(NS - 1, m + h);
        for (int i = lo; i <= hi; ++i)
            add(i, -1);
        d[U(m)] = core::MissingValue;
        for (int i = lo; i <= hi; ++i)
            t[U(i)] = PmaAt(i, h, p, Nmin, NS, d, w);
        for (int i = lo; i <= hi; ++i)
            add(i, +1);
    }
}

} // namespace

bool MovingAverage(const MovingAverageSettings& s, int NS, std::span<double> d) {
    CheckLength(NS, d.size());
    // Half-width, degree and passes keep to 16 bits: the fits grow with them.
    if (s.NumPoints < 1 || s.NumPoints > 2 * kMaxMovingAverageCount + 1) return false;
    if (s.Repeat < 1 || s.Repeat > kMaxMovingAverageCount) return false;
    if (s.Kind < maSMA || s.Kind > maPMA2) return false;
    if ((s.Kind == maPMA || s.Kind == maPMA2) &&
        (s.PolynomialDim < 0 || s.PolynomialDim > kMaxMovingAverageCount))
        return false;
    // An even P rounds down: P = 4 gives h = 1, a 3-point window.
    const int h = (s.NumPoints - 1) / 2;
    const int p = s.PolynomialDim;
    int Nmin = 1;
    if (s.MACond) {
        // 60 % of P = 5 gives 3; 50 % gives 2.5, which becomes 2. A non-finite product makes Nmin
        // unreachable, and the clamp keeps the cast defined.
        const double v = std::nearbyint(s.MAPercent * 0.01 * s.NumPoints); // halves to even
        Nmin =
            std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : std::numeric_limits<int>::max();
    }
    std::vector<double> t(U(NS));
    // Each pass reads only d and writes only t, so values smoothed in a pass never feed their
    // neighbours within it.
    for (int pass = 0; pass < s.Repeat; ++pass) {
        switch (s.Kind) {
        case maSMA:
            WeightedPass(false, h, Nmin, NS, d, t);
            break;
        case maTMA:
            WeightedPass(true, h, Nmin, NS, d, t);
            break;
        case maSG:
            SavitzkyGolayPass(h, NS, d, t);
            break;
        case maPMA:
            PmaPass(h, p, Nmin, NS, d, t);
            break;
        default:
            Pma2Pass(h, p, Nmin, s.Tau1, NS, d, t);
            break;
        }
        std::copy(t.begin(), t.end(), d.begin());
    }
    if (s.LagrangeAfter) Lagrange(s.Lagrange, NS, d);
    return true;
}

} // namespace numerics
