// Sorting and order statistics of the numerics library against std::sort of
// the same data in the same run, at 10^6 and 10^7 values. The sorts get a
// fresh unsorted copy per iteration outside the timing; Quantile and
// MedianMAD copy the data themselves, as callers use them.
#include "analysis/numerics/Statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Samples of a 16-bit instrument (normally distributed raw values × 0.01), so
// values repeat as in measured data.
const std::vector<double>& Data(std::size_t n) {
    static std::vector<double> cache;
    if (cache.size() != n) {
        std::mt19937_64 rng(42);
        std::normal_distribution<double> wave(0.0, 3000.0);
        cache.resize(n);
        for (auto& v : cache)
            v = std::round(std::clamp(wave(rng), -32767.0, 32767.0)) * 0.01;
    }
    return cache;
}

void BM_StdSort(benchmark::State& state) {
    const auto& d = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<double> x(d.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(d.begin(), d.end(), x.begin());
        state.ResumeTiming();
        std::sort(x.begin(), x.end());
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HeapSort(benchmark::State& state) {
    const auto& d = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<double> x(d.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(d.begin(), d.end(), x.begin());
        state.ResumeTiming();
        numerics::HeapSort(true, static_cast<int>(x.size()), x);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HeapSortIndexed(benchmark::State& state) {
    const auto& d = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<double> x(d.size());
    std::vector<int32_t> idx(d.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(d.begin(), d.end(), x.begin());
        std::iota(idx.begin(), idx.end(), 0);
        state.ResumeTiming();
        numerics::HeapSortIndexed(true, static_cast<int>(x.size()), x, idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Quantile(benchmark::State& state) {
    const auto& d = Data(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(numerics::Quantile(d, static_cast<int>(d.size()), 0.37));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MedianMAD(benchmark::State& state) {
    const auto& d = Data(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        double median = 0;
        benchmark::DoNotOptimize(numerics::MedianMAD(static_cast<int>(d.size()), d, median));
        benchmark::DoNotOptimize(median);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Grouped by size so that the data is built once per size.
#define NUMERICS_SORT_BENCHES(n)                                                                             \
    BENCHMARK(BM_StdSort)->Arg(n)->Unit(benchmark::kMillisecond);                                            \
    BENCHMARK(BM_HeapSort)->Arg(n)->Unit(benchmark::kMillisecond);                                           \
    BENCHMARK(BM_HeapSortIndexed)->Arg(n)->Unit(benchmark::kMillisecond);                                    \
    BENCHMARK(BM_Quantile)->Arg(n)->Unit(benchmark::kMillisecond);                                           \
    BENCHMARK(BM_MedianMAD)->Arg(n)->Unit(benchmark::kMillisecond)

NUMERICS_SORT_BENCHES(1'000'000);
NUMERICS_SORT_BENCHES(10'000'000);

BENCHMARK_MAIN();
