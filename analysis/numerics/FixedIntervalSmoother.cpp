#include "analysis/numerics/FixedIntervalSmoother.h"

#include "core/TimeUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace numerics {

namespace {

using Vec = std::vector<double>;

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// The AR model in companion form: F has phi[0 .. m-1] (the coefficients of
// lags 1 .. m) as its first row and ones below the diagonal; G = H = e1.
struct Model {
    int m = 0;
    const double* phi = nullptr;
    double Q = 0, R = 0;
};

// Sums of one filter pass: S1 = sum of v^2 / f, S2 = sum of ln f, N present samples.
struct PassSums {
    double S1 = 0, S2 = 0;
    int N = 0;
};

// Filter quantities of a run of steps, for the smoother: predicted and
// filtered state and covariance of every step (row-major m x m).
struct Block {
    int m = 0;
    Vec xp, Vp, xf, Vf;
    void Size(int steps, int dim) {
        m = dim;
        const std::size_t mm = U(dim) * U(dim);
        xp.resize(U(steps) * U(dim));
        xf.resize(U(steps) * U(dim));
        Vp.resize(U(steps) * mm);
        Vf.resize(U(steps) * mm);
    }
    double* Xp(int k) { return &xp[U(k) * U(m)]; }
    double* Xf(int k) { return &xf[U(k) * U(m)]; }
    double* VpAt(int k) { return &Vp[U(k) * U(m) * U(m)]; }
    double* VfAt(int k) { return &Vf[U(k) * U(m) * U(m)]; }
};

// Progress over a known number of work units, reported when the percentage changes.
class Share {
  public:
    Share(core::ProgressSink* p, double total) : p_(p), total_(total > 0 ? total : 1) {}
    void Add(double units) {
        done_ += units;
        if (!p_) return;
        const int pct = static_cast<int>(std::min(100.0, done_ * 100.0 / total_));
        if (pct != last_) {
            last_ = pct;
            p_->BarPosition(pct);
        }
    }

  private:
    core::ProgressSink* p_;
    double total_;
    double done_ = 0;
    int last_ = -1;
};

// x̂ := F x; V̂ := F V Fᵀ + G Q Gᵀ in O(m²) by the companion structure. FV: m x m scratch.
void Predict(const Model& M, const double* x, const double* V, double* xp, double* Vp, double* FV) {
    const int m = M.m;
    double s = 0;
    for (int k = 0; k < m; ++k)
        s += M.phi[k] * x[k];
    for (int i = m - 1; i >= 1; --i)
        xp[i] = x[i - 1];
    xp[0] = s;
    for (int j = 0; j < m; ++j) {
        double a = 0;
        for (int k = 0; k < m; ++k)
            a += M.phi[k] * V[k * m + j];
        FV[j] = a;
    }
    for (int i = 1; i < m; ++i)
        std::copy(V + (i - 1) * m, V + i * m, FV + i * m);
    for (int i = 0; i < m; ++i) {
        double a = 0;
        for (int l = 0; l < m; ++l)
            a += FV[i * m + l] * M.phi[l];
        Vp[i * m] = a;
        for (int j = 1; j < m; ++j)
            Vp[i * m + j] = FV[i * m + j - 1];
    }
    Vp[0] += M.Q;
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j)
            Vp[j * m + i] = Vp[i * m + j];
}

// Measurement update with the observation y (present). False when the
// innovation variance is not positive or a value is not finite.
bool Update(const Model& M, double y, const double* xp, const double* Vp, double* x, double* V,
            PassSums& sums) {
    const int m = M.m;
    const double f = Vp[0] + M.R;
    if (!(f > 0) || !std::isfinite(f)) return false;
    const double v = y - xp[0];
    for (int i = 0; i < m; ++i)
        x[i] = xp[i] + Vp[i * m] / f * v;
    for (int i = 0; i < m; ++i) {
        const double Ki = Vp[i * m] / f;
        for (int j = i; j < m; ++j) {
            V[i * m + j] = Vp[i * m + j] - Ki * Vp[j * m];
            V[j * m + i] = V[i * m + j];
        }
    }
    sums.S1 += v * v / f;
    sums.S2 += std::log(f);
    ++sums.N;
    return std::isfinite(v) && AllFinite(x, m);
}

// Runs steps t0 .. t1-1 from the filtered state (x, V) of step t0 - 1 (the
// initial state for t0 = 0), leaving there the filtered state of t1 - 1.
// Saves the state before every step t with t % B == 0 into checkpoints when
// given, and every step's quantities into block when given.
bool RunSteps(const Model& M, std::span<const double> c, int t0, int t1, Vec& x, Vec& V, PassSums& sums,
              Vec* checkpoints, int B, Block* block, Share& share) {
    const int m = M.m;
    const std::size_t mm = U(m) * U(m);
    Vec xp(U(m)), Vp(mm), FV(mm);
    int pending = 0;
    for (int t = t0; t < t1; ++t) {
        if (checkpoints && t % B == 0) {
            double* cp = &(*checkpoints)[U(t / B) * (U(m) + mm)];
            std::copy(x.begin(), x.end(), cp);
            std::copy(V.begin(), V.end(), cp + m);
        }
        double* pxp = block ? block->Xp(t - t0) : xp.data();
        double* pVp = block ? block->VpAt(t - t0) : Vp.data();
        Predict(M, x.data(), V.data(), pxp, pVp, FV.data());
        if (!core::IsMissing(c[U(t)])) {
            if (!Update(M, c[U(t)], pxp, pVp, x.data(), V.data(), sums)) return false;
        } else {
            std::copy(pxp, pxp + m, x.begin());
            std::copy(pVp, pVp + mm, V.begin());
            if (!std::isfinite(x[0])) return false;
        }
        if (block) {
            std::copy(x.begin(), x.end(), block->Xf(t - t0));
            std::copy(V.begin(), V.end(), block->VfAt(t - t0));
        }
        if (++pending == 1024) {
            share.Add(pending);
            pending = 0;
        }
    }
    share.Add(pending);
    return true;
}

} // namespace

MeanVariance MeanAndVariance(std::span<const double> d, int n) {
    MeanVariance r;
    const int len = std::clamp(n, 0, static_cast<int>(std::min<std::size_t>(d.size(), 0x7fffffff)));
    double sum = 0;
    for (int i = 0; i < len; ++i)
        if (!core::IsMissing(d[U(i)])) {
            sum += d[U(i)];
            ++r.Count;
        }
    if (r.Count == 0) return r;
    r.Mean = sum / r.Count;
    double ss = 0;
    for (int i = 0; i < len; ++i)
        if (!core::IsMissing(d[U(i)])) {
            const double e = d[U(i)] - r.Mean;
            ss += e * e;
        }
    r.Variance = ss / r.Count;
    return r;
}

void PivotedPseudoInverseSolve(std::span<const double> P, int m, std::span<const double> b,
                               std::span<double> g) {
    std::array<double, kMaxArOrder * kMaxArOrder> W;
    std::array<int, kMaxArOrder> perm;
    std::copy(P.begin(), P.begin() + m * m, W.begin());
    for (int i = 0; i < m; ++i)
        perm[U(i)] = i;
    auto w = [&W, m](int i, int j) -> double& { return W[U(i * m + j)]; };
    // L·D·Lᵀ with symmetric pivoting on the largest remaining diagonal; the
    // multipliers stay below the diagonal, the pivots on it.
    int r = 0;
    double first = 0;
    for (int k = 0; k < m; ++k) {
        int p = k;
        for (int i = k + 1; i < m; ++i)
            if (w(i, i) > w(p, p)) p = i;
        const double piv = w(p, p);
        if (k == 0) {
            first = piv;
            if (!(piv > 0)) break;
        } else if (!(piv > 1e-10 * first)) {
            break;
        }
        if (p != k) {
            for (int j = 0; j < m; ++j)
                std::swap(w(k, j), w(p, j));
            for (int i = 0; i < m; ++i)
                std::swap(w(i, k), w(i, p));
            std::swap(perm[U(k)], perm[U(p)]);
        }
        for (int i = k + 1; i < m; ++i) {
            const double l = w(i, k) / piv;
            for (int j = k + 1; j < m; ++j)
                w(i, j) -= l * w(k, j);
        }
        for (int i = k + 1; i < m; ++i) {
            w(i, k) /= piv;
            w(k, i) = w(i, k);
        }
        ++r;
    }
    std::array<double, kMaxArOrder> y;
    for (int k = 0; k < r; ++k) {
        double s = b[U(perm[U(k)])];
        for (int j = 0; j < k; ++j)
            s -= w(k, j) * y[U(j)];
        y[U(k)] = s;
    }
    for (int k = 0; k < r; ++k)
        y[U(k)] /= w(k, k);
    for (int k = r - 1; k >= 0; --k) {
        double s = y[U(k)];
        for (int j = k + 1; j < r; ++j)
            s -= w(j, k) * y[U(j)];
        y[U(k)] = s;
    }
    for (int i = 0; i < m; ++i)
        g[U(i)] = 0;
    for (int k = 0; k < r; ++k)
        g[U(perm[U(k)])] = y[U(k)];
}

FixedIntervalResult FixedIntervalSmoother(std::span<double> d, int n, const FixedIntervalSettings& s,
                                          const ArFitter& fit, core::ProgressSink* progress) {
    FixedIntervalResult res;
    const int m = s.m;
    if (n < 1 || U(n) > d.size() || m < 1 || m > kMaxArOrder) return res;

    // Centred series.
    const MeanVariance mv = MeanAndVariance(d, n);
    if (mv.Count == 0) return res;
    Vec c(U(n));
    for (int i = 0; i < n; ++i)
        c[U(i)] = core::IsMissing(d[U(i)]) ? core::MissingValue : d[U(i)] - mv.Mean;

    // AR fit. Without any coefficient the fit leaves SS alone: the residual
    // variance of a white-noise model of the centred series is its variance.
    res.C.assign(U(m) + 1, 0.0);
    double SS = mv.Variance;
    if (!fit || !fit(c, m, res.C, SS) || !std::isfinite(SS) || core::IsMissing(SS)) {
        res.Status = FixedIntervalStatus::ArFitFailed;
        return res;
    }
    res.Tau2 = s.SystemNoiseFromFit ? SS : s.Tau2;

    Model M;
    M.m = m;
    M.phi = res.C.data() + 1;
    M.Q = res.Tau2;
    if (!AllFinite(M.phi, m) || !std::isfinite(M.Q)) return res;

    const std::size_t mm = U(m) * U(m);
    const int B = s.BlockLength > 0
                      ? std::min(s.BlockLength, n)
                      : std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    const int nBlocks = (n + B - 1) / B;
    const int passes = s.EstimateR ? 2 : 1;
    Share share(progress, static_cast<double>(n) * (passes + 2));

    auto initial = [&](Vec& x, Vec& V) {
        x.assign(U(m), 0.0);
        V.assign(mm, 0.0);
        for (int i = 0; i < m; ++i)
            V[U(i) * U(m) + U(i)] = mv.Variance;
    };
    Vec x, V;
    Vec checkpoints(U(nBlocks) * (U(m) + mm));
    PassSums sums;
    double sig2 = 0;
    if (s.EstimateR) {
        // First pass with R = 1, its variance estimate then given to the second.
        M.R = 1;
        initial(x, V);
        if (!RunSteps(M, c, 0, n, x, V, sums, nullptr, B, nullptr, share) || sums.N == 0) return res;
        sig2 = sums.S1 / sums.N;
        res.LL = -0.5 * (sums.N * (std::log(2 * std::numbers::pi * sig2) + 1) + sums.S2);
        res.Passes = 1;
        M.R = sig2;
    } else {
        M.R = s.R;
    }
    sums = PassSums{};
    initial(x, V);
    if (!RunSteps(M, c, 0, n, x, V, sums, &checkpoints, B, nullptr, share) || sums.N == 0) return res;
    ++res.Passes;
    sig2 = sums.S1 / sums.N;
    res.Sig2 = sig2;
    res.LL = -0.5 * (sums.S2 + sums.N * (std::log(2 * std::numbers::pi) + sig2));
    res.AIC = -2 * res.LL + 2 * (m + 1);
    if (!std::isfinite(res.Sig2) || !std::isfinite(res.LL)) return res;

    // Backward, block by block from the last: each block's filter steps are
    // recomputed from its checkpoint, then smoothed.
    Vec out(U(n));
    Block block;
    block.Size(B, m);
    Vec nextXp(U(m)), nextVp(mm); // predicted quantities of the step after the block
    Vec xs(U(m)), delta(U(m)), g(U(m)), h(U(m));
    for (int b = nBlocks - 1; b >= 0; --b) {
        const int t0 = b * B, t1 = std::min(n, t0 + B);
        const double* cp = &checkpoints[U(b) * (U(m) + mm)];
        x.assign(cp, cp + m);
        V.assign(cp + m, cp + m + mm);
        PassSums ignored;
        if (!RunSteps(M, c, t0, t1, x, V, ignored, nullptr, B, &block, share)) return res;
        for (int t = t1 - 1; t >= t0; --t) {
            const int k = t - t0;
            const double* xf = block.Xf(k);
            if (t == n - 1) {
                std::copy(xf, xf + m, xs.begin());
            } else {
                const double* xp1 = t + 1 < t1 ? block.Xp(k + 1) : nextXp.data();
                const double* Vp1 = t + 1 < t1 ? block.VpAt(k + 1) : nextVp.data();
                for (int i = 0; i < m; ++i)
                    delta[U(i)] = xs[U(i)] - xp1[i];
                PivotedPseudoInverseSolve({Vp1, mm}, m, delta, g);
                // h := Fᵀ g
                for (int i = 0; i + 1 < m; ++i)
                    h[U(i)] = M.phi[i] * g[0] + g[U(i) + 1];
                h[U(m) - 1] = M.phi[m - 1] * g[0];
                // x(t|n) := x(t|t) + V(t|t) h
                const double* Vf = block.VfAt(k);
                for (int i = 0; i < m; ++i) {
                    double a = 0;
                    for (int j = 0; j < m; ++j)
                        a += Vf[i * m + j] * h[U(j)];
                    xs[U(i)] = xf[i] + a;
                }
            }
            if (!AllFinite(xs.data(), m)) return res;
            out[U(t)] = xs[0];
        }
        std::copy(block.Xp(0), block.Xp(0) + m, nextXp.begin());
        std::copy(block.VpAt(0), block.VpAt(0) + mm, nextVp.begin());
        share.Add(t1 - t0);
    }

    // Residuals over the present samples.
    double sum = 0;
    int Ne = 0;
    for (int t = 0; t < n; ++t)
        if (!core::IsMissing(c[U(t)])) {
            sum += out[U(t)] - c[U(t)];
            ++Ne;
        }
    const double mean = sum / Ne;
    double ss = 0;
    for (int t = 0; t < n; ++t)
        if (!core::IsMissing(c[U(t)])) {
            const double e = out[U(t)] - c[U(t)] - mean;
            ss += e * e;
        }
    res.Rvar = ss / Ne;
    for (int t = 0; t < n; ++t) {
        const double v = mv.Mean + out[U(t)];
        if (!std::isfinite(v) || core::IsMissing(v)) return res;
        out[U(t)] = v;
    }
    if (!std::isfinite(res.Rvar) || !std::isfinite(res.AIC)) return res;
    std::copy(out.begin(), out.end(), d.begin());
    res.Status = FixedIntervalStatus::Done;
    return res;
}

} // namespace numerics
