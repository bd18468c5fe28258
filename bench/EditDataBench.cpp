// The abnormal-data thresholds with recursive exclusion against one MedianMAD
// call on the same burst (10^6 samples, 1 % spikes), and a page move of the
// data editor at 10^4 and 10^6 samples per burst (it must not grow with the
// burst).
#include "analysis/main/editor/AbnormalData.h"
#include "analysis/main/editor/EditDataModel.h"
#include "analysis/numerics/Statistics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Cached per size: a call with another n regenerates the cache with the same seed. Values are a
// slow sine plus unit normal noise, and about 1 % of samples get +50 as spikes.
const std::vector<double>& Spiky(std::size_t n) {
    static std::vector<double> cache;
    if (cache.size() != n) {
        std::mt19937_64 rng(7);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        cache.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            cache[k] = 10 * std::sin(k * 0.001) + noise(rng);
            if (u(rng) < 0.01) cache[k] += 50;
        }
    }
    return cache;
}

void BM_MedianMAD(benchmark::State& state) {
    const auto& v = Spiky(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        double median = 0;
        // The returned value is kept from being optimized away; the median output is discarded.
        benchmark::DoNotOptimize(numerics::MedianMAD(static_cast<int>(v.size()), v, median));
    }
}
BENCHMARK(BM_MedianMAD)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_EstimateThresholdsRecursive(benchmark::State& state) {
    const auto& v = Spiky(static_cast<std::size_t>(state.range(0)));
    int rounds = 0;
    for (auto _ : state) {
        double center = 0, scale = 0, tc = 0, td = 0;
        // The returned count of exclusion rounds is reported as a counter after the loop, taken
        // from the last iteration.
        rounds =
            editdata::EstimateThresholds(static_cast<int>(v.size()), v, 3, 3, true, center, scale, tc, td);
        benchmark::DoNotOptimize(td);
    }
    state.counters["rounds"] = rounds;
}
BENCHMARK(BM_EstimateThresholdsRecursive)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Four channels filled with s % 30000, which stays within int16_t. The burst length comes from the
// argument, so the two sizes show whether a page move grows with the burst.
void BM_EditorPageMove(benchmark::State& state) {
    core::SDFdata d;
    d.Nch = 4;
    d.NS = static_cast<int32_t>(state.range(0));
    for (int c = 0; c < 4; ++c) {
        d.A[c] = 0.01f;
        d.B[c] = 0;
    }
    d.ReserveMemArea();
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s < d.NS; ++s)
            d.DataInt[c][s] = static_cast<int16_t>(s % 30000);
    core::ScriptedPrompter p;
    core::NullProgress progress;
    editdata::EditDataModel m(d, p, progress);
    // The editor opens in the middle of the burst, so there are pages on both sides.
    m.Exec(d.NS / 2, 0, 40);
    bool forward = true;
    for (auto _ : state) {
        // Moving forward and back in turn keeps the position near the middle, so no move runs into
        // either end of the burst.
        benchmark::DoNotOptimize(forward ? m.NextPage() : m.PrevPage());
        forward = !forward;
    }
}
BENCHMARK(BM_EditorPageMove)->Arg(10000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
