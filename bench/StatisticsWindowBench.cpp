// The statistics window on one channel of 10^6 and 10^7 samples: the
// computing alone (load, sort, table, graph) and "計算の実行" through the
// window to the replotted chart, for the basic statistics with a histogram,
// the Q-Q plot and the wave analysis, against HeapSortIndexed of the same
// values in the same run.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/methods/PeakStat/TFrmPeakStat.h"
#include "analysis/methods/Statistics/StatWindowLogic.h"
#include "analysis/methods/Statistics/TFrmStatistics.h"
#include "analysis/numerics/Distribution.h"
#include "analysis/numerics/Statistics.h"
#include "bench/AppWithFile.h"
#include "core/SDFdata.h"
#include "core/ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Irregular waves of 8 to 14 samples per period and noise, as 16-bit raw
// values (A = 0.001).
std::vector<int16_t> Raw(int n) {
    // A fixed seed, so every call to Raw(n) yields the same samples; Values() and
    // Fixture::Series() therefore feed the logic and the window the same data.
    std::mt19937 rng(20);
    std::uniform_real_distribution<double> period(8, 14), phase(0, 2 * std::numbers::pi), amp(0.3, 1);
    std::normal_distribution<double> noise(0, 0.05);
    // Five sine components with random periods of 8 to 14 samples, phases and amplitudes of 0.3 to
    // 1.
    double T[5], ph[5], a[5];
    for (int c = 0; c < 5; ++c) {
        T[c] = period(rng);
        ph[c] = phase(rng);
        a[c] = amp(rng);
    }
    std::vector<int16_t> r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = noise(rng);
        for (int c = 0; c < 5; ++c)
            v += a[c] * std::sin(2 * std::numbers::pi * i / T[c] + ph[c]);
        // Scaled by 8000 and clamped: amplitudes can sum to nearly 5, so for example v = 4.5 gives
        // 36000 and is cut to 32767.
        r[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(std::lround(std::clamp(v * 8000, -32767.0, 32767.0)));
    }
    return r;
}

// Converts each size once and keeps it for the whole process; the map's nodes never move, so the
// returned reference stays valid as other sizes are added.
const std::vector<double>& Values(int n) {
    static std::map<int, std::vector<double>> cache;
    auto& v = cache[n];
    if (v.empty()) {
        const std::vector<int16_t> r = Raw(n);
        v.resize(r.size());
        for (std::size_t i = 0; i < r.size(); ++i)
            v[i] = static_cast<float>(r[i] * 0.001);
    }
    return v;
}

void BM_HeapSortIndexed(benchmark::State& state) {
    const auto& d = Values(static_cast<int>(state.range(0)));
    std::vector<double> x(d.size());
    std::vector<int32_t> idx(d.size());
    for (auto _ : state) {
        // The refill of the values and of the index 0..n-1 is untimed, so only the sort is
        // measured, always on the same unsorted input.
        state.PauseTiming();
        std::copy(d.begin(), d.end(), x.begin());
        std::iota(idx.begin(), idx.end(), 0);
        state.ResumeTiming();
        numerics::HeapSortIndexed(true, static_cast<int>(x.size()), x, idx);
        benchmark::DoNotOptimize(x.data());
    }
}

// What one run computes: the load, then the analysis and its graph.
void BM_LogicBasicHistogram(benchmark::State& state) {
    const auto& d = Values(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(d.size());
    numerics::TDistributionSettings s;
    for (auto _ : state) {
        // Samples 1..n with step 1, as a full-range run of the window loads them; the load and the
        // sort are timed with the analysis.
        statwin::TStatData l = statwin::LoadStatData(d, {1, n, 1}, std::nullopt, std::nullopt);
        std::sort(l.dat.begin(), l.dat.end());
        auto t = statwin::BasicStatTexts(l.dat);
        auto g = numerics::DrawDistribution(n, l.dat, "v", s);
        benchmark::DoNotOptimize(t.data());
        benchmark::DoNotOptimize(g.BarY.data());
    }
}

void BM_LogicQQPlot(benchmark::State& state) {
    const auto& d = Values(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(d.size());
    numerics::TDistributionSettings s;
    s.Kind = numerics::gkQQ;
    s.YAxis = 0;
    // The second argument selects the location-scale setting, so the 10^7 case is timed with 0 and
    // with 1.
    s.LocationScale = static_cast<int>(state.range(1));
    for (auto _ : state) {
        statwin::TStatData l = statwin::LoadStatData(d, {1, n, 1}, std::nullopt, std::nullopt);
        std::sort(l.dat.begin(), l.dat.end());
        auto g = numerics::DrawDistribution(n, l.dat, "v", s);
        benchmark::DoNotOptimize(g.PointY.data());
    }
}

void BM_LogicWaves(benchmark::State& state) {
    const auto& d = Values(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(d.size());
    // The engine and the processing settings live across iterations, so SetZeroLevel is reset
    // before each analysis and CeaseZeroCross is called after the wave table has taken the
    // engine's waves.
    numerics::PeakStat engine;
    numerics::TWaveProcessing m;
    numerics::TDistributionSettings s;
    for (auto _ : state) {
        statwin::TStatData l = statwin::LoadStatData(d, {1, n, 1}, std::nullopt, std::nullopt);
        m.SetZeroLevel = false;
        statwin::TWaveResult r = statwin::AnalyseWaves(engine, l.dat, 0.5, 0.5, m, 0);
        // The distribution is drawn from r.NW values of r.Sorted, the analysis' own sorted output,
        // not from the loaded samples.
        auto g = numerics::DrawDistribution(r.NW, r.Sorted, "v", s);
        statwin::TWaveTable t;
        t.SetWaves(engine.Waves, r.Ascending);
        engine.CeaseZeroCross();
        benchmark::DoNotOptimize(g.BarY.data());
    }
}

// ---------------------------------------------------------------- through the window

struct Fixture : benchapp::AppWithFile {
    int n = 0;

    // The window is sized once and shown without its modal loop, so every timed calculation
    // replots a chart of the same size.
    explicit Fixture(int samples) : AppWithFile("waves.sdf", Series(samples), false), n(samples) {
        app->Objects.Find<TFrmStatistics>()->resize(1000, 640);
        app->Objects.Find<TFrmStatistics>()->show(); // as the command does, without the modal loop
    }
    static testfiles::Series Series(int samples) {
        testfiles::Series s;
        s.NS = samples;
        s.DT = 500;
        s.SampUnit = 1; // msec
        s.Items = {"Level"};
        s.Units = {"m"};
        s.A = {0.001f};
        // The lambda owns a copy of the generated samples and returns sample q of it, so the file
        // holds exactly what Values(samples) converts.
        s.Raw = [raw = Raw(samples)](int, int, int q) { return raw[static_cast<std::size_t>(q)]; };
        return s;
    }
};

// Emptied before the application object goes.
std::map<int, std::unique_ptr<Fixture>> g_fixtures;

// One fixture, with its own application and file, per sample count, built on first use and kept
// until main clears the map.
Fixture& FixtureFor(int n) {
    auto& f = g_fixtures[n];
    if (!f) f = std::make_unique<Fixture>(n);
    return *f;
}

void RunWindow(benchmark::State& state, statwin::TCalKind kind, int graphKind) {
    Fixture& fx = FixtureFor(static_cast<int>(state.range(0)));
    TFrmStatistics& w = *fx.app->Objects.Find<TFrmStatistics>();
    // The calculation kind, graph kind and first Y-axis choice are set once, before the loop;
    // every iteration repeats the same calculation.
    w.isCalKind = kind;
    w.RadioGroupGraphKind->SetItemIndex(graphKind);
    w.RadioGroupYAxis->SetItemIndex(0);
    for (auto _ : state) {
        w.ExecCalculation();
        benchmark::DoNotOptimize(w.NumberOfData);
    }
    state.counters["graphed"] = w.NumberOfData;
    // Any message the window showed through the fixture's prompter marks the run as failed, with
    // the text of the last one.
    if (!fx.prompter.shown.empty()) state.SkipWithError(fx.prompter.shown.back().text.c_str());
}

void BM_WindowBasicHistogram(benchmark::State& state) {
    RunWindow(state, statwin::calBasic, numerics::gkHistogram);
}
void BM_WindowQQPlot(benchmark::State& state) {
    RunWindow(state, statwin::calBasic, numerics::gkQQ);
}
void BM_WindowWaves(benchmark::State& state) {
    RunWindow(state, statwin::calPeak, numerics::gkHistogram);
}
void BM_WindowWaveTable(benchmark::State& state) {
    Fixture& fx = FixtureFor(static_cast<int>(state.range(0)));
    // The individual-wave table is turned on only for this run and off again afterwards, so the
    // other benchmarks on the same fixture run without it.
    fx.app->Objects.Find<TFrmStatistics>()->CheckBoxShowIndWaves->setChecked(true);
    RunWindow(state, statwin::calPeak, numerics::gkHistogram);
    fx.app->Objects.Find<TFrmStatistics>()->CheckBoxShowIndWaves->setChecked(false);
}

const auto kMs = benchmark::kMillisecond;
BENCHMARK(BM_HeapSortIndexed)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs);
BENCHMARK(BM_LogicBasicHistogram)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs);
BENCHMARK(BM_LogicQQPlot)->Args({1'000'000, 0})->Args({10'000'000, 0})->Args({10'000'000, 1})->Unit(kMs);
BENCHMARK(BM_LogicWaves)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs);
// The window benchmarks are limited to three iterations each, since every run replots the chart.
BENCHMARK(BM_WindowBasicHistogram)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs)->Iterations(3);
BENCHMARK(BM_WindowQQPlot)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs)->Iterations(3);
BENCHMARK(BM_WindowWaves)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs)->Iterations(3);
BENCHMARK(BM_WindowWaveTable)->Arg(1'000'000)->Arg(10'000'000)->Unit(kMs)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is made, so the windows need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each fixture's application is destroyed while qapp still exists.
    g_fixtures.clear();
    return 0;
}
