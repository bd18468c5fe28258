// The Fourier band-pass and derivative filters at 2^20, 10^6 and the prime
// 1,000,003 (all O(n log n), so the three should cost about the same), and
// the Bayesian spline with 1 and 20 sections at 10^5 and 10^6 samples (1000
// intervals per section, one outlier pass): each should take about ten times
// longer at the larger size.
#include "analysis/numerics/BayesSpline.h"
#include "analysis/numerics/FftPlans.h"
#include "analysis/numerics/FourierFilter.h"
#include "bench/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> Noisy(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0, 0.2);
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<std::size_t>(i)] = std::sin(i * 0.001) + g(rng);
    return d;
}

void BM_BandPass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = Noisy(n, 1);
    std::vector<double> d;
    for (auto _ : state) {
        d = src;
        benchmark::DoNotOptimize(numerics::BandPassFilter(d, n, 10, n / 8));
    }
}
BENCHMARK(BM_BandPass)->Arg(1 << 20)->Arg(1000000)->Arg(1000003)->Unit(benchmark::kMillisecond);

// Repeated calls as a window or batch makes them: the 2^20 band-pass
// against 10^6 (about the same work), and 10^7 against 10^6 (ten times the
// work, a little more for the log n).
void BM_BandPassGrowth(benchmark::State& state) {
    const int small = 1000000, large = static_cast<int>(state.range(0));
    const std::vector<double> a = Noisy(small, 1), b = Noisy(large, 2);
    std::vector<double> da = a, db = b;
    numerics::BandPassFilter(da, small, 10, small / 8); // plans made before timing
    numerics::BandPassFilter(db, large, 10, large / 8);
    sidebyside::Growth(
        state,
        [&] {
            std::copy(a.begin(), a.end(), da.begin());
            benchmark::DoNotOptimize(numerics::BandPassFilter(da, small, 10, small / 8));
        },
        [&] {
            std::copy(b.begin(), b.end(), db.begin());
            benchmark::DoNotOptimize(numerics::BandPassFilter(db, large, 10, large / 8));
        });
}
BENCHMARK(BM_BandPassGrowth)->Arg(1 << 20)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(9);

// The same growth of FFTW alone: a real forward and inverse transform pair
// (planned with FFTW_ESTIMATE, as the filters' plans are).
void BM_BareFftwPairGrowth(benchmark::State& state) {
    const int small = 1000000, large = static_cast<int>(state.range(0));
    auto pa = numerics::FftPlansFor(small), pb = numerics::FftPlansFor(large);
    numerics::RealArray a(Noisy(small, 1).size()), b(static_cast<std::size_t>(large));
    numerics::ComplexArray ba(static_cast<std::size_t>(small / 2 + 1)),
        bb(static_cast<std::size_t>(large / 2 + 1));
    const auto pair = [](const numerics::FftPlanSet& p, numerics::RealArray& x, numerics::ComplexArray& X) {
        p.RealForward(x.data(), X.data());
        p.RealInverse(X.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    };
    pair(*pa, a, ba);
    pair(*pb, b, bb);
    sidebyside::Growth(
        state, [&] { pair(*pa, a, ba); }, [&] { pair(*pb, b, bb); });
}
BENCHMARK(BM_BareFftwPairGrowth)->Arg(1 << 20)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_DerivativeFilter(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = Noisy(n, 2);
    std::vector<double> d;
    for (auto _ : state) {
        d = src;
        benchmark::DoNotOptimize(numerics::DigitalDifferentialFilter(d, n, 0, n / 8, 0.5));
    }
}
BENCHMARK(BM_DerivativeFilter)->Arg(1 << 20)->Arg(1000000)->Arg(1000003)->Unit(benchmark::kMillisecond);

// Arguments: samples, sections K.
void BM_BayesSpline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int K = static_cast<int>(state.range(1));
    const std::vector<double> src = Noisy(n, 3);
    numerics::BayesSettings s;
    s.Ndiv = n / (2 * K + 1);
    s.NumDiv = 1000;
    s.RepMax = 2;
    std::vector<double> d;
    numerics::BayesResult r;
    for (auto _ : state) {
        d = src;
        benchmark::DoNotOptimize(numerics::Bayes(numerics::SplineOutput::Values, s, n, d, r));
    }
}
BENCHMARK(BM_BayesSpline)
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 20})
    ->Args({1000000, 20})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
