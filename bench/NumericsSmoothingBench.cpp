// Gap interpolation with a gap every 100 samples, one PMA2 pass over a
// noisy sine with 1 % spikes, and the AR prediction loss of order 15, at
// 10^5 and 10^6 samples: each should take about ten times longer at the
// larger size.
#include "analysis/numerics/AnomalyScore.h"
#include "analysis/numerics/GapFill.h"
#include "core/TimeUnits.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The fixed seed makes each input repeatable. sin(i·0.05) has a period of about 126 samples, and
// the noise σ is 0.2.
std::vector<double> Noisy(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0, 0.2);
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<std::size_t>(i)] = std::sin(i * 0.05) + g(rng);
    return d;
}

void BM_LagrangeGapPer100(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> src = Noisy(n, 1);
    // Single missing samples fall at 50, 150, 250 and so on, which gives 1,000 gaps at n = 100,000
    // and 10,000 at n = 10^6.
    for (int i = 50; i < n; i += 100)
        src[static_cast<std::size_t>(i)] = core::MissingValue;
    numerics::LagrangeSettings s;
    for (auto _ : state) {
        // The copy is inside the timing, so every pass starts from the same gapped data.
        std::vector<double> d = src;
        benchmark::DoNotOptimize(numerics::Lagrange(s, n, d));
    }
}
BENCHMARK(BM_LagrangeGapPer100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Pma2OnePercentSpikes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> src = Noisy(n, 2);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pick(0, n - 1);
    // n/100 positions are drawn with replacement. A position picked twice gets +20, so there can
    // be slightly fewer distinct spikes than n/100.
    for (int k = 0; k < n / 100; ++k)
        src[static_cast<std::size_t>(pick(rng))] += 10;
    numerics::MovingAverageSettings s;
    s.Kind = numerics::maPMA2;
    s.NumPoints = 7;
    s.PolynomialDim = 2;
    for (auto _ : state) {
        std::vector<double> d = src;
        benchmark::DoNotOptimize(numerics::MovingAverage(s, n, d));
    }
}
BENCHMARK(BM_Pma2OnePercentSpikes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ChangeFinderOrder15(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> d = Noisy(n, 4);
    // score is sized to the input before timing, and the same input feeds every pass.
    std::vector<double> score(d.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(numerics::ChangeFinder(n, d, 0.01, 15, score));
}
BENCHMARK(BM_ChangeFinderOrder15)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
