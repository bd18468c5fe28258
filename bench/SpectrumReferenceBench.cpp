// The spectra a user waits on, against their usual references in the same
// run: Burg's fit to order 200 of 2^20 samples against statsmodels' burg, the
// Hann periodogram of 2^20 samples against scipy.signal.periodogram (both
// with warm buffers: one call before timing), and the MEM order search to
// its default order (N/2) at growing lengths, with the time per sample and
// order that shows it runs at memory speed.
//
// The references run in python3 as a child process on the same samples
// (SideBySide.h); each prints the median of its repeated calls. Counters:
// ours_ms and ref_ms (medians), ratio = ours / reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/numerics/Spectrum.h"
#include "bench/SideBySide.h"

namespace {

// Two tones in a red noise, so the fit has something to find.
std::vector<double> Signal(int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    unsigned s = 4242;
    double red = 0.0;
    for (int i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        red = 0.9 * red + (static_cast<double>(s >> 8) / (1u << 24) - 0.5);
        x[static_cast<std::size_t>(i)] = std::sin(0.05 * i) + 0.5 * std::sin(0.31 * i) + red;
    }
    return x;
}

constexpr int kBig = 1 << 20;

void BM_BurgOrder200_vs_statsmodels(benchmark::State& state) {
    const std::vector<double> x = Signal(kBig);
    // statsmodels takes about 15 s a call here: one call.
    const auto ref = sidebyside::TimePython(x, "from statsmodels.regression.linear_model import burg",
                                            "burg(x, order=200, demean=True)", 1);
    if (!ref) {
        state.SkipWithError("python3 with statsmodels is missing (./dev bench installs it)");
        return;
    }
    sidebyside::Laps laps;
    int order = 0;
    for (auto _ : state)
        laps.Time([&] {
            const auto model = numerics::BurgAR(x, nullptr, 200);
            order = model ? model->M : -1;
            benchmark::DoNotOptimize(order);
        });
    sidebyside::Report(state, laps, ref->median);
    state.counters["order"] = order;
}
BENCHMARK(BM_BurgOrder200_vs_statsmodels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeriodogramHann_vs_scipy(benchmark::State& state) {
    const std::vector<double> x = Signal(kBig);
    const auto ref =
        sidebyside::TimePython(x, "from scipy.signal import periodogram\nperiodogram(x, window='hann')",
                               "periodogram(x, fs=10.0, window='hann')", 21);
    if (!ref) {
        state.SkipWithError("python3 with scipy is missing (./dev bench installs it)");
        return;
    }
    // The window's copy of the samples, refilled for each call as the
    // window's loading does; the refill is timed too.
    std::vector<double> dat(x.size());
    numerics::SpectrumCurve c;
    dat = x;
    numerics::CalDFTSpectrum(dat, numerics::wtHann, 0.1, c); // warm: weights, plan, buffers
    sidebyside::Laps laps;
    for (auto _ : state)
        laps.Time([&] {
            std::copy(x.begin(), x.end(), dat.begin());
            numerics::CalDFTSpectrum(dat, numerics::wtHann, 0.1, c);
            benchmark::DoNotOptimize(c.S.data());
        });
    sidebyside::Report(state, laps, ref->median);
    state.counters["ref_min_ms"] = 1e3 * ref->min;
    state.counters["ref_max_ms"] = 1e3 * ref->max;
}
BENCHMARK(BM_PeriodogramHann_vs_scipy)->Unit(benchmark::kMillisecond)->Iterations(21);

// The default search (orders up to N/2) costs about N^2 / 2.7 updates of one
// error pair; ns_per_update shows the pass per order at memory speed.
void BM_MemDefaultSearch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = Signal(n);
    core::NullProgress progress;
    int order = 0;
    sidebyside::Laps laps;
    for (auto _ : state)
        laps.Time([&] {
            const auto model = numerics::BurgAR(x, &progress);
            order = model ? model->M : -1;
            benchmark::DoNotOptimize(order);
        });
    const double L = n / 2;
    const double updates = L * (n - 1) - 0.5 * L * (L + 1);
    state.counters["order"] = order;
    state.counters["ns_per_update"] = 1e9 * laps.Median() / updates;
    state.counters["bar_steps"] = progress.steps;
}
BENCHMARK(BM_MemDefaultSearch)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
