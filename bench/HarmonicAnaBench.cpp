// The harmonic fit (normal equations, solve, prediction and RMS error) of
// an hourly record of 10^5 and 10^6 samples: all 60 constituents without
// pairs, and the 13 main ones with their close pairs tied. The cost should
// grow linearly with the record.
#include "analysis/methods/HarmonicAna/HarmonicFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace harmonic;

const std::vector<double>& Record(int n) {
    static std::vector<double> y;
    if (static_cast<int>(y.size()) != n) {
        y.resize(static_cast<std::size_t>(n));
        const double k = std::numbers::pi / 180;
        for (int t = 0; t < n; ++t)
            y[static_cast<std::size_t>(t)] =
                1.2 + 0.8 * std::cos(Speed(30) * k * t - 0.3) + 0.4 * std::cos(Speed(16) * k * t + 0.5) +
                0.3 * std::cos(Speed(35) * k * t) + 0.01 * static_cast<double>((t * 7919LL) % 97 - 48) / 48.0;
    }
    return y;
}

void BM_AllSixty(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    THarmonicSettings s;
    s.TideChecked.fill(true);
    s.dtDays = 1.0 / 24;
    const std::vector<double>& y = Record(n);
    for (auto _ : state) {
        THarmonicFit f = FitHarmonics(s, y, {});
        benchmark::DoNotOptimize(f.ax.data());
        if (!f.ok) state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AllSixty)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The record with each main's subordinate as the tie gives it: the fit
// refuses a tie the record contradicts.
std::vector<double> TiedRecord(int n, const std::vector<TPairTide>& pairs) {
    std::vector<double> y = Record(n);
    const double k = std::numbers::pi / 180;
    const struct {
        int row;
        double amp, phase;
    } mains[] = {{30, 0.8, 0.3}, {16, 0.4, -0.5}, {35, 0.3, 0}};
    for (const auto& m : mains)
        for (const TPairTide& p : pairs) {
            if (p.TideID1 != m.row) continue;
            const double a = m.amp * std::cos(m.phase), b = m.amp * std::sin(m.phase);
            for (int t = 0; t < n; ++t) {
                const double w2 = Speed(p.TideID2) * k * t;
                y[static_cast<std::size_t>(t)] += a * (p.PC * std::cos(w2) - p.PS * std::sin(w2)) +
                                                  b * (p.PS * std::cos(w2) + p.PC * std::sin(w2));
            }
        }
    return y;
}

void BM_ThirteenWithPairs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Pairs as a 15-day record sees them; the fit then runs on the long record.
    const double T = 360;
    THarmonicSettings s;
    s.TideChecked = SelectByPreset(2, T, 0.5);
    const TAstroArguments astro = CalAstronomicalArguments(43000, 139.75);
    s.Pairs = SelectPairTides(s.TideChecked, T, 0.5, astro, -177).Pairs;
    s.isOdamakiUsed = true;
    s.dtDays = 1.0 / 24;
    const std::vector<double> y = TiedRecord(n, s.Pairs);
    for (auto _ : state) {
        THarmonicFit f = FitHarmonics(s, y, {});
        benchmark::DoNotOptimize(f.ax.data());
        if (!f.ok || f.NPair() != 4) state.SkipWithError("fit failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ThirteenWithPairs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
