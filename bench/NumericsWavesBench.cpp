// Zero-crossing analysis of an irregular record of about 10 samples per
// wave, 10^6 and 10^7 samples, against one moving-window slope pass over the
// same record (the analysis itself takes one such pass).
#include "analysis/numerics/Differential.h"
#include "analysis/numerics/PeakStat.h"
#include "bench/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Five components of 8 to 14 samples per period with random phases, and
// noise; quantised to 16-bit steps as a recorded series would be.
const std::vector<double>& Record(int n) {
    static std::vector<double> d;
    if (static_cast<int>(d.size()) == n) return d;
    std::mt19937 rng(20);
    std::uniform_real_distribution<double> period(8, 14), phase(0, 2 * std::numbers::pi), amp(0.3, 1);
    std::normal_distribution<double> noise(0, 0.05);
    double T[5], ph[5], a[5];
    for (int c = 0; c < 5; ++c) {
        T[c] = period(rng);
        ph[c] = phase(rng);
        a[c] = amp(rng);
    }
    d.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = noise(rng);
        for (int c = 0; c < 5; ++c)
            v += a[c] * std::sin(2 * std::numbers::pi * i / T[c] + ph[c]);
        d[static_cast<std::size_t>(i)] = std::round(v * 1000) / 1000;
    }
    return d;
}

void BM_Differential2D(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& d = Record(n);
    std::vector<double> work(d.size());
    for (auto _ : state) {
        std::copy(d.begin(), d.end(), work.begin());
        numerics::Differential2D(3, n, work, 0.5);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ZeroCross(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& d = Record(n);
    numerics::PeakStat e;
    numerics::TWaveProcessing m;
    m.ZeroUp = true;
    m.SetZeroLevel = true;
    m.HmaxOption = true;
    std::int32_t NW = 0;
    numerics::TWaveStat stat{};
    double Hrms = 0, st = 0;
    for (auto _ : state) {
        e.PrepZeroCross(n);
        e.ZeroCross(d, 0, n - 1, 0.5, 0.5, m, NW, stat, Hrms, st);
        benchmark::DoNotOptimize(stat.data());
        e.CeaseZeroCross();
    }
    state.counters["waves"] = NW;
    state.SetItemsProcessed(state.iterations() * n);
}

// Growth from 10^6 to 10^7 samples of calls repeated as a batch makes them
// (the work is linear: ten times, with the memory the calls keep).
void BM_Differential2DGrowth(benchmark::State& state) {
    const std::vector<double> a = Record(1'000'000), b = Record(10'000'000);
    std::vector<double> wa(a.size()), wb(b.size());
    sidebyside::Growth(
        state,
        [&] {
            std::copy(a.begin(), a.end(), wa.begin());
            numerics::Differential2D(3, static_cast<int>(a.size()), wa, 0.5);
            benchmark::DoNotOptimize(wa.data());
        },
        [&] {
            std::copy(b.begin(), b.end(), wb.begin());
            numerics::Differential2D(3, static_cast<int>(b.size()), wb, 0.5);
            benchmark::DoNotOptimize(wb.data());
        });
}

void BM_ZeroCrossGrowth(benchmark::State& state) {
    const std::vector<double> a = Record(1'000'000), b = Record(10'000'000);
    numerics::PeakStat e;
    numerics::TWaveProcessing m;
    m.ZeroUp = true;
    m.SetZeroLevel = true;
    m.HmaxOption = true;
    std::int32_t NW = 0;
    numerics::TWaveStat stat{};
    double Hrms = 0, st = 0;
    const auto run = [&](const std::vector<double>& d) {
        const int n = static_cast<int>(d.size());
        e.PrepZeroCross(n);
        e.ZeroCross(d, 0, n - 1, 0.5, 0.5, m, NW, stat, Hrms, st);
        benchmark::DoNotOptimize(stat.data());
        e.CeaseZeroCross();
    };
    sidebyside::Growth(
        state, [&] { run(a); }, [&] { run(b); });
}

// What the memory alone grows by: one summing pass over the same records
// (10^6 samples fit in the larger caches, 10^7 do not).
void BM_PlainPassGrowth(benchmark::State& state) {
    const std::vector<double> a = Record(1'000'000), b = Record(10'000'000);
    const auto pass = [](const std::vector<double>& d) {
        double s = 0;
        for (double v : d)
            s += v;
        benchmark::DoNotOptimize(s);
    };
    sidebyside::Growth(
        state, [&] { pass(a); }, [&] { pass(b); });
}

BENCHMARK(BM_PlainPassGrowth)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Differential2DGrowth)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ZeroCrossGrowth)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Differential2D)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroCross)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
