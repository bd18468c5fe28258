// The Fourier band-pass and derivative filters at 2^20, 10^6 and the prime
// 1,000,003 (all O(n log n), so the three should cost about the same), and
// the Bayesian spline with 1 and 20 sections at 10^5 and 10^6 samples (1000
// intervals per section, one outlier pass): each should take about ten times
// longer at the larger size.
#include "BayesSpline.h"
#include "FourierFilter.h"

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
