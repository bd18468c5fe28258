#pragma once
// Deterministic test series: an integer generator and sums of its uniforms, so
// that the same numbers can be fed to other tools that computed the stored
// reference figures.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace numerics::testing {

class Lcg {
  public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    // Uniform in [0, 1), 53 random bits.
    double Uniform() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }
    // Approximately standard normal: sum of 12 uniforms minus 6.
    double Noise() {
        double s = 0.0;
        for (int i = 0; i < 12; ++i)
            s += Uniform();
        return s - 6.0;
    }

  private:
    std::uint64_t state_;
};

// x(t) = -a1 x(t-1) - a2 x(t-2) + e(t) with unit noise, after 500 samples
// of warm-up.
inline std::vector<double> Ar2Series(int n, double a1, double a2, std::uint64_t seed) {
    Lcg rng(seed);
    std::vector<double> x;
    double x1 = 0.0, x2 = 0.0;
    for (int t = -500; t < n; ++t) {
        const double v = -a1 * x1 - a2 * x2 + rng.Noise();
        x2 = x1;
        x1 = v;
        if (t >= 0) x.push_back(v);
    }
    return x;
}

// A sinusoid at 0.1 cycles per sample over noise, with a level of 5.
inline std::vector<double> NoisySinusoid(int n, std::uint64_t seed) {
    Lcg rng(seed);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = 5.0 + 2.0 * std::sin(2.0 * std::numbers::pi * 0.1 * i) + rng.Noise();
    return x;
}

// y(k) = 0.8 x(k - 3) + 0.6 e(k), with x white noise; a pair whose
// cross-correlation peaks at lag 3.
struct SeriesPair {
    std::vector<double> x, y;
};
inline SeriesPair LaggedPair(int n, std::uint64_t seed) {
    Lcg rng(seed);
    SeriesPair p;
    for (int i = 0; i < n; ++i)
        p.x.push_back(rng.Noise());
    for (int k = 0; k < n; ++k)
        p.y.push_back((k >= 3 ? 0.8 * p.x[k - 3] : 0.0) + 0.6 * rng.Noise());
    return p;
}

} // namespace numerics::testing
