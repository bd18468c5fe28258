// The fixed-interval smoother (AR order 15, its fit included) and the
// non-Gaussian smoother (K = 501, normal noises; at 10^5 also Cauchy system
// noise) at 10^5 and 10^6 samples of a noisy wave with a gap every 1000
// samples. Time and memory should both grow about tenfold from the smaller
// size to the larger. The portable sums are timed against the four-wide ones
// in one run:
//   state_space_bench --benchmark_filter='PortableOverWide'
//
// The counter peak_MB is the process's peak resident set, so run each size
// in a process of its own to read it:
//   state_space_bench --benchmark_filter='FixedInterval/100000/'
//   state_space_bench --benchmark_filter='FixedInterval/1000000/'
//   state_space_bench --benchmark_filter='NonGaussian/100000/'
//   state_space_bench --benchmark_filter='NonGaussian/1000000/'
#include "analysis/numerics/FixedIntervalSmoother.h"
#include "analysis/numerics/NonGaussianSmoother.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> Series(int n) {
    std::mt19937 rng(3);
    std::normal_distribution<double> g(0, 0.3);
    std::vector<double> d(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<std::size_t>(i)] = 5 + std::sin(i * 0.01) + 0.5 * std::sin(i * 0.13) + g(rng);
    for (int i = 500; i + 10 < n; i += 1000)
        for (int k = 0; k < 10; ++k)
            d[static_cast<std::size_t>(i + k)] = core::MissingValue;
    return d;
}

void PeakMemory(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_FixedInterval(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = Series(n);
    core::ScriptedPrompter prompter;
    methods::MethodMenu menu(prompter);
    const numerics::ArFitter fit = [&menu, n](std::span<const double> c, int m, std::span<double> C,
                                              double& SS) {
        std::vector<double> target(c.begin(), c.end());
        std::vector<double> coef(static_cast<std::size_t>(m) + 3, 0.0);
        uint8_t NC = 0;
        if (!menu.LeastSquareRegression(c, 1, m, n, false, NC, coef, target, SS)) return false;
        std::copy(coef.begin(), coef.begin() + m + 1, C.begin());
        return true;
    };
    numerics::FixedIntervalSettings s;
    s.m = 15;
    for (auto _ : state) {
        std::vector<double> d = src;
        const auto r = numerics::FixedIntervalSmoother(d, n, s, fit);
        if (r.Status != numerics::FixedIntervalStatus::Done) state.SkipWithError("smoother failed");
        benchmark::DoNotOptimize(d.data());
    }
    PeakMemory(state);
}
BENCHMARK(BM_FixedInterval)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_NonGaussian(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = Series(n);
    numerics::NonGaussianSettings s;
    s.K = 501;
    s.Tau2 = 0.001;
    s.Sig2 = 0.1;
    for (auto _ : state) {
        std::vector<double> d = src;
        if (!numerics::NonGaussianSmoother(d, n, s).Ok) state.SkipWithError("smoother failed");
        benchmark::DoNotOptimize(d.data());
    }
    PeakMemory(state);
}
BENCHMARK(BM_NonGaussian)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

// Heavy-tailed system noise: the kernel's tails are far above rounding
// everywhere on the grid, so the convolutions sum nearly every term.
void BM_NonGaussianCauchy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = Series(n);
    numerics::NonGaussianSettings s;
    s.K = 501;
    s.SystemNoise = numerics::snCauchy;
    s.Tau2 = 0.001;
    s.Bv = 1;
    s.Sig2 = 0.1;
    for (auto _ : state) {
        std::vector<double> d = src;
        if (!numerics::NonGaussianSmoother(d, n, s).Ok) state.SkipWithError("smoother failed");
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_NonGaussianCauchy)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// The portable (SSE2) sums against the four-wide ones (AVX2 with FMA) in
// one run, normal and Cauchy system noise, 500 intervals: the counter
// portable_over_wide is the ratio of their times (0 where the processor has
// no AVX2, which leaves nothing to compare).
void BM_NonGaussianPortableOverWide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool cauchy = state.range(1) != 0;
    const std::vector<double> src = Series(n);
    numerics::NonGaussianSettings s;
    s.K = 501;
    s.Tau2 = 0.001;
    s.Sig2 = 0.1;
    if (cauchy) {
        s.SystemNoise = numerics::snCauchy;
        s.Bv = 1;
    }
    const auto run = [&](numerics::NonGaussianSums path) {
        s.Sums = path;
        std::vector<double> d = src;
        const auto t0 = std::chrono::steady_clock::now();
        if (!numerics::NonGaussianSmoother(d, n, s).Ok) state.SkipWithError("smoother failed");
        benchmark::DoNotOptimize(d.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double wide = 0, portable = 0;
    for (auto _ : state) {
        wide = numerics::NonGaussianWideSumsAvailable() ? run(numerics::NonGaussianSums::Best) : 0.0;
        portable = run(numerics::NonGaussianSums::Portable);
    }
    state.counters["wide_s"] = wide;
    state.counters["portable_s"] = portable;
    state.counters["portable_over_wide"] = wide > 0 ? portable / wide : 0.0;
}
BENCHMARK(BM_NonGaussianPortableOverWide)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
